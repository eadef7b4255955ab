#include "atomic_write.hpp"

#include <system_error>

#include "file_io.hpp"
#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {

fs::path temporaryPathFor(const fs::path& target) {
    fs::path name = target.filename();
    if (name.empty() || name == "." || name == "..") name = "file";
    fs::path temporary = target.parent_path() / name;
    temporary += ".tmp";
    return temporary;
}

void atomicWrite(const fs::path& target, std::string_view contents) {
    createDirectories(target.parent_path());

    const fs::path temporary = temporaryPathFor(target);
    writeFileDurably(temporary, contents);

    const std::string readBack = readUtf8File(temporary);
    if (readBack != contents) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw WorkspaceError(kTemporaryWriteDidNotRoundTrip);
    }

    std::error_code error;
    if (!fs::exists(target, error)) {
        fs::rename(temporary, target, error);
        if (error) throwSystemError(error);
    } else {
        // Copying keeps the target's identity (hard links, ownership, the inode
        // an editor may be watching); the verified temporary file stays until
        // the copy has succeeded.
        fs::copy_file(temporary, target, fs::copy_options::overwrite_existing, error);
        if (error) throwSystemError(error);
        fs::remove(temporary, error);
        if (error) throwSystemError(error);
    }

    requestFlush(target);
}

}  // namespace folioloom::workspace
