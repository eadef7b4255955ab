#include "web_setup.hpp"

#include <string>
#include <system_error>

#include "app_identity.hpp"
#include "asset_scheme.hpp"
#include "navigation_guard.hpp"

namespace fs = std::filesystem;

namespace folioloom::app {
namespace {

// A DRM render node is how a GPU offers itself to GL. Without one (a virtual display, a
// machine without graphics drivers) GL is emulated on the CPU, where compositing layers
// through it costs far more than painting the page directly: shader compilation before the
// first picture, a GL copy of the whole window per frame and some twenty more threads.
bool hasGpuRenderNode() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

// The program draws its own menus where it has any. The web view's own (Back, Forward,
// Stop, Reload) would let a writer reload the page and lose the screen and the sheet in hand:
// it is never shown.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

}  // namespace

GObjectPtr<WebKitWebContext> createWebContext(const AppContext& context, const std::optional<fs::path>& dataDirectory) {
    const std::string cacheDirectory = (fs::path(g_get_user_cache_dir()) / kApplicationId).string();
    const std::string webDataDirectory = dataDirectory ? (*dataDirectory / "webview").string() : std::string();
    g_autoptr(WebKitWebsiteDataManager) dataManager = WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                     dataDirectory ? webDataDirectory.c_str() : nullptr, "base-cache-directory", cacheDirectory.c_str(),
                     nullptr));
    auto webContext =
        adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager, nullptr)));
    webkit_web_context_set_cache_model(webContext.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    registerAssetScheme(webContext.get(), context.assets);
    return webContext;
}

WebKitWebView* createHostWebView(WebKitWebContext* context, WebKitUserContentManager* manager,
                                 const AppContext& appContext, const permissions::UrlGrant& grant,
                                 bool controlledByAutomation) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              manager, "is-controlled-by-automation", controlledByAutomation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // The inspector only while the document comes from a development server.
    webkit_settings_set_enable_developer_extras(settings, appContext.devOrigin.has_value());
    if (!hasGpuRenderNode()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    guardNavigation(view, appContext, grant);
    g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    return view;
}

}  // namespace folioloom::app
