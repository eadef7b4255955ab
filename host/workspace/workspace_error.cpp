/*
 * Turns operating-system error numbers and std::error_code values into WorkspaceError, with a code
 * from the shared table and the system's message plus its number.
 */
#include "workspace_error.hpp"

#include <cerrno>

namespace folioloom::workspace {

ErrorCode codeOfSystemError(int errorNumber) {
    switch (errorNumber) {
        case ENOENT: return "not-found";
        case EEXIST: return "exists";
        case ENOTDIR: return "not-a-folder";
        case EISDIR: return "not-regular-file";
        // An open with O_NOFOLLOW reports a link as ELOOP, which lands under "escapes".
        case ELOOP: return "escapes";
        case ENAMETOOLONG: return "name-too-long";
        case EINVAL: return "invalid-path";
        case ENOSPC:
        case EDQUOT: return "no-space";
        case EROFS: return "read-only";
        case EACCES:
        case EPERM: return "permission";
        case EBUSY:
        case ETXTBSY: return "busy";
        case EMFILE:
        case ENFILE: return "too-many-open-files";
        case ENOMEM: return "out-of-memory";
        case EFBIG: return "too-large";
        case ETIMEDOUT: return "timeout";
        case EIO: return "io";
        // Any number not listed, EAGAIN for one, gets the general "failed" code.
        default: return "failed";
    }
}

std::string systemErrorText(int errorNumber) {
    // strerror's buffer is shared between threads; the category's message is not
    return std::generic_category().message(errorNumber) + " (os error " + std::to_string(errorNumber) + ")";
}

std::string systemErrorText(const std::error_code& error) {
    // Only the generic and system categories hold errno values; any other category keeps its own
    // message, without a number.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    return error.message();
}

SystemError::SystemError(int errorNumber)
    : WorkspaceError(codeOfSystemError(errorNumber), systemErrorText(errorNumber)), number_(errorNumber) {}

void throwSystemError(int errorNumber) { throw SystemError(errorNumber); }

void throwSystemError(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        throw SystemError(error.value());
    }
    // Other categories have no errno to keep, so this is a plain WorkspaceError with code
    // "failed", not a SystemError.
    throw WorkspaceError(systemErrorText(error));
}

}  // namespace folioloom::workspace
