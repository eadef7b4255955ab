#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folioloom::workspace {

// The file operations behind the workspace commands, each resolving its paths
// under `root` with locate() and acting on the descriptors it found. Failures
// throw WorkspaceError with the command's text.

// The file's bytes (links inside the workspace followed).
std::string readWorkspaceFile(std::string_view root, std::string_view rel);

// Replaces or creates the file through atomicWriteAt, creating missing folders.
// The root itself, or any folder, is refused with the system's text for an
// invalid argument before anything is created.
void writeWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes);

// Adds bytes at the end of the file (created with its folders when missing)
// and flushes it.
void appendWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes);

// (name, is a real folder) for every entry; names as the system has them.
std::vector<std::pair<std::string, bool>> listWorkspaceFolder(std::string_view root, std::string_view rel);

bool workspaceEntryExists(std::string_view root, std::string_view rel);

void makeWorkspaceFolder(std::string_view root, std::string_view rel);

// A folder with everything in it, anything else as a file; a link is removed
// itself, never what it points to. The root, by any spelling, is refused.
void removeWorkspaceEntry(std::string_view root, std::string_view rel);

void renameWorkspaceEntry(std::string_view root, std::string_view fromRel, std::string_view toRel);

}  // namespace folioloom::workspace
