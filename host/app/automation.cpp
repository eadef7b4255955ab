/*
 * Lets a WebDriver session drive the process. enableAutomation allows automation, and for each
 * started session it reports the product name and version. It also routes the session's requests
 * for new views to the caller's factory. registerAutomationHooks adds the test-only window-closing
 * command.
 */
#include "automation.hpp"

#include "app_identity.hpp"

namespace folioloom::app {
namespace {

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
    return (*static_cast<const AutomationViewFactory*>(data))();
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, kProductName);
    webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionMicro);
    webkit_automation_session_set_application_info(session, info);
    // The factory pointer received at registration is passed on unchanged, so every session's
    // create-web-view calls the same factory.
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), data);
}

}  // namespace

bool automationRequested(const workspace::EnvironmentLookup& environment) {
    // Both conditions must hold; automation mode alone does not allow a session.
    return workspace::isAutomationMode(environment) && environment("WEBKIT_INSPECTOR_SERVER").has_value();
}

void registerAutomationHooks(CommandRouter& router, const WindowRegistry& windows) {
    router.addSync("automation_close_window", [&windows](const Json&) -> Json {
        // With no front window the command does nothing and still succeeds with a null result.
        if (GtkWindow* window = windows.frontWindow()) gtk_window_close(window);
        return nullptr;
    });
}

void enableAutomation(WebKitWebContext* context, const AutomationViewFactory& factory) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted),
                     const_cast<AutomationViewFactory*>(&factory));
}

}  // namespace folioloom::app
