#include <string>

#include "services.hpp"
#include "workspace_commands.hpp"

namespace folioloom::app {

void registerWorkspaceCommands(CommandRouter& router) {
    for (const std::string_view name : workspace::workspaceCommandNames()) {
        router.add(std::string(name), [name](const Json& args, const Reply& reply) {
            // The environment is read on every call: ci_workspace_root follows it live.
            reply(*workspace::runWorkspaceCommand(name, args, workspace::processEnvironment()));
        });
    }
}

}  // namespace folioloom::app
