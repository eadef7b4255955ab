#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_descriptor.hpp"

namespace folioloom::workspace {

// A path from JSON text; a NUL byte inside is refused with the system's text
// for an invalid argument instead of silently cutting the name short.
std::filesystem::path pathFromText(std::string_view text);

// Whether `inner` lies at or below `outer`, compared by whole components.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

// The most folders one workspace path goes through. A book's deepest file lies
// seven names down; a path hundreds of names deep (made by a script or a sync
// tool gone wrong) would hold a descriptor per name and run the program out.
inline constexpr std::size_t kMaxDepth = 64;

// The names of a workspace-relative path ("/" or "\" between names; empty
// names and "." dropped). Throws WorkspaceError with "path escapes workspace"
// for "..", "invalid path component" for a leading separator, a drive or
// network prefix, or a NUL byte, and "too-deep" for more than kMaxDepth
// names. No names: the root itself.
std::vector<std::string> workspaceNames(std::string_view rel);

// The workspace folder, opened once per command; every path is resolved from
// this descriptor, never from its text again.
struct WorkspaceRoot {
    FileDescriptor folder;            // O_PATH
    std::filesystem::path canonical;  // for links that name it by an absolute path
    dev_t device = 0;
    ino_t inode = 0;

    bool isRootItself(const struct stat& info) const;
};

enum class MissingRoot { fail, create };

// Opens the root. Only the command that makes the workspace creates it with its
// missing parents; for every other command a root that is not there is the
// workspace gone from under the program, and writing a new one in its place would
// scatter the writer's books. Throws the system's text, or kWorkspaceMissing.
WorkspaceRoot openWorkspaceRoot(std::string_view root, MissingRoot missing = MissingRoot::fail);

enum class MissingFolders { fail, create };
enum class LastLink { follow, keep };

// Where a workspace path leads: the folder that holds its last name, reached
// from the root one name at a time without the system following any link,
// and that name. The folder is inside the root whatever happens to links
// meanwhile, so what was checked is what gets used.
struct WorkspaceLocation {
    FileDescriptor folder;  // O_PATH
    std::string name;       // empty: the root itself

    bool isRoot() const { return name.empty(); }
};

// Resolves `rel` under the root. Links inside the workspace are followed as
// long as they stay inside (a link naming the root's own absolute path counts
// as inside); one that leads out, even for a moment on its way back in, ends
// the command with "path escapes workspace". With LastLink::keep a link at the
// last name is the location itself, wherever it points: removing or moving it
// touches the link alone.
// Missing folders on the way are created or end the command with the system's
// text; the last name may be missing.
WorkspaceLocation locate(const WorkspaceRoot& root, std::string_view rel, MissingFolders missing, LastLink lastLink);

}  // namespace folioloom::workspace
