#include "workspace_commands.hpp"

#include <algorithm>
#include <cerrno>
#include <array>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "atomic_write.hpp"
#include "command_args.hpp"
#include "file_io.hpp"
#include "utf8.hpp"
#include "workspace_error.hpp"
#include "workspace_path.hpp"

namespace fs = std::filesystem;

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
    return readUtf8File(resolveWorkspacePath(root, rel));
}

Json wsWrite(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    atomicWrite(resolveWorkspacePath(root, rel), contents);
    return nullptr;
}

// Adds to a log; the reader ignores a torn last line, so no temporary file.
Json wsAppend(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const std::string contents = call.arg("contents");
    const fs::path target = resolveWorkspacePath(root, rel);
    if (target == resolveWorkspacePath(root, "")) throwSystemError(EINVAL);
    createDirectories(target.parent_path());
    appendFileDurably(target, contents);
    return nullptr;
}

Json wsList(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const fs::path folder = resolveWorkspacePath(root, rel);

    std::error_code error;
    if (!fs::is_directory(folder, error)) throw WorkspaceError(kNotADirectory);

    std::vector<std::pair<std::string, bool>> entries;
    fs::directory_iterator iterator(folder, error);
    if (error) throwSystemError(error);
    for (; iterator != fs::directory_iterator(); iterator.increment(error)) {
        if (error) throwSystemError(error);
        const fs::file_status status = iterator->symlink_status(error);
        if (error) throwSystemError(error);
        // A link reports false even when it points to a folder: the interface
        // must not descend into something that may lie outside the workspace.
        entries.emplace_back(toLossyUtf8(iterator->path().filename().native()), fs::is_directory(status));
    }
    if (error) throwSystemError(error);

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
    const fs::path path = resolveWorkspacePath(root, rel);
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        throwSystemError(error);
    }
    return exists;
}

Json wsMkdir(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    createDirectories(resolveWorkspacePath(root, rel));
    return nullptr;
}

Json wsRemove(const Call& call) {
    const std::string root = call.arg("root");
    const std::string rel = call.arg("rel");
    const fs::path path = resolveWorkspacePath(root, rel);
    // Deleting the writer's whole workspace is never what a caller means.
    if (path == resolveWorkspacePath(root, "")) throw WorkspaceError("cannot remove root");
    std::error_code statusError;
    const bool isFolder = fs::is_directory(fs::symlink_status(path, statusError));
    std::error_code error;
    if (isFolder) {
        fs::remove_all(path, error);
    } else if (!fs::remove(path, error) && !error) {
        // The filesystem library treats a missing file as nothing to do; the
        // caller is told, as the system would tell it.
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (error) throwSystemError(error);
    return nullptr;
}

Json wsRename(const Call& call) {
    const std::string root = call.arg("root");
    const std::string fromRel = call.arg("fromRel");
    const std::string toRel = call.arg("toRel");
    const fs::path from = resolveWorkspacePath(root, fromRel);
    const fs::path to = resolveWorkspacePath(root, toRel);
    createDirectories(to.parent_path());
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throwSystemError(error);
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
    const fs::path destination = resolveWorkspacePath(root, destRel);
    atomicWrite(destination, readUtf8File(pathFromText(src)));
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
