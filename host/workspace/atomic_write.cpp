#include "atomic_write.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "file_descriptor.hpp"
#include "file_io.hpp"
#include "workspace_error.hpp"

namespace folioloom::workspace {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLength = 8;

std::string randomText() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t count = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno);
        }
        got += static_cast<std::size_t>(count);
    }
    std::string text;
    for (const unsigned char byte : bytes) text += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return text;
}

// The byte where a UTF-8 character starts at or before `at`.
std::size_t characterStart(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

struct Temporary {
    FileDescriptor file;
    std::string name;
};

Temporary createTemporary(int folder, const std::string& target) {
    for (int attempt = 0;; ++attempt) {
        Temporary temporary;
        temporary.name = temporaryNameFor(target, randomText());
        const int fd = ::openat(folder, temporary.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.file = FileDescriptor(fd);
            return temporary;
        }
        if (errno == EINTR || (errno == EEXIST && attempt < 16)) continue;
        throwSystemError(errno);
    }
}

void verifyReadBack(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) throwSystemError(errno);
    if (readAll(fd) != bytes) throw WorkspaceError(kTemporaryWriteDidNotRoundTrip);
}

bool renameCannotWorkHere(int error) {
    return error == EXDEV || error == EBUSY || error == EPERM || error == ENOTSUP || error == ENOSYS;
}

}  // namespace

std::string temporaryNameFor(std::string_view target, std::string_view random) {
    const std::size_t suffix = 1 + random.size() + kTemporarySuffix.size();
    if (target.size() + suffix > NAME_MAX) target = target.substr(0, characterStart(target, NAME_MAX - suffix));
    std::string name(target);
    name += '.';
    name += random;
    name += kTemporarySuffix;
    return name;
}

void atomicWriteAt(int folder, const std::string& name, std::string_view bytes) {
    struct stat old {};
    const bool exists = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) throwSystemError(errno);
    if (exists && S_ISDIR(old.st_mode)) throwSystemError(EINVAL);

    Temporary temporary = createTemporary(folder, name);
    try {
        // A writer who made a file private keeps it private.
        if (exists && S_ISREG(old.st_mode)) (void)::fchmod(temporary.file.get(), old.st_mode & 07777);
        writeAll(temporary.file.get(), bytes);
        if (::fsync(temporary.file.get()) != 0) throwSystemError(errno);
        verifyReadBack(temporary.file.get(), bytes);
        temporary.file.closeChecked();
        if (::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0) {
            const int error = errno;
            if (!exists || !renameCannotWorkHere(error)) throwSystemError(error);
            overwriteInPlace(folder, name, bytes);
            ::unlinkat(folder, temporary.name.c_str(), 0);
        }
    } catch (...) {
        ::unlinkat(folder, temporary.name.c_str(), 0);
        throw;
    }
    syncFolder(folder);
}

void overwriteInPlace(int folder, const std::string& name, std::string_view bytes) {
    FileDescriptor file = openAt(folder, name, O_WRONLY | O_NOFOLLOW);
    writeAll(file.get(), bytes);
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) throwSystemError(errno);
    syncAndClose(file);
}

}  // namespace folioloom::workspace
