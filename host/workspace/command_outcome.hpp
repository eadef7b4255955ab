#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace folioloom::workspace {

using Json = nlohmann::ordered_json;

// What a command hands back: a JSON value, or one error text.
struct CommandOutcome {
    bool ok = true;
    Json value;
    std::string error;

    static CommandOutcome success(Json value) { return {true, std::move(value), {}}; }
    static CommandOutcome failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

}  // namespace folioloom::workspace
