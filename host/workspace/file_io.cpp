/*
 * Opens, reads and writes files through raw descriptors, refusing anything but plain files and
 * capping how much a read takes in. Readers go through openRegularFile and then readAll,
 * optionally checking UTF-8; writers go through writeAll and then syncAndClose, and syncFolder
 * makes a new name in the folder durable. Failures surface as WorkspaceError or SystemError.
 */
#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utf8.hpp"
#include "workspace_error.hpp"

namespace fs = std::filesystem;

namespace folioloom::workspace {

namespace {

[[noreturn]] void throwTooLarge(std::size_t limit) {
    throw WorkspaceError("too-large", "file is larger than " + std::to_string(limit) + " bytes, more than such a file ever holds");
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a link";
    return "not a plain file";
}

}  // namespace

void requireRegularFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwSystemError(errno);
    if (!S_ISREG(info.st_mode)) throw WorkspaceError("not-regular-file", std::string("not a plain file: it is ") + kindOf(info.st_mode));
}

FileDescriptor openRegularFile(int folder, const std::string& name, int flags) {
    // O_NONBLOCK lets opening a FIFO that has no writer return at once, so the type check below
    // can refuse it instead of the open blocking.
    FileDescriptor file = openAt(folder, name, flags | O_NONBLOCK);
    requireRegularFile(file.get());
    // Reads and writes of a plain file never wait anyway; the flag only kept the open from it.
    (void)::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::string readAll(int fd, std::size_t limit) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwSystemError(errno);
    // EISDIR maps to the "not-regular-file" code in the shared table.
    if (S_ISDIR(info.st_mode)) throwSystemError(EISDIR);
    // The size check refuses early: with limit 100, a 150-byte file is refused before any byte is
    // read; a reported size of 0 skips it, and the loop below still enforces the limit.
    if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) > limit) throwTooLarge(limit);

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
        // a file that grows while it is read is held to the same bound
        if (bytes.size() + static_cast<std::size_t>(count) > limit) throwTooLarge(limit);
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

std::string readFileBytes(const fs::path& path, std::size_t limit) {
    // AT_FDCWD resolves a relative path from the process's working directory.
    const FileDescriptor file = openRegularFile(AT_FDCWD, path.string(), O_RDONLY);
    return readAll(file.get(), limit);
}

std::string readUtf8File(const fs::path& path) {
    std::string bytes = readFileBytes(path);
    if (!isValidUtf8(bytes)) throw WorkspaceError("invalid-utf8", kInvalidUtf8);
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
        // A zero-byte write would otherwise loop forever.
        if (count == 0) throw WorkspaceError("incomplete-write", kIncompleteWrite);
        written += static_cast<std::size_t>(count);
    }
}

void syncAndClose(FileDescriptor& file) {
    // fsync comes before close so that write errors held back by the system are reported here.
    if (::fsync(file.get()) != 0) throwSystemError(errno);
    file.closeChecked();
}

void syncFolder(int folder) noexcept {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is no error, as with a failed fsync below.
    if (fd < 0) return;
    const FileDescriptor opened(fd);
    (void)::fsync(opened.get());
}

}  // namespace folioloom::workspace
