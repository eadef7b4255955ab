#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "automation_mode.hpp"
#include "command_outcome.hpp"

namespace folioloom::workspace {

// Runs one of the workspace commands (ws_read ... ci_workspace_root) with
// its JSON argument object. nullopt when `command` is not one of them, so that
// the caller can try its other services.
std::optional<CommandOutcome> runWorkspaceCommand(std::string_view command, const Json& args,
                                                  const EnvironmentLookup& environment);

bool isWorkspaceCommand(std::string_view command);

// The command names, in the order they are documented.
std::vector<std::string_view> workspaceCommandNames();

}  // namespace folioloom::workspace
