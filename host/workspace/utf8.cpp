/*
 * Checks and repairs UTF-8 byte by byte: validSequenceLength measures one sequence at a time, and
 * isValidUtf8 and toLossyUtf8 walk the input with it.
 */
#include "utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace folioloom::workspace {
namespace {

// Length of the valid sequence starting at `at`, or 0 when it is invalid.
std::size_t validSequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::size_t left = bytes.size() - at;
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;

    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 fall through to the refusal below, as they could only start overlong two-byte
    // forms; so do lone continuation bytes 80 to BF and leads F5 and up.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (left < length) return 0;
    // Only the second byte's range depends on the lead: E0 80 80 fails since 80 is below A0, and
    // ED A0 80 fails since A0 is above 9F.
    const std::uint8_t second = byte(at + 1);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = validSequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string toLossyUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = validSequenceLength(bytes, at);
        // Only one byte is replaced per step, so a cut-short E2 82 becomes two U+FFFD.
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++at;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

}  // namespace folioloom::workspace
