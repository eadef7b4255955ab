/*
 * Owns one POSIX descriptor and turns failed close, duplicate and open calls into SystemError.
 */
#include "file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "workspace_error.hpp"

namespace folioloom::workspace {

// Close errors are dropped, as the destructor and move assignment call this.
void FileDescriptor::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FileDescriptor::closeChecked() {
    // fd_ is cleared first, so after a throw the destructor closes nothing twice.
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0 && errno != EINTR) throwSystemError(errno);
}

FileDescriptor FileDescriptor::duplicate() const {
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throwSystemError(errno);
    return FileDescriptor(copy);
}

FileDescriptor openAt(int folder, const std::string& name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwSystemError(errno);
    return FileDescriptor(fd);
}

}  // namespace folioloom::workspace
