#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace folioloom::workspace {

// One open descriptor, closed on every path out.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    // Closing reports late write errors (NFS, full disks), so a write checks it.
    // Throws the system's text.
    void closeChecked();
    // Hands the descriptor to a new owner (fdopendir).
    int release() { return std::exchange(fd_, -1); }
    // Another descriptor for the same open file.
    FileDescriptor duplicate() const;

private:
    void reset() noexcept;
    int fd_ = -1;
};

// openat() retried on EINTR; throws the system's text. Always close-on-exec.
FileDescriptor openAt(int folder, const std::string& name, int flags, mode_t mode = 0);

}  // namespace folioloom::workspace
