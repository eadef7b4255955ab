#include <glib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "base64.hpp"
#include "file_io.hpp"
#include "service_args.hpp"
#include "services.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {
namespace {

using workspace::WorkspaceError;

void checkScope(const HostState& state, const std::string& path, std::string_view command) {
    if (!state.fileScope.allows(path)) {
        throw WorkspaceError("command `" + std::string(command) + "` is not allowed for path " + path);
    }
}

// Temporary file, flush, rename: a crash never leaves half a settings file.
void replaceFile(const std::string& path, std::string_view bytes) {
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents_full(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                  static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                     G_FILE_SET_CONTENTS_DURABLE),
                                  0666, &error)) {
        throw WorkspaceError(error->message);
    }
}

}  // namespace

void registerFileAccessService(CommandRouter& router, HostState& state) {
    router.addSync("fs_read_text", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_read_text");
        checkScope(state, path, "fs_read_text");
        return workspace::readUtf8File(path);
    });
    router.addSync("fs_write_text", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_write_text");
        const std::string contents = requireString(args, "contents", "fs_write_text");
        checkScope(state, path, "fs_write_text");
        replaceFile(path, contents);
        return nullptr;
    });
    router.addSync("fs_write_bytes", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_write_bytes");
        const std::string encoded = requireString(args, "base64", "fs_write_bytes");
        checkScope(state, path, "fs_write_bytes");
        const std::optional<std::string> bytes = decodeBase64(encoded);
        if (!bytes) throw WorkspaceError("invalid args `base64` for command `fs_write_bytes`: not valid base64");
        replaceFile(path, *bytes);
        return nullptr;
    });
    router.addSync("fs_exists", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_exists");
        checkScope(state, path, "fs_exists");
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    router.addSync("fs_mkdir", [&state](const Json& args) -> Json {
        const std::string path = requireString(args, "path", "fs_mkdir");
        checkScope(state, path, "fs_mkdir");
        workspace::createDirectories(path);
        return nullptr;
    });
}

}  // namespace folioloom::app
