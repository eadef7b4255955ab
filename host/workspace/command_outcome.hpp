#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "workspace_error.hpp"

namespace folioloom::workspace {

using Json = nlohmann::ordered_json;

// What a command hands back: a JSON value, or an error with its words, its code
// from the shared table and the workspace path concerned (may be empty).
struct CommandOutcome {
    bool ok = true;
    Json value;
    std::string error;
    std::string code;
    std::string path;

    static CommandOutcome success(Json value) { return {true, std::move(value), {}, {}, {}}; }
    static CommandOutcome failure(std::string error, ErrorCode code = "failed", std::string path = {}) {
        return {false, nullptr, std::move(error), std::string(code.text()), std::move(path)};
    }
    static CommandOutcome failure(const WorkspaceError& error) {
        return failure(error.what(), error.code(), error.path());
    }

    // The error as the page receives it: {"code", "message", "path"}.
    Json errorRecord() const { return Json{{"code", code}, {"message", error}, {"path", path}}; }
};

}  // namespace folioloom::workspace
