#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_args.hpp"

namespace folioloom::app {

using workspace::Json;
using workspace::requireString;

// Optional keys: absent or null means "not given"; any other wrong type is refused.
std::optional<std::string> optionalString(const Json& args, std::string_view key, std::string_view command);
bool optionalBool(const Json& args, std::string_view key, std::string_view command);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};
// [{name, extensions: [...]}]
std::vector<FileFilter> optionalFilters(const Json& args, std::string_view command);

}  // namespace folioloom::app
