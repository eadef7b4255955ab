#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace folioloom::workspace {

// The one failure form of the workspace commands: a text that reaches the
// page unchanged as the rejection of its promise.
class WorkspaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure the operating system reported, with its number kept so that a
// caller can tell "nothing there" from a real fault.
class SystemError : public WorkspaceError {
public:
    explicit SystemError(int errorNumber);
    int code() const { return code_; }

private:
    int code_;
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

// "No such file or directory (os error 2)": the operating system's message
// with its number, so that a writer's bug report names the real cause.
std::string systemErrorText(int errorNumber);
std::string systemErrorText(const std::error_code& error);

[[noreturn]] void throwSystemError(int errorNumber);
[[noreturn]] void throwSystemError(const std::error_code& error);

}  // namespace folioloom::workspace
