#include "app_context.hpp"

#include <glib.h>

#include <stdexcept>

#include "app_identity.hpp"
#include "asset_lookup.hpp"

namespace folioloom::app {

std::optional<std::string> originOf(const std::string& url) {
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr || g_uri_get_host(uri) == nullptr || *g_uri_get_host(uri) == '\0') return std::nullopt;
    const std::string scheme = g_uri_get_scheme(uri);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string origin = scheme + "://" + g_uri_get_host(uri);
    if (g_uri_get_port(uri) != -1) origin += ":" + std::to_string(g_uri_get_port(uri));
    return origin;
}

AppContext buildAppContext(const assets::AssetTable& assets, const workspace::EnvironmentLookup& environment) {
    AppContext context;
    context.assets = assets;
    if (const std::optional<std::string> devUrl = environment(kDevUrlVariable); devUrl && !devUrl->empty()) {
        context.devOrigin = originOf(*devUrl);
        if (!context.devOrigin) {
            throw std::runtime_error(std::string(kDevUrlVariable) + " is not an http or https address: " + *devUrl);
        }
        context.entryUri = *devUrl;
    } else {
        if (assets::findAsset(assets, "/index.html") == nullptr) {
            throw std::runtime_error("the embedded document has no /index.html");
        }
        context.entryUri = kEntryDocumentUri;
    }
    return context;
}

}  // namespace folioloom::app
