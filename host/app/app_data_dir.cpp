#include "app_data_dir.hpp"

#include <glib.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "app_identity.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {

std::optional<std::filesystem::path> resolveAppDataDirectory() {
    const char* userData = g_get_user_data_dir();
    if (userData == nullptr || *userData == '\0') return std::nullopt;
    return std::filesystem::path(userData) / kApplicationId;
}

void ensureAppDataDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (!error) return;
    const std::string line = "warning: could not create application data directory " + directory.string() + ": " +
                             workspace::systemErrorText(error) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace folioloom::app
