#pragma once

#include "asset_table.hpp"

namespace folioloom::assets {

// The built interface, packed at build time from FOLIOLOOM_WEB_ROOT.
AssetTable embeddedAssets();

}  // namespace folioloom::assets

namespace folioloom::app {
using assets::embeddedAssets;
}
