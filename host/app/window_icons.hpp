#pragma once

#include "asset_table.hpp"

namespace folioloom::assets {

// The desktop icon theme's files of the program (assets/icons/hicolor), packed at build time.
AssetTable windowIcons();

}  // namespace folioloom::assets
