/*
 * Decides, before the first window, where that window's document comes from, and stops start-up
 * with a reason when it cannot. A non-empty development variable must be an http(s) address on a
 * loopback host without userinfo, and then becomes the entry URI with its origin kept. Otherwise
 * the embedded table must hold /index.html, and the entry is the asset scheme's document.
 */
#include "app_context.hpp"

#include <gio/gio.h>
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

bool isLoopbackHost(std::string_view host) {
    g_autofree char* lower = g_ascii_strdown(std::string(host).c_str(), -1);
    if (std::string_view(lower) == "localhost" || std::string_view(lower) == "::1") return true;
    // 127.0.0.0/8, written as four decimal numbers.
    g_autoptr(GInetAddress) address = g_inet_address_new_from_string(std::string(host).c_str());
    return address != nullptr && g_inet_address_get_is_loopback(address) &&
           g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4;
}

AppContext buildAppContext(const assets::AssetTable& assets, const workspace::EnvironmentLookup& environment) {
    AppContext context;
    context.assets = assets;
    if (const std::optional<std::string> devUrl = environment(kDevUrlVariable); devUrl && !devUrl->empty()) {
        context.devOrigin = originOf(*devUrl);
        if (!context.devOrigin) {
            throw std::runtime_error(std::string(kDevUrlVariable) + " is not an http or https address: " + *devUrl);
        }
        // The development document gets the bridge, so it must come from this machine.
        g_autoptr(GUri) uri = g_uri_parse(devUrl->c_str(), G_URI_FLAGS_NONE, nullptr);
        if (uri == nullptr || !isLoopbackHost(g_uri_get_host(uri)) || g_uri_get_userinfo(uri) != nullptr) {
            throw std::runtime_error(std::string(kDevUrlVariable) + " must be a loopback address (127.0.0.1, [::1], localhost): " + *devUrl);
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
