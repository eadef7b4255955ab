#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace folioloom::permissions {

// Where the document's file access service may go: the application data
// directory with everything below it, and the exact paths the writer picked
// in a file dialog during this run.
class FileScope {
public:
    void setDataDirectory(const std::filesystem::path& directory);
    void addPickedPath(const std::filesystem::path& path);

    // Absolute paths only; ".." is refused outright, and links in the existing
    // part of the path are resolved before the comparison.
    bool allows(std::string_view path) const;

private:
    std::optional<std::filesystem::path> dataDirectory_;
    std::vector<std::filesystem::path> pickedPaths_;
};

}  // namespace folioloom::permissions
