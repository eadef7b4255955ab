#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace folioloom::app {

// The per-user data folder joined with the application identifier; nullopt
// when the platform cannot name one.
std::optional<std::filesystem::path> resolveAppDataDirectory();

// Creates the directory with its parents. On failure writes the one warning
// line to standard error and lets start-up go on: the interface reports the
// consequences itself when it cannot save its settings.
void ensureAppDataDirectory(const std::filesystem::path& directory);

// The workspace folder the interface remembered in the directory's workspace.json,
// which the next window opens; nullopt when none is remembered or the file is unreadable.
std::optional<std::string> rememberedWorkspaceRoot(const std::filesystem::path& directory);

}  // namespace folioloom::app
