#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioloom::app {

// Whether a web view may show `uri` itself: the embedded document, the
// development server, and the browser's own inert schemes. Every other page
// would be handed the workspace commands through the bridge.
bool isOwnDocument(std::string_view uri, const std::optional<std::string>& devOrigin);

}  // namespace folioloom::app
