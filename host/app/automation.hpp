#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "automation_mode.hpp"

namespace folioloom::app {

// Makes a new web view (with the bridge) in a window of its own and returns it.
using AutomationViewFactory = std::function<WebKitWebView*()>;

// Whether a WebDriver session may drive this process: only in automation mode
// and only when the driver started us (it sets WEBKIT_INSPECTOR_SERVER).
bool automationRequested(const workspace::EnvironmentLookup& environment);

// Allows automation on the context and answers the driver's sessions.
// `factory` must outlive the context.
void enableAutomation(WebKitWebContext* context, const AutomationViewFactory& factory);

}  // namespace folioloom::app
