#pragma once

#include <webkit2/webkit2.h>

#include "command_router.hpp"
#include "page_scripts.hpp"

namespace folioloom::app {

inline constexpr const char* kBridgeChannel = "folioloomHost";

// Defines window.folioloomHost.invoke(command, args) in every document and
// answers it through `router`; then installs the services' page scripts.
// `router` must outlive the content manager.
void installPageBridge(WebKitUserContentManager* manager, const CommandRouter& router, const PageScripts& scripts);

}  // namespace folioloom::app
