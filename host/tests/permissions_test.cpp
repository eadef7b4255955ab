#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_scope.hpp"
#include "temp_folder.hpp"
#include "url_grant.hpp"

namespace fs = std::filesystem;
using folioloom::permissions::FileScope;
using folioloom::permissions::UrlGrant;
using folioloom::testing::TempFolder;
using folioloom::testing::writeBytes;

TEST(UrlGrant, OpensOnlyTheWebsiteAndWhatLiesBelowIt) {
    const UrlGrant grant("https://folioloom.app/");
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://folioloom.app/", true},
        {"https://folioloom.app", true},
        {"https://folioloom.app/guide/typing?from=about#bell", true},
        {"https://FOLIOLOOM.app/", true},
        {"https://folioloom.app:443/", true},
        {"http://folioloom.app/", false},
        {"https://folioloom.app.evil.com/", false},
        {"https://evil.com/folioloom.app/", false},
        {"https://folioloom.app@evil.com/", false},
        {"https://sub.folioloom.app/", false},
        {"https://folioloom.app:8443/", false},
        {"mailto:writer@folioloom.app", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"folioloom.app/guide", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(grant.allows(c.url), c.allowed);
    }
}

TEST(UrlGrant, ARootWithAPathGrantsThatPathOnly) {
    const UrlGrant grant("https://example.org/docs/");
    EXPECT_TRUE(grant.allows("https://example.org/docs/"));
    EXPECT_TRUE(grant.allows("https://example.org/docs"));
    EXPECT_TRUE(grant.allows("https://example.org/docs/a/b"));
    EXPECT_FALSE(grant.allows("https://example.org/docsevil"));
    EXPECT_FALSE(grant.allows("https://example.org/"));
}

TEST(FileScope, AllowsTheDataDirectorySubtreeAndPickedPathsOnly) {
    TempFolder temp;
    const fs::path data = temp / "data" / "app.folioloom.desktop";
    const fs::path outside = temp / "outside";
    fs::create_directories(data);
    fs::create_directories(outside);
    writeBytes(outside / "picked.txt", "x");
    writeBytes(outside / "other.txt", "x");
    fs::create_directory_symlink(outside, data / "link-out");
    fs::create_symlink(outside / "picked.txt", temp / "alias.txt");

    FileScope scope;
    scope.setDataDirectory(data);
    scope.addPickedPath(outside / "picked.txt");
    scope.addPickedPath(temp / "folder-picked");

    struct Case {
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {data.string(), true},
        {(data / "workspace.json").string(), true},
        {(data / "not" / "yet" / "there.json").string(), true},
        {data.string() + "/./workspace.json", true},
        {(outside / "picked.txt").string(), true},
        {(temp / "alias.txt").string(), true},
        {(temp / "folder-picked").string(), true},
        {(temp / "folder-picked" / "child.txt").string(), false},
        {(outside / "other.txt").string(), false},
        {(data / ".." / "escape.json").string(), false},
        {(data / "a" / ".." / "workspace.json").string(), false},
        {data.string() + "-evil/x", false},
        {(data / "link-out" / "other.txt").string(), false},
        {(data / "link-out" / "new.txt").string(), false},
        {"workspace.json", false},
        {"", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scope.allows(c.path), c.allowed);
    }
}

TEST(FileScope, AllowsNothingBeforeTheDataDirectoryIsKnown) {
    FileScope scope;
    EXPECT_FALSE(scope.allows("/"));
    EXPECT_FALSE(scope.allows("/tmp/x"));
}
