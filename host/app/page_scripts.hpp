#pragma once

#include <string>
#include <vector>

namespace folioloom::app {

// Scripts the services put into every document at its start, in the order of
// registration (after the bridge, which they call).
struct PageScripts {
    std::vector<std::string> sources;
    void add(std::string source) { sources.push_back(std::move(source)); }
};

}  // namespace folioloom::app
