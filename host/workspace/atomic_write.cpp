#include "atomic_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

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
    // Holds the lock while `file` is closed early to check the close for late errors.
    FileDescriptor lockHolder;
};

// The temporary file is locked for as long as its writer lives: the system lets
// go of the lock when the writer ends, however it ends, so a copy that can be
// locked is one whose writer was killed.
Temporary createTemporary(int folder, const std::string& target) {
    for (int attempt = 0;; ++attempt) {
        Temporary temporary;
        temporary.name = temporaryNameFor(target, randomText());
        const int fd = ::openat(folder, temporary.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.file = FileDescriptor(fd);
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            temporary.lockHolder = temporary.file.duplicate();
            return temporary;
        }
        if (errno == EINTR || (errno == EEXIST && attempt < 16)) continue;
        throwSystemError(errno);
    }
}

void verifyReadBack(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) != 0) throwSystemError(errno);
    if (readAll(fd) != bytes) throw WorkspaceError("round-trip", kTemporaryWriteDidNotRoundTrip);
}

// Whether `name` is a temporary copy that this code makes for `target`.
bool isTemporaryOf(std::string_view name, const std::string& target) {
    const std::string sample = temporaryNameFor(target, std::string(kRandomLength, 'x'));
    if (name.size() != sample.size() || !name.ends_with(kTemporarySuffix)) return false;
    const std::size_t stem = sample.size() - kRandomLength - kTemporarySuffix.size();
    if (name.substr(0, stem) != std::string_view(sample).substr(0, stem)) return false;
    for (const char c : name.substr(stem, kRandomLength)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the copies of `target` whose writers were killed before they renamed
// them (the target now holds newer text, so they are of no more use), leaving
// those that another live program is still writing.
void removeKilledCopies(int folder, const std::string& target) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> copies;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (isTemporaryOf(entry->d_name, target)) copies.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& copy : copies) {
        const int fd = ::openat(folder, copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        const FileDescriptor opened(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(folder, copy.c_str(), 0);
    }
}

bool linksCannotWorkHere(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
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
    removeKilledCopies(folder, name);
}

bool createExclusiveAt(int folder, const std::string& name, std::string_view bytes) {
    Temporary temporary = createTemporary(folder, name);
    bool created = false;
    try {
        writeAll(temporary.file.get(), bytes);
        if (::fsync(temporary.file.get()) != 0) throwSystemError(errno);
        verifyReadBack(temporary.file.get(), bytes);
        temporary.file.closeChecked();
        if (::linkat(folder, temporary.name.c_str(), folder, name.c_str(), 0) == 0) {
            created = true;
        } else if (errno == EEXIST) {
            created = false;
        } else if (linksCannotWorkHere(errno)) {
            // A disk without hard links (FAT, some network shares): the name is still taken
            // exclusively, though a crash while writing may leave the text cut short.
            const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) throwSystemError(errno);
            if (fd >= 0) {
                FileDescriptor file(fd);
                writeAll(file.get(), bytes);
                syncAndClose(file);
                created = true;
            }
        } else {
            throwSystemError(errno);
        }
    } catch (...) {
        ::unlinkat(folder, temporary.name.c_str(), 0);
        throw;
    }
    ::unlinkat(folder, temporary.name.c_str(), 0);
    if (created) syncFolder(folder);
    return created;
}

void overwriteInPlace(int folder, const std::string& name, std::string_view bytes) {
    FileDescriptor file = openRegularFile(folder, name, O_WRONLY | O_NOFOLLOW);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwSystemError(errno);
    if (info.st_nlink > 1) throw WorkspaceError("linked-file", "the file has another name (a hard link) and cannot be replaced in place");
    writeAll(file.get(), bytes);
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) throwSystemError(errno);
    syncAndClose(file);
}

}  // namespace folioloom::workspace
