#include "workspace_commands.hpp"

#include <sys/stat.h>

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

// Runs one step on a workspace path; a failure that does not name its path yet names this one.
template <typename Step>
auto onPath(std::string_view rel, Step step) -> decltype(step()) {
    try {
        return step();
    } catch (WorkspaceError& error) {
        error.setPathIfUnknown(rel);
        throw;
    }
}

Json wsRead(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::size_t limit = optionalSize(call.args, "maxBytes", call.command).value_or(kDefaultReadLimit);
    const bool lossy = optionalFlag(call.args, "lossy", call.command);
    return onPath(rel, [&]() -> Json {
        std::string bytes = readWorkspaceFile(root, rel, limit);
        if (isValidUtf8(bytes)) return bytes;
        // Text from outside (a mirror file saved in another encoding) is read as far as it is text.
        if (lossy) return toLossyUtf8(bytes);
        throw WorkspaceError("invalid-utf8", kInvalidUtf8);
    });
}

Json wsWrite(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    onPath(rel, [&] { writeWorkspaceFile(root, rel, contents); });
    return nullptr;
}

// Adds to a log. An append cut short leaves the file's earlier lines whole, and
// with `startLine` the next append starts on a line of its own.
Json wsAppend(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    const LineStart lineStart = optionalFlag(call.args, "startLine", call.command) ? LineStart::fresh : LineStart::anywhere;
    onPath(rel, [&] { appendWorkspaceFile(root, rel, contents, lineStart); });
    return nullptr;
}

Json wsCreate(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    return onPath(rel, [&] { return createWorkspaceFile(root, rel, contents); });
}

Json wsList(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    std::vector<std::pair<std::string, bool>> entries = onPath(rel, [&] { return listWorkspaceFolder(root, rel); });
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
    return onPath(rel, [&] { return workspaceEntryExists(root, rel); });
}

Json wsMkdir(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    onPath(rel, [&] { makeWorkspaceFolder(root, rel); });
    return nullptr;
}

Json wsRemove(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    onPath(rel, [&] { removeWorkspaceEntry(root, rel); });
    return nullptr;
}

Json wsRename(const Call& call) {
    const std::string root = call.arg("root");
    const std::string fromRel = call.arg("fromRel");
    const std::string toRel = call.arg("toRel");
    onPath(fromRel, [&] { renameWorkspaceEntry(root, fromRel, toRel); });
    return nullptr;
}

Json wsReadExternal(const Call& call) {
    const std::string src = call.arg("src");
    return onPath(src, [&] { return readUtf8File(pathFromText(src)); });
}

Json wsImportFile(const Call& call) {
    const std::string root = call.arg("root");
    const std::string destRel = call.arg("destRel");
    const std::string src = call.arg("src");
    // The path rule comes first, as for every command with a root.
    onPath(destRel, [&] { workspaceNames(destRel); });
    const std::string text = onPath(src, [&] { return readUtf8File(pathFromText(src)); });
    onPath(destRel, [&] { writeWorkspaceFile(root, destRel, text); });
    return nullptr;
}

Json ciWorkspaceRootCommand(const Call& call) {
    const std::optional<std::string> root = ciWorkspaceRoot(call.environment);
    if (!root) return nullptr;
    return *root;
}

using Handler = Json (*)(const Call&);

struct CommandEntry {
    bridge::CommandName name;
    Handler handler;
};

constexpr std::array<CommandEntry, 12> kCommands{{
    {"ws_read", wsRead},
    {"ws_write", wsWrite},
    {"ws_append", wsAppend},
    {"ws_create", wsCreate},
    {"ws_list", wsList},
    {"ws_exists", wsExists},
    {"ws_mkdir", wsMkdir},
    {"ws_remove", wsRemove},
    {"ws_rename", wsRename},
    {"ws_read_external", wsReadExternal},
    {"ws_import_file", wsImportFile},
    {"ci_workspace_root", ciWorkspaceRootCommand},
}};

// A path that went missing under a command is the workspace gone when its root
// went with it (deleted, moved away, its drive unplugged while the command ran):
// that, not "not found", is what the writer must hear.
bool rootIsGone(const Json& args) {
    if (!args.is_object()) return false;
    const auto root = args.find("root");
    if (root == args.end() || !root->is_string()) return false;
    struct stat info {};
    return ::stat(root->get<std::string>().c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

Handler findHandler(std::string_view command) {
    for (const auto& [name, handler] : kCommands) {
        if (name.text() == command) return handler;
    }
    return nullptr;
}

}  // namespace

bool isWorkspaceCommand(std::string_view command) { return findHandler(command) != nullptr; }

std::vector<std::string_view> workspaceCommandNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : kCommands) names.push_back(entry.name.text());
    return names;
}

std::optional<CommandOutcome> runWorkspaceCommand(std::string_view command, const Json& args,
                                                  const EnvironmentLookup& environment) {
    const Handler handler = findHandler(command);
    if (handler == nullptr) return std::nullopt;
    try {
        return CommandOutcome::success(handler(Call{command, args, environment}));
    } catch (const WorkspaceError& error) {
        const std::string_view code = error.code().text();
        if ((code == "not-found" || code == "not-a-folder") && rootIsGone(args)) {
            return CommandOutcome::failure(kWorkspaceMissing, "workspace-missing", error.path());
        }
        return CommandOutcome::failure(error);
    } catch (const std::bad_alloc&) {
        return CommandOutcome::failure(systemErrorText(ENOMEM), "out-of-memory");
    } catch (const std::exception& error) {
        // Nothing may unwind into the event loop's C frames; the caller gets the text.
        return CommandOutcome::failure(error.what());
    }
}

}  // namespace folioloom::workspace
