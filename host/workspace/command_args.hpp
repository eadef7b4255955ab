#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace folioloom::workspace {

using Json = nlohmann::ordered_json;

// "invalid args `contents` for command `ws_write`: missing or not a string"
std::string invalidArgumentText(std::string_view key, std::string_view command);

// The string under `key`, or a WorkspaceError naming the key and the command.
// Callers read keys in their documented order, so the first missing one is named.
std::string requireString(const Json& args, std::string_view key, std::string_view command);

// An optional true/false member: absent is false; anything else is refused.
bool optionalFlag(const Json& args, std::string_view key, std::string_view command);

// An optional count of bytes: absent is nullopt; anything but a whole number
// from 0 up is refused.
std::optional<std::size_t> optionalSize(const Json& args, std::string_view key, std::string_view command);

}  // namespace folioloom::workspace
