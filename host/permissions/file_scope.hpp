#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folioloom::permissions {

// A granted path split into the folder it is resolved from and the names
// below it, so that the file access service resolves it with the workspace's
// descriptor walk: a link on the way may not lead out of that folder.
struct ScopedPath {
    std::filesystem::path root;
    std::string rel;
};

// Where the document's file access service may go: the application data
// directory with everything below it, and the exact paths the writer picked
// in a file dialog during this run.
class FileScope {
public:
    void setDataDirectory(const std::filesystem::path& directory);
    void addPickedPath(const std::filesystem::path& path);

    // Absolute paths only; ".." is refused outright. The path is compared as
    // written, not through its links: a link elsewhere that points into the
    // data directory is not inside it (writing it would replace the link).
    std::optional<ScopedPath> locate(std::string_view path) const;
    bool allows(std::string_view path) const { return locate(path).has_value(); }

private:
    std::optional<std::filesystem::path> dataDirectory_;
    std::vector<std::filesystem::path> pickedPaths_;
};

}  // namespace folioloom::permissions
