#include "close_guard.hpp"

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include "glib_ptr.hpp"

namespace folioloom::app {
namespace {

constexpr const char* kBeforeCloseBody =
    "return window.folioloomBeforeClose ? await window.folioloomBeforeClose() : true;";

// One question to one document: whichever comes first, the answer or the
// deadline, settles it; the other finds it settled. Both the WebKit call and the
// timer hold a reference, so it lives until the later of them is done.
struct BeforeCloseAsk {
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
    std::function<void(bool)> done;
    guint timeout = 0;

    void settle(bool mayClose) {
        if (!done) return;
        auto report = std::exchange(done, nullptr);
        if (timeout != 0) g_source_remove(std::exchange(timeout, 0u));
        g_cancellable_cancel(cancellable.get());
        report(mayClose);
    }
};

using AskRef = std::shared_ptr<BeforeCloseAsk>;

void onAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AskRef> ask(static_cast<AskRef*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool keepOpen = value != nullptr && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
    (*ask)->settle(!keepOpen);
}

gboolean onDeadline(gpointer data) {
    AskRef& ask = *static_cast<AskRef*>(data);
    ask->timeout = 0;  // this source ends by returning G_SOURCE_REMOVE
    ask->settle(true);
    return G_SOURCE_REMOVE;
}

// What a guarded window remembers between a close request and the answer.
struct CloseState {
    GtkWindow* window;
    WebKitWebView* view;
    bool asking = false;
    bool approved = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto& state = *static_cast<CloseState*>(data);
    if (state.approved) return FALSE;
    if (state.asking) return TRUE;
    state.asking = true;
    std::weak_ptr<bool> alive = state.alive;
    askDocumentBeforeClose(state.view, [&state, alive](bool mayClose) {
        if (alive.expired()) return;  // the window went some other way meanwhile
        state.asking = false;
        if (!mayClose) return;
        state.approved = true;
        gtk_window_close(state.window);
    });
    return TRUE;
}

WebKitWebView* viewOf(GtkWindow* window) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    return child != nullptr && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

}  // namespace

void askDocumentBeforeClose(WebKitWebView* view, std::function<void(bool mayClose)> done) {
    auto ask = std::make_shared<BeforeCloseAsk>();
    ask->view = retain(view);
    ask->done = std::move(done);
    ask->timeout = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::chrono::milliseconds(kBeforeCloseTimeout).count()), onDeadline,
        new AskRef(ask), [](gpointer data) { delete static_cast<AskRef*>(data); });
    webkit_web_view_call_async_javascript_function(view, kBeforeCloseBody, -1, nullptr, nullptr, nullptr,
                                                   ask->cancellable.get(), onAnswer, new AskRef(ask));
}

void guardWindowClose(GtkWindow* window, WebKitWebView* view) {
    auto* state = new CloseState{window, view};
    g_signal_connect_data(window, "delete-event", G_CALLBACK(onDeleteEvent), state,
                          [](gpointer data, GClosure*) { delete static_cast<CloseState*>(data); },
                          static_cast<GConnectFlags>(0));
}

QuitOnSignals::QuitOnSignals(const WindowRegistry& windows) : windows_(windows) {
    termSource_ = g_unix_signal_add(SIGTERM, onSignal, this);
    intSource_ = g_unix_signal_add(SIGINT, onSignal, this);
}

QuitOnSignals::~QuitOnSignals() {
    if (termSource_ != 0) g_source_remove(termSource_);
    if (intSource_ != 0) g_source_remove(intSource_);
}

gboolean QuitOnSignals::onSignal(gpointer self) {
    static_cast<QuitOnSignals*>(self)->quitAfterAsking();
    return G_SOURCE_CONTINUE;
}

void QuitOnSignals::quitAfterAsking() {
    if (asking_) {
        gtk_main_quit();
        return;
    }
    asking_ = true;
    std::vector<WebKitWebView*> views;
    for (GtkWindow* window : windows_.all()) {
        if (WebKitWebView* view = viewOf(window)) views.push_back(view);
    }
    if (views.empty()) {
        gtk_main_quit();
        return;
    }
    // Every document is asked at once; the loop ends when the last has answered
    // or timed out, so the whole wait stays within one timeout.
    auto remaining = std::make_shared<std::size_t>(views.size());
    for (WebKitWebView* view : views) {
        askDocumentBeforeClose(view, [remaining](bool) {
            if (--*remaining == 0) gtk_main_quit();
        });
    }
}

}  // namespace folioloom::app
