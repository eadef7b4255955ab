#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "automation_mode.hpp"
#include "command_router.hpp"
#include "window_registry.hpp"

namespace folioloom::app {

// Makes a new web view (with the bridge) in a window of its own and returns it.
using AutomationViewFactory = std::function<WebKitWebView*()>;

// Whether a WebDriver session may drive this process: only in automation mode
// and only when the driver started us (it sets WEBKIT_INSPECTOR_SERVER).
bool automationRequested(const workspace::EnvironmentLookup& environment);

// Allows automation on the context and answers the driver's sessions.
// `factory` must outlive the context.
void enableAutomation(WebKitWebContext* context, const AutomationViewFactory& factory);

// Commands a driven test needs and a writer never does, registered only when
// automationRequested(): automation_close_window asks the front window to
// close as its close button would (the delete event, with the document's say).
void registerAutomationHooks(CommandRouter& router, const WindowRegistry& windows);

}  // namespace folioloom::app
