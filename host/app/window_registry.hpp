#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace folioloom::app {

// The open windows of this process: dialogs attach to the one in front, and
// the event loop ends when the last one closes.
class WindowRegistry {
public:
    explicit WindowRegistry(std::function<void()> onLastClosed) : onLastClosed_(std::move(onLastClosed)) {}
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    void track(GtkWindow* window);
    GtkWindow* frontWindow() const;
    const std::vector<GtkWindow*>& all() const { return windows_; }

private:
    static void onDestroy(GtkWidget* window, gpointer self);
    static gboolean onFocusIn(GtkWidget* window, GdkEvent* event, gpointer self);

    std::vector<GtkWindow*> windows_;  // most recently focused last
    std::function<void()> onLastClosed_;
};

}  // namespace folioloom::app
