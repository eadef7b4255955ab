/*
 * Resolves workspace paths to an open folder descriptor plus a final name by walking down from the
 * root one name at a time with openat and O_NOFOLLOW, so the system never follows a link itself.
 * workspaceNames splits and vets the text, openWorkspaceRoot opens the root once and records its
 * canonical path and device and inode, and locate runs a Walk over the names. The Walk keeps a
 * stack of opened folders; a link met on the way is read and its names are put at the front of the
 * queue, with absolute targets restarting from the root. A ".." pops the stack and is refused at
 * the root.
 */
#include "workspace_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <deque>
#include <system_error>

#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {
namespace {

// The kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

[[noreturn]] void throwTooDeep() {
    throw WorkspaceError("too-deep", "path is more than " + std::to_string(kMaxDepth) + " folders deep");
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:", "C:x" — a drive prefix would make the join ignore the root on Windows,
// and it is never a name the interface writes, so it is refused everywhere.
bool startsWithDrivePrefix(std::string_view rel) {
    return rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':';
}

std::string readLinkAt(int link) {
    std::string target(PATH_MAX, '\0');
    // The empty path with an O_PATH descriptor reads the link the descriptor itself names; the
    // result carries no NUL, so the string is cut to the returned length.
    const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length < 0) throwSystemError(errno);
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// A link's target as names from the root (absolute) or from the link's folder.
struct LinkTarget {
    bool fromRoot;
    std::deque<std::string> names;
};

// An absolute target is checked after lexical normalisation and made relative to the root: with
// root /ws, "/ws/a/../b" yields the names "b". A relative target keeps its ".." names for run() to
// resolve against the folder stack.
LinkTarget linkTarget(const WorkspaceRoot& root, const std::string& text) {
    LinkTarget target{false, {}};
    fs::path path(text);
    if (path.is_absolute()) {
        if (!isWithin(path.lexically_normal(), root.canonical)) throw WorkspaceError("escapes", kPathEscapesWorkspace);
        target.fromRoot = true;
        path = path.lexically_normal().lexically_relative(root.canonical);
    }
    for (const fs::path& part : path) {
        // Skips the empty names from repeated or trailing separators, along with "." and the
        // root-directory element.
        if (!part.empty() && part != "." && part != "/") target.names.push_back(part.string());
    }
    return target;
}

// One step of the walk: the folders from the root down to where it stands,
// each opened by name from the one above without following links.
struct Walk {
    const WorkspaceRoot& root;
    MissingFolders missing;
    LastLink lastLink;
    // The root's duplicate is always at the bottom, so folderNames holds one entry fewer than
    // folders.
    std::vector<FileDescriptor> folders;
    std::vector<std::string> folderNames;
    // Counted over the whole walk, so a loop of links stops with ELOOP after kMaxLinks.
    int links = 0;

    Walk(const WorkspaceRoot& r, MissingFolders m, LastLink l) : root(r), missing(m), lastLink(l) {
        folders.push_back(root.folder.duplicate());
    }

    Walk(const Walk& from, LastLink l) : root(from.root), missing(MissingFolders::fail), lastLink(l), links(from.links) {
        for (const FileDescriptor& folder : from.folders) folders.push_back(folder.duplicate());
        folderNames = from.folderNames;
    }

    void up() {
        // Only a ".." from a link target reaches this point, since workspaceNames refuses ".." in
        // the path itself.
        if (folders.size() == 1) throw WorkspaceError("escapes", kPathEscapesWorkspace);
        folders.pop_back();
        folderNames.pop_back();
    }

    void toRoot() {
        folders.resize(1);
        folderNames.clear();
    }

    // Moves the top descriptor out, so the Walk must not be used afterwards.
    WorkspaceLocation at(std::string name) { return {std::move(folders.back()), std::move(name)}; }

    void enterLink(const std::string& text, std::deque<std::string>& pending) {
        if (++links > kMaxLinks) throwSystemError(ELOOP);
        LinkTarget target = linkTarget(root, text);
        if (target.fromRoot) toRoot();
        // The target resolves before the rest of the path: standing in "a" with link "l" -> "../b"
        // and "c" still pending, the queue becomes "..", "b", "c".
        pending.insert(pending.begin(), target.names.begin(), target.names.end());
    }

    WorkspaceLocation run(std::deque<std::string> pending) {
        while (!pending.empty()) {
            std::string name = std::move(pending.front());
            pending.pop_front();
            if (name == ".") continue;
            if (name == "..") {
                up();
                continue;
            }
            // Decided before any link is expanded, so a link at the last name is followed unless
            // the caller asked to keep it.
            const bool last = pending.empty();
            const int fd = ::openat(folders.back().get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                // A missing last name is still a location, so a command can create it.
                if (error == ENOENT && last) return at(std::move(name));
                if (error == ENOENT && missing == MissingFolders::create) {
                    if (::mkdirat(folders.back().get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                        throwSystemError(errno);
                    }
                    // After mkdirat the name is opened again, so a folder made by another program
                    // in the meantime (EEXIST) is checked like any other.
                    pending.push_front(std::move(name));
                    continue;
                }
                throwSystemError(error);
            }
            FileDescriptor entry(fd);
            struct stat info {};
            if (::fstat(entry.get(), &info) != 0) throwSystemError(errno);
            if (S_ISLNK(info.st_mode)) {
                const std::string text = readLinkAt(entry.get());
                // Moving or removing a link acts on the link alone, never on what it
                // points to, so even one that leads out can be set aside.
                if (last && lastLink == LastLink::keep) return at(std::move(name));
                enterLink(text, pending);
                continue;
            }
            if (last) return at(std::move(name));
            if (!S_ISDIR(info.st_mode)) throwSystemError(ENOTDIR);
            // links inside the workspace can lead deeper than the path's own names
            if (folders.size() > kMaxDepth) throwTooDeep();
            folders.push_back(std::move(entry));
            folderNames.push_back(std::move(name));
        }
        // The path ended on a folder reached through "." or ".." of a link.
        if (folders.size() == 1) return at("");
        std::string name = std::move(folderNames.back());
        folders.pop_back();
        folderNames.pop_back();
        return at(std::move(name));
    }
};

}  // namespace

fs::path pathFromText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) throwSystemError(EINVAL);
    return fs::path(std::string(text));
}

// Compares whole components, so "/ws2" is not within "/ws". An empty outer component from a
// trailing separator is skipped.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto innerPart = inner.begin();
    for (const auto& outerPart : outer) {
        if (outerPart.empty()) continue;  // trailing separator
        if (innerPart == inner.end() || *innerPart != outerPart) return false;
        ++innerPart;
    }
    return true;
}

std::vector<std::string> workspaceNames(std::string_view rel) {
    // A leading separator or drive prefix would make the path absolute, so it is refused before
    // splitting.
    if (!rel.empty() && (isSeparator(rel.front()) || startsWithDrivePrefix(rel))) {
        throw WorkspaceError("invalid-path", kInvalidPathComponent);
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    // Runs to i == size so that the last name is flushed as well.
    for (std::size_t i = 0; i <= rel.size(); ++i) {
        if (i < rel.size() && !isSeparator(rel[i])) continue;
        const std::string_view name = rel.substr(start, i - start);
        start = i + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") throw WorkspaceError("escapes", kPathEscapesWorkspace);
        // The system would cut the name at a NUL byte and act on another file.
        if (name.find('\0') != std::string_view::npos) throw WorkspaceError("invalid-path", kInvalidPathComponent);
        names.emplace_back(name);
    }
    if (names.size() > kMaxDepth) throwTooDeep();
    return names;
}

bool WorkspaceRoot::isRootItself(const struct stat& info) const {
    return info.st_dev == device && info.st_ino == inode;
}

WorkspaceRoot openWorkspaceRoot(std::string_view root, MissingRoot missing) {
    const fs::path rootPath = pathFromText(root);
    std::error_code error;
    // error_code overloads keep filesystem exceptions out of the command; a failure to check reads
    // as missing.
    if (!fs::exists(rootPath, error)) {
        if (missing == MissingRoot::fail) throw WorkspaceError("workspace-missing", kWorkspaceMissing);
        fs::create_directories(rootPath, error);
        if (error) throwSystemError(error);
    } else if (!fs::is_directory(rootPath, error)) {
        throw WorkspaceError("workspace-missing", kWorkspaceMissing);
    }
    WorkspaceRoot opened;
    opened.canonical = fs::canonical(rootPath, error);
    if (error) throwSystemError(error);
    // The canonical path resolves links in the root's own path once; later lookups use only this
    // descriptor.
    opened.folder = openAt(AT_FDCWD, opened.canonical.string(), O_PATH | O_DIRECTORY);
    struct stat info {};
    if (::fstat(opened.folder.get(), &info) != 0) throwSystemError(errno);
    // Kept so isRootItself can recognise the root by identity, whatever path reached it.
    opened.device = info.st_dev;
    opened.inode = info.st_ino;
    return opened;
}

WorkspaceLocation locate(const WorkspaceRoot& root, std::string_view rel, MissingFolders missing, LastLink lastLink) {
    const std::vector<std::string> names = workspaceNames(rel);
    Walk walk(root, missing, lastLink);
    return walk.run(std::deque<std::string>(names.begin(), names.end()));
}

}  // namespace folioloom::workspace
