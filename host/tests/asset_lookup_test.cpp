/*
 * Checks the embedded table built from the fixture web folder: each regular file appears under its
 * slash-rooted relative path and decompresses to its bytes, requests fall back as
 * resolveAssetRequest describes, a truncated entry throws, and content types follow the extension.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asset_lookup.hpp"
#include "temp_folder.hpp"

namespace folioloom::assets {
AssetTable fixtureAssets();
}

namespace assets = folioloom::assets;

namespace {

const std::filesystem::path kFixtureFolder = FOLIOLOOM_FIXTURE_WEB;

std::string servedPath(std::string_view request) {
    const assets::AssetEntry* entry = assets::resolveAssetRequest(assets::fixtureAssets(), request);
    return entry == nullptr ? "<none>" : std::string(entry->path);
}

}  // namespace

TEST(AssetTable, HoldsEveryFileOfTheFolderWithItsOriginalBytes) {
    const assets::AssetTable table = assets::fixtureAssets();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixtureFolder)) {
        // recursive_directory_iterator also yields folders; only regular files are counted and
        // looked up.
        if (!entry.is_regular_file()) continue;
        ++files;
        // generic_string gives forward slashes, so a file at assets/fonts/PTMono-Regular.ttf is
        // looked up as "/assets/fonts/PTMono-Regular.ttf".
        const std::string path = "/" + std::filesystem::relative(entry.path(), kFixtureFolder).generic_string();
        SCOPED_TRACE(path);
        const assets::AssetEntry* found = assets::findAsset(table, path);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(assets::decompressAsset(table, *found), folioloom::testing::readBytes(entry.path()));
    }
    // Since every file was found, equal counts also mean the table holds nothing beyond the
    // folder's files.
    EXPECT_EQ(table.entries.size(), files);
}

TEST(AssetTable, RequestsFallBackToHtmlThenIndexThenTheDocument) {
    struct Case {
        const char* request;
        const char* served;
    };
    const Case cases[] = {
        {"/assets/fonts/PTMono-Regular.ttf", "/assets/fonts/PTMono-Regular.ttf"},
        {"/index.html", "/index.html"},
        {"/about", "/about.html"},
        {"/guide", "/guide/index.html"},
        {"/", "/index.html"},
        {"/library/book/42", "/index.html"},
        {"/assets/missing.js", "/index.html"},
    };
    // The last two rows show that an unknown route and a missing asset both get the root document
    // rather than an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(servedPath(c.request), c.served);
    }
}

TEST(AssetTable, DamagedDataIsReportedNotServed) {
    const assets::AssetTable table = assets::fixtureAssets();
    const assets::AssetEntry* entry = assets::findAsset(table, "/index.html");
    ASSERT_NE(entry, nullptr);
    // Halving compressedSize cuts the Brotli stream short while size still expects the whole file.
    const assets::AssetEntry truncated{entry->path, entry->offset, entry->compressedSize / 2, entry->size};
    EXPECT_THROW(assets::decompressAsset(table, truncated), std::runtime_error);
}

TEST(ContentTypes, FollowTheExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/main.js", "text/javascript; charset=utf-8"},
        {"/assets/style.css", "text/css; charset=utf-8"},
        {"/assets/fonts/PTMono-Regular.ttf", "font/ttf"},
        {"/assets/fonts/CourierPrime-Regular.OTF", "font/otf"},
        {"/assets/sounds/bell.wav", "audio/wav"},
        {"/assets/lockup-horizontal-dark.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"},
        {"/site.webmanifest", "application/manifest+json"},
        {"/assets/fonts/OFL.txt", "text/plain; charset=utf-8"},
        {"/assets/sounds/README.md", "text/markdown; charset=utf-8"},
        {"/assets.v2/LICENSE", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The .OTF row checks case folding, and "/assets.v2/LICENSE" checks that a dot in a folder
        // name is not taken as an extension.
        EXPECT_EQ(assets::contentTypeFor(c.path), c.type);
    }
}
