#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace folioloom::assets {

// One embedded file: its request path and where its Brotli bytes lie in the blob.
struct AssetEntry {
    std::string_view path;
    std::size_t offset;
    std::size_t compressedSize;
    std::size_t size;
};

// A read-only table made at build time by asset-pack; entries sorted by path.
struct AssetTable {
    std::span<const AssetEntry> entries;
    const unsigned char* blob;
};

}  // namespace folioloom::assets
