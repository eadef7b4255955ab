#include "url_grant.hpp"

#include <glib.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace folioloom::permissions {
namespace {

struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

struct ParsedUrl {
    std::string scheme;
    std::string host;
    int port;
    std::string path;
};

int defaultPort(const std::string& scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
}

std::optional<ParsedUrl> parse(std::string_view url) {
    const std::string text(url);
    UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || g_uri_get_host(uri.get()) == nullptr) return std::nullopt;
    ParsedUrl parsed;
    g_autofree char* scheme = g_ascii_strdown(g_uri_get_scheme(uri.get()), -1);
    g_autofree char* host = g_ascii_strdown(g_uri_get_host(uri.get()), -1);
    parsed.scheme = scheme;
    parsed.host = host;
    parsed.port = g_uri_get_port(uri.get()) == -1 ? defaultPort(parsed.scheme) : g_uri_get_port(uri.get());
    parsed.path = g_uri_get_path(uri.get());
    if (parsed.path.empty()) parsed.path = "/";
    return parsed;
}

}  // namespace

UrlGrant::UrlGrant(std::string_view root) {
    const std::optional<ParsedUrl> parsed = parse(root);
    if (!parsed) throw std::invalid_argument("the URL grant needs an absolute address");
    scheme_ = parsed->scheme;
    host_ = parsed->host;
    port_ = parsed->port;
    path_ = parsed->path;
}

bool UrlGrant::allows(std::string_view url) const {
    const std::optional<ParsedUrl> parsed = parse(url);
    if (!parsed || parsed->scheme != scheme_ || parsed->host != host_ || parsed->port != port_) return false;
    if (parsed->path.compare(0, path_.size(), path_) == 0) return true;
    // "https://site/docs" is the root "https://site/docs/" itself.
    return path_.back() == '/' && parsed->path == path_.substr(0, path_.size() - 1);
}

}  // namespace folioloom::permissions
