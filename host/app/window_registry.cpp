/*
 * Keeps this process's windows in a vector ordered by focus, with the most recently focused last,
 * so frontWindow() is its back element. track() hooks each window's destroy and focus-in signals
 * with the registry as user data. Focus rotates a window to the end; destroy removes it and runs
 * the last-closed callback once the vector is empty.
 */
#include "window_registry.hpp"

#include <algorithm>

namespace folioloom::app {

void WindowRegistry::track(GtkWindow* window) {
    windows_.push_back(window);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(onFocusIn), this);
}

GtkWindow* WindowRegistry::frontWindow() const { return windows_.empty() ? nullptr : windows_.back(); }

void WindowRegistry::onDestroy(GtkWidget* window, gpointer self) {
    auto* registry = static_cast<WindowRegistry*>(self);
    std::erase(registry->windows_, GTK_WINDOW(window));
    if (registry->windows_.empty()) registry->onLastClosed_();
}

gboolean WindowRegistry::onFocusIn(GtkWidget* window, GdkEvent*, gpointer self) {
    auto& windows = static_cast<WindowRegistry*>(self)->windows_;
    const auto found = std::find(windows.begin(), windows.end(), GTK_WINDOW(window));
    if (found != windows.end()) std::rotate(found, found + 1, windows.end());
    // Returning FALSE lets other focus-in handlers still run.
    return FALSE;
}

}  // namespace folioloom::app
