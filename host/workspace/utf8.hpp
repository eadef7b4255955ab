#pragma once

#include <string>
#include <string_view>

namespace folioloom::workspace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Keeps valid sequences and puts U+FFFD in place of each invalid one, so that
// a file name in a foreign encoding still shows up in a listing.
std::string toLossyUtf8(std::string_view bytes);

}  // namespace folioloom::workspace
