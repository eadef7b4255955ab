#include "workspace_error.hpp"

#include <cstring>

namespace folioloom::workspace {

std::string systemErrorText(int errorNumber) {
    return std::string(std::strerror(errorNumber)) + " (os error " + std::to_string(errorNumber) + ")";
}

std::string systemErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    return error.message();
}

SystemError::SystemError(int errorNumber) : WorkspaceError(systemErrorText(errorNumber)), code_(errorNumber) {}

void throwSystemError(int errorNumber) { throw SystemError(errorNumber); }

void throwSystemError(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        throw SystemError(error.value());
    }
    throw WorkspaceError(systemErrorText(error));
}

}  // namespace folioloom::workspace
