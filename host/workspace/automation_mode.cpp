/*
 * Reads the settings for automated test runs from environment variables, through a lookup function
 * passed in so that tests can supply their own variables; processEnvironment gives the real one.
 * Every setting other than the two switches is honoured only while isAutomationMode holds, and
 * each call looks its variables up afresh. A value that is not valid UTF-8 counts as unset.
 * readCommandStall parses the first line of the stall file named by ciStallFile.
 */
#include "automation_mode.hpp"

#include <cstdlib>
#include <fstream>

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
        // Copies the text so the result does not depend on getenv's storage.
        return std::string(value);
    };
}

bool isAutomationMode(const EnvironmentLookup& environment) {
    // An unset variable is nullopt, which compares unequal to either text, so it gives false.
    return unicodeVariable(environment, "GITHUB_ACTIONS") == "true" ||
           unicodeVariable(environment, "FOLIOLOOM_CI") == "1";
}

std::optional<std::string> ciWorkspaceRoot(const EnvironmentLookup& environment) {
    if (!isAutomationMode(environment)) return std::nullopt;
    return unicodeVariable(environment, "FOLIOLOOM_CI_WORKSPACE");
}

std::string computerName(const EnvironmentLookup& environment, const std::string& hostName) {
    if (!isAutomationMode(environment)) return hostName;
    std::optional<std::string> name = unicodeVariable(environment, "FOLIOLOOM_CI_COMPUTER");
    // An empty value falls back to the host name just like an unset one.
    return name && !name->empty() ? *name : hostName;
}

std::optional<std::string> ciDialogAnswerFile(const EnvironmentLookup& environment) {
    if (!isAutomationMode(environment)) return std::nullopt;
    auto path = unicodeVariable(environment, "FOLIOLOOM_CI_DIALOG_ANSWER");
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

std::chrono::milliseconds commandBound(const EnvironmentLookup& environment) {
    constexpr std::chrono::milliseconds kBound{15'000};
    if (!isAutomationMode(environment)) return kBound;
    const auto text = unicodeVariable(environment, "FOLIOLOOM_CI_COMMAND_BOUND_MS");
    // At most nine digits keeps stol within a 32-bit long; a sign, a space or a decimal point
    // falls back to 15 s. "2500" gives 2.5 s, and "0" gives zero.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 9) return kBound;
    return std::chrono::milliseconds(std::stol(*text));
}

std::optional<std::string> ciStallFile(const EnvironmentLookup& environment) {
    if (!isAutomationMode(environment)) return std::nullopt;
    auto path = unicodeVariable(environment, "FOLIOLOOM_CI_STALL");
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

std::optional<CommandStall> readCommandStall(const std::string& file) {
    std::ifstream in(file);
    std::string text;
    // A missing or empty file gives nullopt; only the first line counts.
    if (!in || !std::getline(in, text)) return std::nullopt;
    // The last colon splits, so the path part may hold colons itself: "a:b:300" gives "a:b" and
    // 300 ms. A colon in first place would leave the path part empty and is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string ms = text.substr(colon + 1);
    if (ms.empty() || ms.find_first_not_of("0123456789") != std::string::npos || ms.size() > 9) return std::nullopt;
    return CommandStall{text.substr(0, colon), std::chrono::milliseconds(std::stol(ms))};
}

}  // namespace folioloom::workspace
