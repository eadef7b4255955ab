#pragma once

#include "app_version.hpp"  // kVersion..., from package.json

namespace folioloom::app {

inline constexpr const char* kProductName = "folioloom";

// Names the application data directory; changing it strands every writer's settings.
inline constexpr const char* kApplicationId = "app.folioloom.desktop";

// The desktop entry's and the icon theme's name for the program (app.folioloom.desktop,
// app.folioloom.png): what menus, window lists and software centres know it by.
inline constexpr const char* kDesktopIcon = "app.folioloom";

// The URL opener's grant: this address and everything below it.
inline constexpr const char* kWebsiteRoot = "https://folioloom.app/";

// The embedded document is served as folioloom://app/...
inline constexpr const char* kAssetScheme = "folioloom";
inline constexpr const char* kAssetOrigin = "folioloom://app";
inline constexpr const char* kEntryDocumentUri = "folioloom://app/index.html";

// Set to a local development server (e.g. http://127.0.0.1:4173/) to load the
// document from there instead of the embedded table.
inline constexpr const char* kDevUrlVariable = "FOLIOLOOM_DEV_URL";

}  // namespace folioloom::app
