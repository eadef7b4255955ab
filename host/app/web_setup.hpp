#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

#include "app_context.hpp"
#include "glib_ptr.hpp"
#include "url_grant.hpp"

namespace folioloom::app {

// One web context for the process: the embedded scheme, and the document's
// local storage kept in the application data directory.
GObjectPtr<WebKitWebContext> createWebContext(const AppContext& context,
                                              const std::optional<std::filesystem::path>& dataDirectory);

// A web view on the shared context with `manager`, its own content manager.
WebKitWebView* createHostWebView(WebKitWebContext* context, WebKitUserContentManager* manager,
                                 const AppContext& appContext, const permissions::UrlGrant& grant,
                                 bool controlledByAutomation);

}  // namespace folioloom::app
