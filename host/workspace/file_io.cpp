#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utf8.hpp"
#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {

std::string readAll(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwSystemError(errno);
    if (S_ISDIR(info.st_mode)) throwSystemError(EISDIR);

    std::string bytes;
    bytes.reserve(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

std::string readFileBytes(const fs::path& path) {
    const FileDescriptor file = openAt(AT_FDCWD, path.string(), O_RDONLY);
    return readAll(file.get());
}

std::string readUtf8File(const fs::path& path) {
    std::string bytes = readFileBytes(path);
    if (!isValidUtf8(bytes)) throw WorkspaceError(kInvalidUtf8);
    return bytes;
}

void writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno);
        }
        if (count == 0) throw WorkspaceError(kIncompleteWrite);
        written += static_cast<std::size_t>(count);
    }
}

void syncAndClose(FileDescriptor& file) {
    if (::fsync(file.get()) != 0) throwSystemError(errno);
    file.closeChecked();
}

void syncFolder(int folder) noexcept {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const FileDescriptor opened(fd);
    (void)::fsync(opened.get());
}

}  // namespace folioloom::workspace
