/*
 * Serves files embedded at build time: findAsset binary-searches the path-sorted entries,
 * resolveAssetRequest layers the request fallbacks on top of it, decompressAsset inflates one
 * entry's Brotli slice of the shared blob into a string of exactly its recorded size, and
 * contentTypeFor picks a type from the last extension.
 */
#include "asset_lookup.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "content_types.hpp"

namespace folioloom::assets {

const AssetEntry* findAsset(const AssetTable& table, std::string_view path) {
    // lower_bound relies on the entries being sorted by path; it returns the first entry not below
    // the path, which is the match only when the two are equal.
    const auto found = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                                        [](const AssetEntry& entry, std::string_view p) { return entry.path < p; });
    if (found == table.entries.end() || found->path != path) return nullptr;
    return &*found;
}

const AssetEntry* resolveAssetRequest(const AssetTable& table, std::string_view requestPath) {
    const std::string path(requestPath);
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
        if (const AssetEntry* entry = findAsset(table, candidate)) return entry;
    }
    return findAsset(table, "/index.html");
}

std::string decompressAsset(const AssetTable& table, const AssetEntry& entry) {
    std::string bytes(entry.size, '\0');
    std::size_t decodedSize = bytes.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        entry.compressedSize, table.blob + entry.offset, &decodedSize, reinterpret_cast<uint8_t*>(bytes.data()));
    // Anything but success, or a decoded length other than the recorded one, counts as damage; a
    // cut-short compressedSize ends up here.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != entry.size) {
        throw std::runtime_error("embedded asset " + std::string(entry.path) + " is damaged");
    }
    return bytes;
}

std::string_view contentTypeFor(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot counts only in the last segment: in "/assets.v2/LICENSE" it lies before the last
    // slash, so the file has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string extension(path.substr(dot + 1));
    // Lowercased so that "Regular.OTF" matches "otf".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kContentTypes) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace folioloom::assets
