#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "app_context.hpp"
#include "document_origin.hpp"
#include "url_grant.hpp"

namespace folioloom::app {

// Keeps the web view on its own document; a link to another address goes to
// the URL opener instead (which opens only what it grants). `context` and
// `grant` must outlive the view.
void guardNavigation(WebKitWebView* view, const AppContext& context, const permissions::UrlGrant& grant);

}  // namespace folioloom::app
