/*
 * Checks absolute paths against two grants and splits an allowed one into a root folder and the
 * names below it. Grants and requests go through the same lexical normalising, so each match is an
 * exact comparison of normal forms. locate tries the data directory as stored, then its real path,
 * then the exact picked paths, which resolve from their parent folder.
 */
#include "file_scope.hpp"

#include <algorithm>
#include <system_error>

#include "workspace_path.hpp"

namespace fs = std::filesystem;

namespace folioloom::permissions {
namespace {

// "/a/./b//c/" as "/a/b/c"; nullopt for anything relative or with "..".
std::optional<fs::path> normalised(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path path{std::string(text)};
    if (!path.is_absolute()) return std::nullopt;
    // ".." is checked before lexically_normal runs, because lexically_normal would fold
    // "/data/../etc" into "/etc".
    if (std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; })) return std::nullopt;
    fs::path normal = path.lexically_normal();
    // lexically_normal keeps a trailing slash ("/a/b/" stays "/a/b/"); dropping it makes both
    // spellings equal, while "/" has no relative part and is left as it is.
    if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
    return normal;
}

std::optional<std::string> relativeBelow(const fs::path& path, const fs::path& folder) {
    if (!workspace::isWithin(path, folder)) return std::nullopt;
    const fs::path rel = path.lexically_relative(folder);
    // The folder itself gives an empty rel, not ".".
    return rel == "." ? std::string() : rel.string();
}

}  // namespace

// A directory that fails normalising leaves no data directory at all, so only picked paths are
// granted.
void FileScope::setDataDirectory(const fs::path& directory) { dataDirectory_ = normalised(directory.string()); }

void FileScope::addPickedPath(const fs::path& path) {
    if (auto normal = normalised(path.string())) pickedPaths_.push_back(*std::move(normal));
}

std::optional<ScopedPath> FileScope::locate(std::string_view text) const {
    const std::optional<fs::path> path = normalised(text);
    if (!path) return std::nullopt;
    if (dataDirectory_) {
        if (auto rel = relativeBelow(*path, *dataDirectory_)) return ScopedPath{*dataDirectory_, *std::move(rel)};
        // The same folder spelt through its real path (a linked home, say).
        std::error_code error;
        // canonical fails when the folder cannot be resolved; that step is then skipped.
        const fs::path real = fs::canonical(*dataDirectory_, error);
        if (!error) {
            if (auto rel = relativeBelow(*path, real)) return ScopedPath{real, *std::move(rel)};
        }
    }
    // has_filename rules out "/", which has no parent and name to split into.
    if (std::find(pickedPaths_.begin(), pickedPaths_.end(), *path) != pickedPaths_.end() && path->has_filename()) {
        return ScopedPath{path->parent_path(), path->filename().string()};
    }
    return std::nullopt;
}

}  // namespace folioloom::permissions
