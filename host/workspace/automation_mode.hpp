#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace folioloom::workspace {

// Reads one environment variable; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

EnvironmentLookup processEnvironment();

// GITHUB_ACTIONS == "true" or FOLIOLOOM_CI == "1", exactly; a value that is
// not valid UTF-8 counts as unset.
bool isAutomationMode(const EnvironmentLookup& environment);

// FOLIOLOOM_CI_WORKSPACE in automation mode, unchanged; nullopt otherwise.
std::optional<std::string> ciWorkspaceRoot(const EnvironmentLookup& environment);

// FOLIOLOOM_CI_DIALOG_ANSWER in automation mode when it is a non-empty absolute path:
// the file whose text answers the file dialogs in place of a person (an empty text is
// a cancelled dialog). nullopt otherwise, and the real dialogs open.
std::optional<std::string> ciDialogAnswerFile(const EnvironmentLookup& environment);

// The computer's name as the window tells it: FOLIOLOOM_CI_COMPUTER in automation mode when
// it is not empty, so that two windows on one machine can play two computers sharing a
// synced folder; the system's host name otherwise.
std::string computerName(const EnvironmentLookup& environment, const std::string& hostName);

// How long a workspace command may take before it is answered with a timeout:
// 15 s, long enough for a sleeping disk to spin up; in automation mode
// FOLIOLOOM_CI_COMMAND_BOUND_MS (a whole number of milliseconds) shortens it.
std::chrono::milliseconds commandBound(const EnvironmentLookup& environment);

// A disk that stalls, for the tests of the window: in automation mode,
// FOLIOLOOM_CI_STALL names a file (an absolute path) that may hold
// "<text>:<ms>"; while it does, every workspace command whose path contains
// <text> waits that long before it runs. The file is read anew by each command,
// so a test can start and stop the stall while the window runs.
struct CommandStall {
    std::string pathPart;
    std::chrono::milliseconds delay;
};
std::optional<std::string> ciStallFile(const EnvironmentLookup& environment);
std::optional<CommandStall> readCommandStall(const std::string& file);

}  // namespace folioloom::workspace
