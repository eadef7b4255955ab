#pragma once

#include <filesystem>
#include <optional>

#include "file_scope.hpp"

namespace folioloom::app {

// What the services learn during start-up and share for the rest of the run.
struct HostState {
    std::optional<std::filesystem::path> dataDirectory;
    permissions::FileScope fileScope;
};

}  // namespace folioloom::app
