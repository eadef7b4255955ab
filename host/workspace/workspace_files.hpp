#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_io.hpp"

namespace folioloom::workspace {

// The file operations behind the workspace commands, each resolving its paths
// under `root` with locate() and acting on the descriptors it found. Failures
// throw WorkspaceError with the command's text.

// The file's bytes (links inside the workspace followed), at most `limit` of them.
std::string readWorkspaceFile(std::string_view root, std::string_view rel, std::size_t limit = kDefaultReadLimit);

// Replaces or creates the file through atomicWriteAt, creating missing folders.
// The root itself, or any folder, is refused with the system's text for an
// invalid argument before anything is created.
void writeWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes);

// The most one append may add, and the largest file an append may grow: a log
// line is a few hundred bytes.
inline constexpr std::size_t kAppendLimit = 1u << 20;
inline constexpr std::size_t kAppendedFileLimit = 64u << 20;

enum class LineStart { anywhere, fresh };

// Adds bytes at the end of the file (created with its folders when missing)
// and flushes it. With LineStart::fresh, a file whose last line was cut off (a
// crash in an earlier append) is first ended with a line feed, so the cut line
// stays one unreadable line instead of swallowing the new one. A file with a
// second name (a hard link, maybe to a file outside the workspace) is never
// written through: it is replaced by a copy with the bytes added.
void appendWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes,
                         LineStart lineStart = LineStart::anywhere);

// Creates the file with `bytes` only when nothing is at the path yet, as one
// step no other program can come between (the whole text or no file at all);
// false when something is there already.
bool createWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes);

// (name, is a real folder) for every entry; names as the system has them.
std::vector<std::pair<std::string, bool>> listWorkspaceFolder(std::string_view root, std::string_view rel);

bool workspaceEntryExists(std::string_view root, std::string_view rel);

void makeWorkspaceFolder(std::string_view root, std::string_view rel);

// A folder with everything in it, anything else as a file; a link is removed
// itself, never what it points to. The root, by any spelling, is refused.
void removeWorkspaceEntry(std::string_view root, std::string_view rel);

void renameWorkspaceEntry(std::string_view root, std::string_view fromRel, std::string_view toRel);

}  // namespace folioloom::workspace
