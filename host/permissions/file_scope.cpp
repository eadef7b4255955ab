#include "file_scope.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace folioloom::permissions {
namespace {

std::optional<fs::path> normalised(const fs::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    if (std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; })) return std::nullopt;
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return resolved;
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto innerPart = inner.begin();
    for (const auto& outerPart : outer) {
        if (outerPart.empty()) continue;
        if (innerPart == inner.end() || *innerPart != outerPart) return false;
        ++innerPart;
    }
    return true;
}

}  // namespace

void FileScope::setDataDirectory(const fs::path& directory) { dataDirectory_ = directory; }

void FileScope::addPickedPath(const fs::path& path) {
    if (auto resolved = normalised(path)) pickedPaths_.push_back(*std::move(resolved));
}

bool FileScope::allows(std::string_view path) const {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    const std::optional<fs::path> candidate = normalised(fs::path(std::string(path)));
    if (!candidate) return false;
    if (dataDirectory_) {
        // Resolved now, not when set: the directory may have been created since.
        if (const auto dataRoot = normalised(*dataDirectory_); dataRoot && isWithin(*candidate, *dataRoot)) return true;
    }
    return std::find(pickedPaths_.begin(), pickedPaths_.end(), *candidate) != pickedPaths_.end();
}

}  // namespace folioloom::permissions
