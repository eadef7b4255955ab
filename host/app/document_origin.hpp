#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioloom::app {

// Whether a web view may show `uri` itself, and whether a page there may use
// the bridge: the embedded document (and its blobs), the development server,
// and about:blank. Every other page would be handed the workspace commands.
bool isOwnDocument(std::string_view uri, const std::optional<std::string>& devOrigin);

}  // namespace folioloom::app
