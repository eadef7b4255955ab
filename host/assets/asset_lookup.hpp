#pragma once

#include <string>
#include <string_view>

#include "asset_table.hpp"

namespace folioloom::assets {

const AssetEntry* findAsset(const AssetTable& table, std::string_view path);

// The entry that answers a request path: the path itself, else path + ".html",
// else path + "/index.html", else "/index.html". nullptr only when the table
// has no index document either.
const AssetEntry* resolveAssetRequest(const AssetTable& table, std::string_view requestPath);

// The original bytes of an entry; throws std::runtime_error when the embedded
// data is damaged.
std::string decompressAsset(const AssetTable& table, const AssetEntry& entry);

// A content type suited to the file's extension.
std::string_view contentTypeFor(std::string_view path);

}  // namespace folioloom::assets
