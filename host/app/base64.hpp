#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioloom::app {

// Standard base64 with padding; nullopt for anything else, so that a damaged
// export is refused instead of written as silently different bytes.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace folioloom::app
