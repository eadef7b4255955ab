#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asset_table.hpp"
#include "automation_mode.hpp"
#include "window_config.hpp"

namespace folioloom::app {

// Everything fixed before the first window: its configuration, the embedded
// document and where the window's document comes from.
struct AppContext {
    WindowConfig window;
    assets::AssetTable assets;
    std::string entryUri;                   // what every window loads
    std::optional<std::string> devOrigin;  // set when a development server serves the document
};

// Throws std::runtime_error with the reason when the program cannot start.
AppContext buildAppContext(const assets::AssetTable& assets, const workspace::EnvironmentLookup& environment);

// localhost, ::1 or an address in 127.0.0.0/8.
bool isLoopbackHost(std::string_view host);

// The development origin ("http://127.0.0.1:4173") of an http(s) address, or nullopt.
std::optional<std::string> originOf(const std::string& url);

}  // namespace folioloom::app
