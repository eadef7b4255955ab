/*
 * Reads typed members out of a command's JSON argument object, turning each wrong or missing value
 * into a WorkspaceError with code "invalid-args" that names the key and the command.
 */
#include "command_args.hpp"

#include "workspace_error.hpp"

namespace folioloom::workspace {

std::string invalidArgumentText(std::string_view key, std::string_view command) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: missing or not a string";
}

std::string requireString(const Json& args, std::string_view key, std::string_view command) {
    // A non-object argument, an absent key and a non-string value all end in the same error below.
    if (args.is_object()) {
        const auto found = args.find(std::string(key));
        if (found != args.end() && found->is_string()) return found->get<std::string>();
    }
    throw WorkspaceError("invalid-args", invalidArgumentText(key, command));
}

bool optionalFlag(const Json& args, std::string_view key, std::string_view command) {
    if (!args.is_object()) return false;
    const auto found = args.find(std::string(key));
    if (found == args.end()) return false;
    // Only a JSON boolean passes: the string "true" or the number 1 is refused.
    if (!found->is_boolean()) {
        throw WorkspaceError("invalid-args", "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: not true or false");
    }
    return found->get<bool>();
}

std::optional<std::size_t> optionalSize(const Json& args, std::string_view key, std::string_view command) {
    if (!args.is_object()) return std::nullopt;
    const auto found = args.find(std::string(key));
    if (found == args.end()) return std::nullopt;
    // Accepts 0 and any positive integer; -1, 1.5 or "10" is refused.
    if (!found->is_number_integer() || found->get<long long>() < 0) {
        throw WorkspaceError("invalid-args", "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: not a whole number");
    }
    return static_cast<std::size_t>(found->get<long long>());
}

}  // namespace folioloom::workspace
