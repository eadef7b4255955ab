/*
 * Connects a decide-policy handler to a web view. The handler lets in-place navigations to the
 * program's own document proceed and ignores every other navigation or new-window request. It
 * hands a request the user made by a gesture to the system's URI opener, which opens it only if
 * the grant returns an address. GuardData holds references to the context and the grant for the
 * handler.
 */
#include "navigation_guard.hpp"

#include <gtk/gtk.h>

#include "app_identity.hpp"

namespace folioloom::app {
namespace {

struct GuardData {
    const AppContext& context;
    const permissions::UrlGrant& grant;
};

void openOutside(WebKitWebView* view, const char* uri, const permissions::UrlGrant& grant) {
    const std::optional<std::string> granted = grant.granted(uri);
    if (!granted) return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    gtk_show_uri_on_window(window, granted->c_str(), GDK_CURRENT_TIME, nullptr);
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
    // Other decisions, such as responses, are left to WebKit by returning FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    const auto& guard = *static_cast<const GuardData*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) return FALSE;
    // New-window requests are always ignored, even toward the own document; only in-place
    // navigation may stay in the view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnDocument(uri, guard.context.devOrigin)) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    // Without a user gesture the request is dropped silently, so a navigation started by script
    // alone opens nothing outside.
    if (webkit_navigation_action_is_user_gesture(action)) openOutside(view, uri, guard.grant);
    return TRUE;
}

}  // namespace

void guardNavigation(WebKitWebView* view, const AppContext& context, const permissions::UrlGrant& grant) {
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(onDecidePolicy), new GuardData{context, grant},
                          [](gpointer data, GClosure*) { delete static_cast<GuardData*>(data); },
                          static_cast<GConnectFlags>(0));
}

}  // namespace folioloom::app
