/*
 * Registers five synchronous commands that let the page read text, write text or bytes, test for
 * an entry and make a folder, each only inside a folder the host's file scope has granted. Every
 * handler reads its string arguments first, then maps the path through scoped() to a granted root
 * plus relative part, and only then calls the workspace file functions with that pair. A path
 * outside every grant raises a "not-allowed" error before any disk access. Writes and mkdir answer
 * null.
 */
#include <optional>
#include <string>

#include "base64.hpp"
#include "file_scope.hpp"
#include "service_args.hpp"
#include "services.hpp"
#include "utf8.hpp"
#include "workspace_error.hpp"
#include "workspace_files.hpp"

namespace folioloom::app {
namespace {

using permissions::ScopedPath;
using workspace::WorkspaceError;

// Resolved like a workspace path from the granted folder, so that a link on
// the way cannot take the call elsewhere.
ScopedPath scoped(const HostState& state, const std::string& path, std::string_view command) {
    // locate() gives nothing when the path lies in no granted folder. The error names both the
    // command and the path, so the page can tell which call was refused.
    std::optional<ScopedPath> granted = state.fileScope.locate(path);
    if (!granted) throw WorkspaceError("not-allowed", "command `" + std::string(command) + "` is not allowed for path " + path);
    return *std::move(granted);
}

}  // namespace

void registerFileAccessService(CommandRouter& router, HostState& state) {
    router.addSync("fs_read_text", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_read_text");
        const ScopedPath at = scoped(state, path, "fs_read_text");
        std::string text = workspace::readWorkspaceFile(at.root.string(), at.rel);
        // The whole file is loaded before the UTF-8 check, so a binary file fails as
        // "invalid-utf8" instead of returning bytes that are not text.
        if (!workspace::isValidUtf8(text)) throw WorkspaceError("invalid-utf8", workspace::kInvalidUtf8);
        return text;
    });
    router.addSync("fs_write_text", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_write_text");
        const std::string contents = requireString(args, "contents", "fs_write_text");
        const ScopedPath at = scoped(state, path, "fs_write_text");
        workspace::writeWorkspaceFile(at.root.string(), at.rel, contents);
        return nullptr;
    });
    router.addSync("fs_write_bytes", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_write_bytes");
        const std::string encoded = requireString(args, "base64", "fs_write_bytes");
        const ScopedPath at = scoped(state, path, "fs_write_bytes");
        // The scope is checked before decoding, so a refused path reports not-allowed even when
        // the base64 is bad. A decode failure leaves the file untouched.
        const std::optional<std::string> bytes = decodeBase64(encoded);
        if (!bytes) throw WorkspaceError("invalid-args", "invalid args `base64` for command `fs_write_bytes`: not valid base64");
        workspace::writeWorkspaceFile(at.root.string(), at.rel, *bytes);
        return nullptr;
    });
    router.addSync("fs_exists", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_exists");
        const ScopedPath at = scoped(state, path, "fs_exists");
        return workspace::workspaceEntryExists(at.root.string(), at.rel);
    });
    router.addSync("fs_mkdir", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_mkdir");
        const ScopedPath at = scoped(state, path, "fs_mkdir");
        workspace::makeWorkspaceFolder(at.root.string(), at.rel);
        return nullptr;
    });
}

}  // namespace folioloom::app
