#include "web_setup.hpp"

#include <string>

#include "app_identity.hpp"
#include "asset_scheme.hpp"
#include "navigation_guard.hpp"

namespace fs = std::filesystem;

namespace folioloom::app {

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
    guardNavigation(view, appContext, grant);
    return view;
}

}  // namespace folioloom::app
