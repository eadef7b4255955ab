#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

#include "window_registry.hpp"

namespace folioloom::app {

// How long the document may take to put its work on disk before the host
// closes anyway: a hung page must never keep the writer from quitting.
inline constexpr std::chrono::seconds kBeforeCloseTimeout{5};

// Calls the document's window.folioloomBeforeClose() (when it defines one) and
// reports once, within kBeforeCloseTimeout: `mayClose` is false only when the
// document answered false (a save failed and it shows why); true, no answer in
// time, a script error or a view that went away all mean the window may go.
void askDocumentBeforeClose(WebKitWebView* view, std::function<void(bool mayClose)> done);

// Asks the document in `window` before the window closes on the writer's (or
// the window manager's) request; keeps it open when the document says so.
void guardWindowClose(GtkWindow* window, WebKitWebView* view);

// SIGTERM and SIGINT ask the document in every window, then end the event
// loop whatever the answers. A second signal while asking quits at once.
class QuitOnSignals {
public:
    explicit QuitOnSignals(const WindowRegistry& windows);
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;
    ~QuitOnSignals();

private:
    static gboolean onSignal(gpointer self);
    void quitAfterAsking();

    const WindowRegistry& windows_;
    guint termSource_ = 0;
    guint intSource_ = 0;
    bool asking_ = false;
};

}  // namespace folioloom::app
