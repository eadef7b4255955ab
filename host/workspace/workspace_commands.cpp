#include "workspace_commands.hpp"

#include <algorithm>
#include <cerrno>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "command_args.hpp"
#include "file_io.hpp"
#include "utf8.hpp"
#include "workspace_error.hpp"
#include "workspace_files.hpp"
#include "workspace_path.hpp"

namespace folioloom::workspace {
namespace {

struct Call {
    std::string_view command;
    const Json& args;
    const EnvironmentLookup& environment;

    std::string arg(std::string_view key) const { return requireString(args, key, command); }
};

Json wsRead(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    std::string bytes = readWorkspaceFile(root, rel);
    if (!isValidUtf8(bytes)) throw WorkspaceError(kInvalidUtf8);
    return bytes;
}

Json wsWrite(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    writeWorkspaceFile(root, rel, contents);
    return nullptr;
}

// Adds to a log; the reader ignores a torn last line, so no temporary file.
Json wsAppend(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    appendWorkspaceFile(root, rel, contents);
    return nullptr;
}

Json wsList(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    std::vector<std::pair<std::string, bool>> entries = listWorkspaceFolder(root, rel);
    for (auto& entry : entries) entry.first = toLossyUtf8(entry.first);
    // std::string compares as unsigned bytes, which is the order of code points in UTF-8.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json listing = Json::array();
    for (auto& [name, isDir] : entries) {
        listing.push_back(Json{{"name", std::move(name)}, {"is_dir", isDir}});
    }
    return listing;
}

Json wsExists(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    return workspaceEntryExists(root, rel);
}

Json wsMkdir(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    makeWorkspaceFolder(root, rel);
    return nullptr;
}

Json wsRemove(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    removeWorkspaceEntry(root, rel);
    return nullptr;
}

Json wsRename(const Call& call) {
    const std::string root = call.arg("root");
    const std::string fromRel = call.arg("fromRel");
    const std::string toRel = call.arg("toRel");
    renameWorkspaceEntry(root, fromRel, toRel);
    return nullptr;
}

Json wsReadExternal(const Call& call) {
    const std::string src = call.arg("src");
    return readUtf8File(pathFromText(src));
}

Json wsImportFile(const Call& call) {
    const std::string root = call.arg("root");
    const std::string destRel = call.arg("destRel");
    const std::string src = call.arg("src");
    // The path rule comes first, as for every command with a root.
    workspaceNames(destRel);
    writeWorkspaceFile(root, destRel, readUtf8File(pathFromText(src)));
    return nullptr;
}

Json ciWorkspaceRootCommand(const Call& call) {
    const std::optional<std::string> root = ciWorkspaceRoot(call.environment);
    if (!root) return nullptr;
    return *root;
}

using Handler = Json (*)(const Call&);

constexpr std::array<std::pair<std::string_view, Handler>, 11> kCommands{{
    {"ws_read", wsRead},
    {"ws_write", wsWrite},
    {"ws_append", wsAppend},
    {"ws_list", wsList},
    {"ws_exists", wsExists},
    {"ws_mkdir", wsMkdir},
    {"ws_remove", wsRemove},
    {"ws_rename", wsRename},
    {"ws_read_external", wsReadExternal},
    {"ws_import_file", wsImportFile},
    {"ci_workspace_root", ciWorkspaceRootCommand},
}};

Handler findHandler(std::string_view command) {
    for (const auto& [name, handler] : kCommands) {
        if (name == command) return handler;
    }
    return nullptr;
}

}  // namespace

bool isWorkspaceCommand(std::string_view command) { return findHandler(command) != nullptr; }

std::vector<std::string_view> workspaceCommandNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : kCommands) names.push_back(entry.first);
    return names;
}

std::optional<CommandOutcome> runWorkspaceCommand(std::string_view command, const Json& args,
                                                  const EnvironmentLookup& environment) {
    const Handler handler = findHandler(command);
    if (handler == nullptr) return std::nullopt;
    try {
        return CommandOutcome::success(handler(Call{command, args, environment}));
    } catch (const WorkspaceError& error) {
        return CommandOutcome::failure(error.what());
    } catch (const std::bad_alloc&) {
        return CommandOutcome::failure(systemErrorText(ENOMEM));
    } catch (const std::exception& error) {
        // Nothing may unwind into the event loop's C frames; the caller gets the text.
        return CommandOutcome::failure(error.what());
    }
}

}  // namespace folioloom::workspace
