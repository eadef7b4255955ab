#include "workspace_path.hpp"

#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:", "C:x" — a drive prefix would make the join ignore the root on Windows,
// and it is never a name the interface writes, so it is refused everywhere.
bool startsWithDrivePrefix(std::string_view rel) {
    return rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':';
}

std::vector<std::string_view> splitComponents(std::string_view rel) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rel.size(); ++i) {
        if (i == rel.size() || isSeparator(rel[i])) {
            if (i > start) components.push_back(rel.substr(start, i - start));
            start = i + 1;
        }
    }
    return components;
}

fs::path canonicalRoot(std::string_view root) {
    const fs::path rootPath = pathFromText(root);
    std::error_code error;
    if (!fs::exists(rootPath, error)) {
        fs::create_directories(rootPath, error);
        if (error) throwSystemError(error);
    }
    fs::path canonical = fs::canonical(rootPath, error);
    if (error) throwSystemError(error);
    return canonical;
}

}  // namespace

fs::path pathFromText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) throwSystemError(EINVAL);
    return fs::path(std::string(text));
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto innerPart = inner.begin();
    for (const auto& outerPart : outer) {
        if (outerPart.empty()) continue;  // trailing separator
        if (innerPart == inner.end() || *innerPart != outerPart) return false;
        ++innerPart;
    }
    return true;
}

fs::path resolveWorkspacePath(std::string_view root, std::string_view rel) {
    const fs::path base = canonicalRoot(root);

    if (!rel.empty() && (isSeparator(rel.front()) || startsWithDrivePrefix(rel))) {
        throw WorkspaceError(kInvalidPathComponent);
    }
    fs::path built = base;
    for (const std::string_view component : splitComponents(rel)) {
        if (component == ".") continue;
        if (component == "..") throw WorkspaceError(kPathEscapesWorkspace);
        // The system would cut the name at a NUL byte and act on another file.
        if (component.find('\0') != std::string_view::npos) throw WorkspaceError(kInvalidPathComponent);
        built /= std::string(component);
    }

    // The existing part of the path is resolved even when its last names do
    // not exist yet: otherwise a link inside the workspace pointing elsewhere
    // would let a write of "link/new-file" land outside the root.
    if (built != base) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(built, error);
        if (error) throwSystemError(error);
        if (!isWithin(resolved, base)) throw WorkspaceError(kPathEscapesWorkspace);
    }
    return built;
}

}  // namespace folioloom::workspace
