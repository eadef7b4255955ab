#include "command_router.hpp"

#include <stdexcept>
#include <utility>

#include "workspace_error.hpp"

namespace folioloom::app {

std::string notAllowedText(std::string_view command) {
    return "command `" + std::string(command) + "` is not allowed";
}

void CommandRouter::add(std::string name, CommandHandler handler) {
    // The page knows the commands from the same table; one missing there could never be called.
    if (!bridge::isCommand(name)) throw std::logic_error("a command is missing from host/bridge-table.json: " + name);
    if (!handlers_.emplace(std::move(name), std::move(handler)).second) {
        throw std::logic_error("a command is registered twice");
    }
}

void CommandRouter::addSync(std::string name, SyncHandler handler) {
    add(std::move(name), [handler = std::move(handler)](const Json& args, const Reply& reply) {
        CommandOutcome outcome;
        try {
            outcome = CommandOutcome::success(handler(args));
        } catch (const workspace::WorkspaceError& error) {
            outcome = CommandOutcome::failure(error);
        } catch (const std::exception& error) {
            // Refusals arrive as WorkspaceError; anything else must not unwind into GTK either.
            outcome = CommandOutcome::failure(error.what());
        }
        reply(std::move(outcome));
    });
}

void CommandRouter::dispatch(std::string_view name, const Json& args, Reply reply) const {
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) {
        reply(CommandOutcome::failure(notAllowedText(name), "not-allowed"));
        return;
    }
    found->second(args, std::move(reply));
}

}  // namespace folioloom::app
