#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "asset_table.hpp"
#include "window_config.hpp"
#include "window_registry.hpp"

namespace folioloom::app {

// Puts `view` into a new top-level window made from `config`, with the
// program's icon, tracks it and shows it focused. Closing it asks the
// document first (close_guard.hpp).
GtkWindow* openHostWindow(WebKitWebView* view, const WindowConfig& config, const assets::AssetTable& assets,
                          WindowRegistry& windows);

}  // namespace folioloom::app
