#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "command_router.hpp"
#include "page_scripts.hpp"

namespace folioloom::app {

inline constexpr const char* kBridgeChannel = "folioloomHost";

// Defines window.folioloomHost.invoke(command, args) in every document of
// `view` (whose own content manager `manager` is) and answers it through
// `router`, but only while the view shows the program's own document
// (isOwnDocument); then installs the services' page scripts. `router` must
// outlive the content manager.
void installPageBridge(WebKitUserContentManager* manager, WebKitWebView* view, const CommandRouter& router,
                       const PageScripts& scripts, const std::optional<std::string>& devOrigin);

}  // namespace folioloom::app
