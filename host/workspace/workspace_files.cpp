#include "workspace_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "atomic_write.hpp"
#include "file_io.hpp"
#include "workspace_error.hpp"
#include "workspace_path.hpp"

namespace folioloom::workspace {
namespace {

// The located entry itself; the root, which has no name in a folder, as ".".
FileDescriptor openLocation(const WorkspaceLocation& location, int flags) {
    return openAt(location.folder.get(), location.isRoot() ? "." : location.name, flags | O_NOFOLLOW);
}

// The located plain file, opened without waiting on a FIFO or device.
FileDescriptor openFile(const WorkspaceLocation& location, int flags) {
    if (location.isRoot()) throwSystemError(EISDIR);
    return openRegularFile(location.folder.get(), location.name, flags | O_NOFOLLOW);
}

// A located file to write: never the root, which would put the temporary file
// beside the workspace.
WorkspaceLocation fileToWrite(const WorkspaceRoot& root, std::string_view rel) {
    WorkspaceLocation location = locate(root, rel, MissingFolders::create, LastLink::follow);
    if (location.isRoot()) throwSystemError(EINVAL);
    return location;
}

bool isMissing(const SystemError& error) { return error.number() == ENOENT || error.number() == ENOTDIR; }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool entryIsFolder(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat info {};
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) throwSystemError(errno);
    return S_ISDIR(info.st_mode);
}

// (name, is a real folder) for every entry of an open folder. A link is never a
// folder, even one that points to one: the interface must not descend into
// something that may lie outside the workspace.
std::vector<std::pair<std::string, bool>> readEntries(const FileDescriptor& folder) {
    FileDescriptor reading = folder.duplicate();
    const DirPtr dir(::fdopendir(reading.get()));
    if (!dir) throwSystemError(errno);
    (void)reading.release();  // the DIR closes it
    std::vector<std::pair<std::string, bool>> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.emplace_back(name, entryIsFolder(folder.get(), *entry));
        errno = 0;
    }
    if (errno != 0) throwSystemError(errno);
    return entries;
}

// Removes the folder `name` in `parent` with everything in it, never following
// a link and never entering the workspace root (which a bind mount could put
// below itself).
void removeTree(const WorkspaceRoot& root, int parent, const std::string& name, std::size_t depth = 0) {
    // one descriptor per level: a tree deeper than any path the commands make is left whole
    if (depth > kMaxDepth) throw WorkspaceError("too-deep", "folder is more than " + std::to_string(kMaxDepth) + " levels deep");
    FileDescriptor folder = openAt(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) throwSystemError(errno);
    if (root.isRootItself(info)) throw WorkspaceError("cannot-remove-root", kCannotRemoveRoot);
    // Names first, removal after: a folder changing under readdir may skip entries.
    for (const auto& [child, isFolder] : readEntries(folder)) {
        if (isFolder) {
            removeTree(root, folder.get(), child, depth + 1);
        } else if (::unlinkat(folder.get(), child.c_str(), 0) != 0 && errno != ENOENT) {
            throwSystemError(errno);
        }
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) throwSystemError(errno);
}

}  // namespace

std::string readWorkspaceFile(std::string_view root, std::string_view rel, std::size_t limit) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation location = locate(opened, rel, MissingFolders::fail, LastLink::follow);
    return readAll(openFile(location, O_RDONLY).get(), limit);
}

void writeWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation location = fileToWrite(opened, rel);
    atomicWriteAt(location.folder.get(), location.name, bytes);
}

void appendWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes, LineStart lineStart) {
    if (bytes.size() > kAppendLimit) {
        throw WorkspaceError("too-large", "an append of " + std::to_string(bytes.size()) + " bytes is more than a log line ever holds");
    }
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation location = fileToWrite(opened, rel);
    const int folder = location.folder.get();
    FileDescriptor file;
    try {
        file = openRegularFile(folder, location.name, O_RDWR | O_APPEND | O_NOFOLLOW);
    } catch (const SystemError& error) {
        if (error.number() != ENOENT) throw;
        // A new file: created whole or not at all, like any other write.
        atomicWriteAt(folder, location.name, bytes);
        return;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwSystemError(errno);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size + bytes.size() > kAppendedFileLimit) {
        throw WorkspaceError("too-large", "the file would grow past " + std::to_string(kAppendedFileLimit) + " bytes");
    }
    std::string added;
    if (lineStart == LineStart::fresh && size > 0) {
        char last = '\n';
        if (::pread(file.get(), &last, 1, static_cast<off_t>(size - 1)) != 1) throwSystemError(errno);
        if (last != '\n') added += '\n';
    }
    added += bytes;
    if (info.st_nlink > 1) {
        // Writing through would change the other name's file too, which may lie outside.
        std::string whole = readAll(file.get(), kAppendedFileLimit);
        whole += added;
        atomicWriteAt(folder, location.name, whole);
        return;
    }
    writeAll(file.get(), added);
    syncAndClose(file);
}

bool createWorkspaceFile(std::string_view root, std::string_view rel, std::string_view bytes) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation location = fileToWrite(opened, rel);
    return createExclusiveAt(location.folder.get(), location.name, bytes);
}

std::vector<std::pair<std::string, bool>> listWorkspaceFolder(std::string_view root, std::string_view rel) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    FileDescriptor folder;
    try {
        const WorkspaceLocation location = locate(opened, rel, MissingFolders::fail, LastLink::follow);
        folder = openLocation(location, O_RDONLY | O_DIRECTORY);
    } catch (const SystemError& error) {
        if (isMissing(error) || error.number() == ELOOP) throw WorkspaceError(isMissing(error) ? ErrorCode("not-found") : ErrorCode("not-a-folder"), kNotADirectory);
        throw;
    }
    return readEntries(folder);
}

bool workspaceEntryExists(std::string_view root, std::string_view rel) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    try {
        const WorkspaceLocation location = locate(opened, rel, MissingFolders::fail, LastLink::follow);
        if (location.isRoot()) return true;
        struct stat info {};
        if (::fstatat(location.folder.get(), location.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            throwSystemError(errno);
        }
        return true;
    } catch (const SystemError& error) {
        if (isMissing(error)) return false;
        throw;
    }
}

void makeWorkspaceFolder(std::string_view root, std::string_view rel) {
    const WorkspaceRoot opened = openWorkspaceRoot(root, workspaceNames(rel).empty() ? MissingRoot::create : MissingRoot::fail);
    const WorkspaceLocation location = locate(opened, rel, MissingFolders::create, LastLink::follow);
    if (location.isRoot()) return;
    if (::mkdirat(location.folder.get(), location.name.c_str(), 0777) == 0) return;
    if (errno != EEXIST) throwSystemError(errno);
    struct stat info {};
    if (::fstatat(location.folder.get(), location.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) throwSystemError(errno);
    if (!S_ISDIR(info.st_mode)) throwSystemError(ENOTDIR);
}

void removeWorkspaceEntry(std::string_view root, std::string_view rel) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation location = locate(opened, rel, MissingFolders::fail, LastLink::keep);
    // Deleting the writer's whole workspace is never what a caller means,
    // whichever way the path spells it.
    if (location.isRoot()) throw WorkspaceError("cannot-remove-root", kCannotRemoveRoot);
    struct stat info {};
    if (::fstatat(location.folder.get(), location.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) throwSystemError(errno);
    if (opened.isRootItself(info)) throw WorkspaceError("cannot-remove-root", kCannotRemoveRoot);
    if (S_ISDIR(info.st_mode)) {
        removeTree(opened, location.folder.get(), location.name);
    } else if (::unlinkat(location.folder.get(), location.name.c_str(), 0) != 0) {
        throwSystemError(errno);
    }
}

void renameWorkspaceEntry(std::string_view root, std::string_view fromRel, std::string_view toRel) {
    const WorkspaceRoot opened = openWorkspaceRoot(root);
    const WorkspaceLocation from = locate(opened, fromRel, MissingFolders::fail, LastLink::keep);
    const WorkspaceLocation to = locate(opened, toRel, MissingFolders::create, LastLink::keep);
    if (from.isRoot() || to.isRoot()) throwSystemError(EINVAL);
    if (::renameat(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str()) != 0) throwSystemError(errno);
    syncFolder(to.folder.get());
}

}  // namespace folioloom::workspace
