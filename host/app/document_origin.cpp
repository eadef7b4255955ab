#include "document_origin.hpp"

#include "app_identity.hpp"

namespace folioloom::app {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

bool isOwnDocument(std::string_view uri, const std::optional<std::string>& devOrigin) {
    if (uri == kAssetOrigin || startsWith(uri, std::string(kAssetOrigin) + "/")) return true;
    // An empty page is inert; a data: document would be a page of anyone's
    // making with the bridge in reach.
    if (uri == "about:blank") return true;
    // A blob belongs to the origin that made it: "blob:folioloom://app/<uuid>".
    if (startsWith(uri, "blob:")) return isOwnDocument(uri.substr(5), devOrigin);
    return devOrigin && (uri == *devOrigin || startsWith(uri, *devOrigin + "/"));
}

}  // namespace folioloom::app
