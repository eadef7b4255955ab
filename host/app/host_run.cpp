#include "host_run.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app_context.hpp"
#include "app_data_dir.hpp"
#include "app_identity.hpp"
#include "automation.hpp"
#include "close_guard.hpp"
#include "command_router.hpp"
#include "embedded_assets.hpp"
#include "glib_ptr.hpp"
#include "host_state.hpp"
#include "large_stack_thread.hpp"
#include "main_window.hpp"
#include "page_bridge.hpp"
#include "page_scripts.hpp"
#include "services/services.hpp"
#include "url_grant.hpp"
#include "web_setup.hpp"
#include "window_registry.hpp"

namespace folioloom::app {
namespace {

[[noreturn]] void abortWith(const char* message) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

// Built on a thread with an 8 MiB stack: the main thread's stack may be smaller.
AppContext buildContextOnLargeStack() {
    std::optional<AppContext> context;
    std::string failure;
    const bool started = runOnThreadWithStack(kContextStackSize, [&] {
        try {
            context = buildAppContext(embeddedAssets(), workspace::processEnvironment());
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    if (!started) abortWith("unable to create thread with 8MiB stack");
    if (!context) {
        std::fprintf(stderr, "error: the application context failed during creation: %s\n", failure.c_str());
        std::exit(EXIT_FAILURE);
    }
    return *std::move(context);
}

// Everything the event loop needs, alive until it ends.
class Host {
public:
    explicit Host(AppContext context)
        : context_(std::move(context)), grant_(kWebsiteRoot), windows_([] { gtk_main_quit(); }) {}

    void registerServices() {
        registerAppInfoService(router_, state_);
        registerFileAccessService(router_, state_);
        registerDialogService(router_, scripts_, state_, windows_);
        registerUrlOpenerService(router_, scripts_, grant_, windows_);
        if (automationRequested(workspace::processEnvironment())) registerAutomationHooks(router_, windows_);
    }

    void registerWorkspace() { registerWorkspaceCommands(router_); }

    void setUp() {
        state_.dataDirectory = resolveAppDataDirectory();
        if (!state_.dataDirectory) abortWith("error while running folioloom: no application data directory");
        ensureAppDataDirectory(*state_.dataDirectory);
        state_.fileScope.setDataDirectory(*state_.dataDirectory);
    }

    void openWindow() {
        webContext_ = createWebContext(context_, state_.dataDirectory);

        if (automationRequested(workspace::processEnvironment())) {
            // The driver asks for its own window; a second, undriven one would only be in the way.
            automationFactory_ = [this] { return openView(true); };
            enableAutomation(webContext_.get(), automationFactory_);
            return;
        }
        openView(false);
    }

private:
    WebKitWebView* openView(bool controlledByAutomation) {
        // A content manager of its own per view, so that the bridge knows which
        // view (and so which document) a message comes from.
        const GObjectPtr<WebKitUserContentManager> contentManager = adopt(webkit_user_content_manager_new());
        WebKitWebView* view =
            createHostWebView(webContext_.get(), contentManager.get(), context_, grant_, controlledByAutomation);
        installPageBridge(contentManager.get(), view, router_, scripts_, context_.devOrigin);
        openHostWindow(view, context_.window, context_.assets, windows_);
        webkit_web_view_load_uri(view, context_.entryUri.c_str());
        return view;
    }

    AppContext context_;
    HostState state_;
    permissions::UrlGrant grant_;
    CommandRouter router_;
    PageScripts scripts_;
    WindowRegistry windows_;
    QuitOnSignals signals_{windows_};
    GObjectPtr<WebKitWebContext> webContext_;
    AutomationViewFactory automationFactory_;
};

}  // namespace

int runHost(int argc, char** argv) {
    Host host(buildContextOnLargeStack());
    g_set_prgname(kProductName);
    g_set_application_name(kProductName);
    if (!gtk_init_check(&argc, &argv)) abortWith("error while running folioloom: the window system is not available");

    host.registerServices();
    host.registerWorkspace();
    host.setUp();
    host.openWindow();
    gtk_main();
    return EXIT_SUCCESS;
}

}  // namespace folioloom::app
