#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "utf8.hpp"
#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing reports late write errors (NFS, full disks), so a write checks it.
    int release_and_close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

FileDescriptor openOrThrow(const fs::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwSystemError(errno);
    return FileDescriptor(fd);
}

}  // namespace

std::string readFileBytes(const fs::path& path) {
    FileDescriptor file = openOrThrow(path, O_RDONLY);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwSystemError(errno);
    if (S_ISDIR(info.st_mode)) throwSystemError(EISDIR);

    std::string bytes;
    bytes.reserve(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

std::string readUtf8File(const fs::path& path) {
    std::string bytes = readFileBytes(path);
    if (!isValidUtf8(bytes)) throw WorkspaceError(kInvalidUtf8);
    return bytes;
}

namespace {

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
    if (file.release_and_close() != 0 && errno != EINTR) throwSystemError(errno);
}

}  // namespace

void writeFileDurably(const fs::path& path, std::string_view bytes) {
    FileDescriptor file = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    writeAll(file.get(), bytes);
    syncAndClose(file);
}

void appendFileDurably(const fs::path& path, std::string_view bytes) {
    FileDescriptor file = openOrThrow(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
    writeAll(file.get(), bytes);
    syncAndClose(file);
}

void requestFlush(const fs::path& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    FileDescriptor file(fd);
    (void)::fsync(file.get());
}

void createDirectories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) throwSystemError(error);
}

}  // namespace folioloom::workspace
