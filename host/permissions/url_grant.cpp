/*
 * Parses addresses with GLib's GUri into a lowercase scheme and host, a port with 80 or 443 filled
 * in when it is omitted, and a path that is at least "/". UrlGrant stores the root's parts once.
 * granted parses each address the same way and requires an equal scheme, host and port and a path
 * under the root's. It then rebuilds the text from those parts plus the address's own query and
 * fragment.
 */
#include "url_grant.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace folioloom::permissions {
namespace {

struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

struct ParsedUrl {
    // Kept alive so that granted can still read the query and fragment.
    UriPtr uri;
    std::string scheme;
    std::string host;
    int port;
    std::string path;
};

int defaultPort(const std::string& scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    // Other schemes get -1, the value GUri reports for an address with no port.
    return -1;
}

// Text any parser reads the same way: no user information, no backslash, no
// spaces or control characters (which some parsers drop and others keep).
bool isPlainAddress(std::string_view url) {
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 are space and the control characters; 0x7f is DEL.
        return c == '\\' || byte <= 0x20 || byte == 0x7f;
    });
}

std::optional<ParsedUrl> parse(std::string_view url) {
    if (!isPlainAddress(url)) return std::nullopt;
    const std::string text(url);
    UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
    // Addresses without a host, relative ones included, and any with user information are refused.
    if (!uri || g_uri_get_host(uri.get()) == nullptr || g_uri_get_userinfo(uri.get()) != nullptr) return std::nullopt;
    ParsedUrl parsed;
    g_autofree char* scheme = g_ascii_strdown(g_uri_get_scheme(uri.get()), -1);
    g_autofree char* host = g_ascii_strdown(g_uri_get_host(uri.get()), -1);
    parsed.scheme = scheme;
    parsed.host = host;
    parsed.port = g_uri_get_port(uri.get()) == -1 ? defaultPort(parsed.scheme) : g_uri_get_port(uri.get());
    parsed.path = g_uri_get_path(uri.get());
    if (parsed.path.empty()) parsed.path = "/";
    parsed.uri = std::move(uri);
    return parsed;
}

}  // namespace

UrlGrant::UrlGrant(std::string_view root) {
    const std::optional<ParsedUrl> parsed = parse(root);
    // After this the root's path is never empty, which path_.back() in granted needs.
    if (!parsed) throw std::invalid_argument("the URL grant needs an absolute address");
    scheme_ = parsed->scheme;
    host_ = parsed->host;
    port_ = parsed->port;
    path_ = parsed->path;
}

std::optional<std::string> UrlGrant::granted(std::string_view url) const {
    const std::optional<ParsedUrl> parsed = parse(url);
    if (!parsed || parsed->scheme != scheme_ || parsed->host != host_ || parsed->port != port_) return std::nullopt;
    // "https://site/docs" is the root "https://site/docs/" itself.
    const bool below = parsed->path.compare(0, path_.size(), path_) == 0 ||
                       (path_.back() == '/' && parsed->path == path_.substr(0, path_.size() - 1));
    // With root path "/docs/", "/docs/a" passes by prefix and "/docs" by the second clause; "/doc"
    // passes neither.
    if (!below) return std::nullopt;
    // Rebuilt from what was checked; the default port is left out.
    g_autoptr(GUri) rebuilt = g_uri_build(G_URI_FLAGS_ENCODED, scheme_.c_str(), nullptr, host_.c_str(), -1,
                                          parsed->path.c_str(), g_uri_get_query(parsed->uri.get()),
                                          g_uri_get_fragment(parsed->uri.get()));
    // g_uri_to_string allocates; g_autofree frees it once it has been copied into the returned
    // string.
    g_autofree char* text = g_uri_to_string(rebuilt);
    return std::string(text);
}

}  // namespace folioloom::permissions
