#pragma once

#include <webkit2/webkit2.h>

#include "asset_table.hpp"

namespace folioloom::app {

// Serves the embedded table as folioloom://app/... . The scheme is registered
// secure (crypto.subtle, module scripts) and CORS-enabled (fetch of assets).
// `assets` must outlive the context.
void registerAssetScheme(WebKitWebContext* context, const assets::AssetTable& assets);

}  // namespace folioloom::app
