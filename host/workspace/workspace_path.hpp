#pragma once

#include <filesystem>
#include <string_view>

namespace folioloom::workspace {

// Resolves a workspace-relative path ("/" or "\" between names) under the
// workspace root, creating the root on demand. Throws WorkspaceError with
// "path escapes workspace", "invalid path component" or the system's text.
// The result is the path as built from the canonical root, not its canonical form.
std::filesystem::path resolveWorkspacePath(std::string_view root, std::string_view rel);

// A path from JSON text; a NUL byte inside is refused with the system's text
// for an invalid argument instead of silently cutting the name short.
std::filesystem::path pathFromText(std::string_view text);

// Whether `inner` lies at or below `outer`, compared by whole components.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace folioloom::workspace
