#include "automation_mode.hpp"

#include <cstdlib>

#include "utf8.hpp"

namespace folioloom::workspace {
namespace {

std::optional<std::string> unicodeVariable(const EnvironmentLookup& environment, const char* name) {
    std::optional<std::string> value = environment(name);
    if (value && !isValidUtf8(*value)) return std::nullopt;
    return value;
}

}  // namespace

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

bool isAutomationMode(const EnvironmentLookup& environment) {
    return unicodeVariable(environment, "GITHUB_ACTIONS") == "true" ||
           unicodeVariable(environment, "FOLIOLOOM_CI") == "1";
}

std::optional<std::string> ciWorkspaceRoot(const EnvironmentLookup& environment) {
    if (!isAutomationMode(environment)) return std::nullopt;
    return unicodeVariable(environment, "FOLIOLOOM_CI_WORKSPACE");
}

std::optional<std::string> ciDialogAnswerFile(const EnvironmentLookup& environment) {
    if (!isAutomationMode(environment)) return std::nullopt;
    auto path = unicodeVariable(environment, "FOLIOLOOM_CI_DIALOG_ANSWER");
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

}  // namespace folioloom::workspace
