#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "asset_table.hpp"
#include "window_config.hpp"
#include "window_registry.hpp"

namespace folioloom::app {

// Puts `view` into a new top-level window made from `config`, tracks it and
// shows it focused. Closing it asks the document first (close_guard.hpp).
GtkWindow* openHostWindow(WebKitWebView* view, const WindowConfig& config, WindowRegistry& windows);

// The program's icon, in the sizes of `icons` (the icon theme's files built into
// the program), for every window of the process, dialogs included: a run from
// the build folder shows it as an installed one does.
void setWindowIcons(const assets::AssetTable& icons);

// Shows `window` in front with the focus, deiconified, for a second start that
// came to it (`startupId`: that start's launcher id, or empty).
void bringWindowForward(GtkWindow* window, const std::string& startupId);

}  // namespace folioloom::app
