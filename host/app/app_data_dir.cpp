/*
 * Finds the per-user application data folder, creates it on a best-effort basis and reads the
 * workspace root saved there. A missing folder, file or setting yields nullopt, and a failed
 * creation yields only a warning line.
 */
#include "app_data_dir.hpp"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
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

std::optional<std::string> rememberedWorkspaceRoot(const std::filesystem::path& directory) {
    std::ifstream in(directory / "workspace.json", std::ios::binary);
    if (!in) return std::nullopt;
    // Parsing without exceptions turns malformed or truncated JSON into a discarded value. That
    // value fails the object check, so a damaged file reads as nothing remembered, and so does an
    // empty rootPath.
    const nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) return std::nullopt;
    const auto root = settings.find("rootPath");
    if (root == settings.end() || !root->is_string() || root->get<std::string>().empty()) return std::nullopt;
    return root->get<std::string>();
}

}  // namespace folioloom::app
