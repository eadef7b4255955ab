#include "command_args.hpp"

#include "workspace_error.hpp"

namespace folioloom::workspace {

std::string invalidArgumentText(std::string_view key, std::string_view command) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: missing or not a string";
}

std::string requireString(const Json& args, std::string_view key, std::string_view command) {
    if (args.is_object()) {
        const auto found = args.find(std::string(key));
        if (found != args.end() && found->is_string()) return found->get<std::string>();
    }
    throw WorkspaceError(invalidArgumentText(key, command));
}

}  // namespace folioloom::workspace
