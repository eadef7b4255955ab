#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "file_descriptor.hpp"

namespace folioloom::workspace {

// Plain POSIX file access with the workspace's error texts.

// Everything from the current position to the end; a folder is refused with
// the system's text for one.
std::string readAll(int fd);

// A file anywhere on the machine, by its path as given (links followed).
std::string readFileBytes(const std::filesystem::path& path);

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
