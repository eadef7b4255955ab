/*
 * Decodes base64 strictly, validating the text itself before GLib decodes it.
 */
#include "base64.hpp"

#include <glib.h>

namespace folioloom::app {
namespace {

bool isAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // At most two trailing '=' count as padding, and every character before them must be in the
    // alphabet. So "QQ==" passes, while "Q=Q=" is refused at its second character.
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        if (!isAlphabet(text[i])) return std::nullopt;
    }
    // An empty input is valid and decodes to an empty string without calling GLib.
    if (text.empty()) return std::string();
    const std::string terminated(text);
    gsize length = 0;
    g_autofree guchar* bytes = g_base64_decode(terminated.c_str(), &length);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace folioloom::app
