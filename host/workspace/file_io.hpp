#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folioloom::workspace {

// Plain POSIX file access with the workspace's error texts; every descriptor
// is closed on every path out.
std::string readFileBytes(const std::filesystem::path& path);

// The whole file as text; bytes that are not UTF-8 are refused, never cut.
std::string readUtf8File(const std::filesystem::path& path);

// Creates or truncates, writes everything (retrying interrupted writes),
// flushes to the disk and closes.
void writeFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Adds bytes at the end of the file (created when missing) without
// following a link at its name, and flushes the file to the disk.
void appendFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Asks the disk to flush a file that is already written; failures are ignored.
void requestFlush(const std::filesystem::path& path) noexcept;

void createDirectories(const std::filesystem::path& path);

}  // namespace folioloom::workspace
