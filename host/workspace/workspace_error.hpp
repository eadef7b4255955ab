#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "bridge_names.hpp"

namespace folioloom::workspace {

using bridge::ErrorCode;

// The one failure form of the workspace commands: words for the writer, a code
// from the shared table by which the page decides what to do, and the
// workspace path concerned (filled in by the command when the failing step did
// not know it).
class WorkspaceError : public std::runtime_error {
public:
    explicit WorkspaceError(const std::string& text) : WorkspaceError("failed", text) {}
    WorkspaceError(ErrorCode code, const std::string& text, std::string path = {})
        : std::runtime_error(text), code_(code), path_(std::move(path)) {}

    ErrorCode code() const { return code_; }
    const std::string& path() const { return path_; }
    void setPathIfUnknown(std::string_view path) {
        if (path_.empty()) path_ = path;
    }

private:
    ErrorCode code_;
    std::string path_;
};

// A failure the operating system reported, with its number kept so that a
// caller can tell "nothing there" from a real fault.
class SystemError : public WorkspaceError {
public:
    explicit SystemError(int errorNumber);
    int number() const { return number_; }

private:
    int number_;
};

inline constexpr const char* kPathEscapesWorkspace = "path escapes workspace";
inline constexpr const char* kInvalidPathComponent = "invalid path component";
inline constexpr const char* kNotADirectory = "not a directory";
inline constexpr const char* kTemporaryWriteDidNotRoundTrip = "temporary write did not round-trip";
inline constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";
inline constexpr const char* kIncompleteWrite = "failed to write whole buffer";
inline constexpr const char* kCannotRemoveRoot = "cannot remove root";
// The workspace folder is gone (deleted, moved, or its drive unplugged) after it was made.
inline constexpr const char* kWorkspaceMissing = "workspace folder not found";

// The code of the shared table for an error number of the system.
ErrorCode codeOfSystemError(int errorNumber);

// "No such file or directory (os error 2)": the operating system's message
// with its number, so that a writer's bug report names the real cause.
std::string systemErrorText(int errorNumber);
std::string systemErrorText(const std::error_code& error);

[[noreturn]] void throwSystemError(int errorNumber);
[[noreturn]] void throwSystemError(const std::error_code& error);

}  // namespace folioloom::workspace
