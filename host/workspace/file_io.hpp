#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "file_descriptor.hpp"

namespace folioloom::workspace {

// Plain POSIX file access with the workspace's error texts.

// The most any read takes in unless the caller names less: more than a book's
// largest file by far, far less than the machine's memory.
inline constexpr std::size_t kDefaultReadLimit = 256u << 20;

// Everything from the current position to the end, refused with "too-large"
// as soon as the file is (or grows) larger than `limit`, before it is read in.
// A folder is refused with the system's text for one.
std::string readAll(int fd, std::size_t limit = kDefaultReadLimit);

// Opens an existing entry for reading or writing without ever waiting: a FIFO
// without a writer, a device or a socket is refused with "not-regular-file"
// instead of hanging the program, and so is a folder.
FileDescriptor openRegularFile(int folder, const std::string& name, int flags);

// Refuses an open descriptor that is not a plain file, naming what it is.
void requireRegularFile(int fd);

// A file anywhere on the machine, by its path as given (links followed).
std::string readFileBytes(const std::filesystem::path& path, std::size_t limit = kDefaultReadLimit);

// The whole file as text; bytes that are not UTF-8 are refused, never cut.
std::string readUtf8File(const std::filesystem::path& path);

// Writes everything, retrying interrupted writes; a write that makes no
// progress fails with kIncompleteWrite.
void writeAll(int fd, std::string_view bytes);

// fsync, then close with its error checked.
void syncAndClose(FileDescriptor& file);

// Asks the disk to make the folder's entries (a new or renamed name) durable;
// a file system that cannot is no error.
void syncFolder(int folder) noexcept;

}  // namespace folioloom::workspace
