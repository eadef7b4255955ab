#pragma once

#include <algorithm>
#include <string_view>

#include "bridge_table.hpp"

namespace folioloom::bridge {

constexpr bool isCommand(std::string_view name) {
    return std::find(k_commands.begin(), k_commands.end(), name) != k_commands.end();
}

constexpr bool isErrorCode(std::string_view code) {
    return std::find(k_errorCodes.begin(), k_errorCodes.end(), code) != k_errorCodes.end();
}

// An error code of the shared table, checked while compiling: a code the page
// does not know is a build error, not a message it cannot tell apart.
class ErrorCode {
public:
    consteval ErrorCode(const char* code) : code_(code) {
        if (!isErrorCode(code_)) throw "error code missing from host/bridge-table.json";
    }
    constexpr std::string_view text() const { return code_; }
    friend constexpr bool operator==(ErrorCode a, ErrorCode b) { return a.code_ == b.code_; }

private:
    std::string_view code_;
};

// A command name of the shared table, checked while compiling.
class CommandName {
public:
    consteval CommandName(const char* name) : name_(name) {
        if (!isCommand(name_)) throw "command missing from host/bridge-table.json";
    }
    constexpr std::string_view text() const { return name_; }

private:
    std::string_view name_;
};

}  // namespace folioloom::bridge
