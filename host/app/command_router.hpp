#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "command_outcome.hpp"

namespace folioloom::app {

using workspace::CommandOutcome;
using workspace::Json;

// Settles one page call; called exactly once, possibly after a dialog closed.
using Reply = std::function<void(CommandOutcome)>;
using CommandHandler = std::function<void(const Json& args, Reply reply)>;
// Returns the result or throws workspace::WorkspaceError with the refusal text.
using SyncHandler = std::function<Json(const Json& args)>;

// The page bridge's table of granted commands: what is not in it is refused.
class CommandRouter {
public:
    void add(std::string name, CommandHandler handler);
    void addSync(std::string name, SyncHandler handler);
    void dispatch(std::string_view name, const Json& args, Reply reply) const;

private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

std::string notAllowedText(std::string_view command);

}  // namespace folioloom::app
