/*
 * Answers WebKit's requests for the custom asset scheme from the embedded table. Registration
 * installs onAssetRequest with a pointer to the table and marks the scheme secure and
 * CORS-enabled. Each request unescapes its path, resolves it to an entry and decompresses it. It
 * then finishes with a 200 response whose content type comes from the entry's path. A path with no
 * entry, or a decompression that throws, finishes with a not-found GIO error carrying the reason.
 */
#include "asset_scheme.hpp"

#include <exception>
#include <string>

#include "app_identity.hpp"
#include "asset_lookup.hpp"
#include "glib_ptr.hpp"

namespace folioloom::app {
namespace {

// Moves the string to the heap and lends its buffer to the GBytes. The free function deletes the
// string when the last reference goes, so the body is never copied.
GBytes* takeBytes(std::string&& bytes) {
    auto* owned = new std::string(std::move(bytes));
    return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

void finishNotFound(WebKitURISchemeRequest* request, const std::string& message) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
}

void onAssetRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto& table = *static_cast<const assets::AssetTable*>(data);
    const char* rawPath = webkit_uri_scheme_request_get_path(request);
    // A request without a path, or one whose path fails to unescape, is looked up as "/".
    g_autofree char* path = g_uri_unescape_string(rawPath != nullptr ? rawPath : "/", nullptr);
    const assets::AssetEntry* entry = assets::resolveAssetRequest(table, path != nullptr ? path : "/");
    if (entry == nullptr) {
        finishNotFound(request, "no embedded document");
        return;
    }
    std::string bytes;
    try {
        bytes = assets::decompressAsset(table, *entry);
    } catch (const std::exception& error) {
        finishNotFound(request, error.what());
        return;
    }
    // Read before the move below empties the string; the same size serves as the stream length and
    // as Content-Length.
    const auto size = static_cast<gint64>(bytes.size());
    g_autoptr(GBytes) body = takeBytes(std::move(bytes));
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
    g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    const std::string contentType(assets::contentTypeFor(entry->path));
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    // Without explicit headers WebKit hands fetch() no Content-Type for types
    // it does not render itself (fonts, sounds).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    soup_message_headers_set_content_length(headers, size);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const assets::AssetTable& assets) {
    // The table is passed as user data with no destroy notify, so the context never frees it. The
    // cast only satisfies the gpointer parameter, since the callback reads the table.
    webkit_web_context_register_uri_scheme(context, kAssetScheme, onAssetRequest, const_cast<assets::AssetTable*>(&assets),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace folioloom::app
