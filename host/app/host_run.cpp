#include "host_run.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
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
#include "window_icons.hpp"
#include "window_registry.hpp"
#include "workspace_presence.hpp"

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

// The launcher's start-up notification id (X11) or activation token (Wayland) of this
// start, when it is plain text of a sensible length; empty otherwise.
std::string launcherStartupId() {
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string id(value);
        const bool plain = id.size() <= 512 && std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
        return plain ? id : std::string();
    }
    return {};
}

// A start on the workspace a window of this user already works in brings that window
// forward and opens none. A driven session is left alone: its driver waits for a window of its own.
bool broughtHolderForward() {
    if (automationRequested(workspace::processEnvironment())) return false;
    const std::optional<std::filesystem::path> dataDirectory = resolveAppDataDirectory();
    if (!dataDirectory) return false;
    const std::optional<std::string> root = rememberedWorkspaceRoot(*dataDirectory);
    return root && askHolderToRaise(userRuntimeDirectory(), {*root, launcherStartupId()});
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
        registerPresenceService(router_, presence_);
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
        setWindowIcons(assets::windowIcons());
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
        openHostWindow(view, context_.window, windows_);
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
    WorkspacePresence presence_{userRuntimeDirectory(), [this](const RaiseRequest& request) {
                                    if (GtkWindow* window = windows_.frontWindow()) bringWindowForward(window, request.startupId);
                                }};
    GObjectPtr<WebKitWebContext> webContext_;
    AutomationViewFactory automationFactory_;
};

}  // namespace

int runHost(int argc, char** argv) {
    if (broughtHolderForward()) return EXIT_SUCCESS;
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
