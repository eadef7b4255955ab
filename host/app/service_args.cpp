/*
 * Reads optional members of a command's args. A missing key, a null value and an args that is not
 * an object all count as not given. A given value of the wrong type throws a WorkspaceError coded
 * invalid-args that names the key and the command.
 */
#include "service_args.hpp"

#include "workspace_error.hpp"

namespace folioloom::app {
namespace {

const Json* member(const Json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto found = args.find(std::string(key));
    // Null counts as absent, so {title: null} reads as no title at all.
    if (found == args.end() || found->is_null()) return nullptr;
    return &*found;
}

[[noreturn]] void refuse(std::string_view key, std::string_view command, std::string_view expected) {
    // Example: optionalBool on {directory: 1} for dialog_open throws "invalid args `directory` for
    // command `dialog_open`: not a boolean".
    throw workspace::WorkspaceError("invalid-args", "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                                    "`: " + std::string(expected));
}

}  // namespace

std::optional<std::string> optionalString(const Json& args, std::string_view key, std::string_view command) {
    const Json* value = member(args, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) refuse(key, command, "not a string");
    return value->get<std::string>();
}

bool optionalBool(const Json& args, std::string_view key, std::string_view command) {
    const Json* value = member(args, key);
    if (value == nullptr) return false;
    if (!value->is_boolean()) refuse(key, command, "not a boolean");
    return value->get<bool>();
}

std::vector<FileFilter> optionalFilters(const Json& args, std::string_view command) {
    const Json* value = member(args, "filters");
    if (value == nullptr) return {};
    constexpr std::string_view kShape = "expected [{name: string, extensions: string[]}]";
    if (!value->is_array()) refuse("filters", command, kShape);
    std::vector<FileFilter> filters;
    // All or nothing: one malformed item or extension throws, and no filters are returned.
    for (const Json& item : *value) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
            !item["extensions"].is_array()) {
            refuse("filters", command, kShape);
        }
        // The name is checked above; the extensions array may be empty, giving a filter with no
        // patterns.
        FileFilter filter{item["name"].get<std::string>(), {}};
        for (const Json& extension : item["extensions"]) {
            if (!extension.is_string()) refuse("filters", command, kShape);
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace folioloom::app
