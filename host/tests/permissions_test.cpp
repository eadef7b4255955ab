#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "file_scope.hpp"
#include "workspace_error.hpp"
#include "workspace_files.hpp"
#include "temp_folder.hpp"
#include "url_grant.hpp"

namespace fs = std::filesystem;
using folioloom::permissions::FileScope;
using folioloom::permissions::ScopedPath;
using folioloom::testing::readBytes;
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

TEST(FileScope, AllowsTheDataDirectorySubtreeAndPickedPathsAsWritten) {
    TempFolder temp;
    const fs::path data = temp / "data" / "app.folioloom.desktop";
    const fs::path outside = temp / "outside";
    fs::create_directories(data);
    fs::create_directories(outside);
    writeBytes(outside / "picked.txt", "x");
    writeBytes(outside / "other.txt", "x");
    fs::create_symlink(outside / "picked.txt", temp / "alias.txt");
    fs::create_symlink(data / "workspace.json", temp / "into-data.json");
    fs::create_directory_symlink(temp / "data", temp / "data-alias");

    FileScope scope;
    scope.setDataDirectory(data);
    scope.addPickedPath(outside / "picked.txt");
    scope.addPickedPath(temp / "folder-picked");

    struct Case {
        std::string path;
        std::optional<ScopedPath> scoped;
    };
    const fs::path realData = fs::canonical(data);
    const Case cases[] = {
        {data.string(), ScopedPath{data, ""}},
        {(data / "workspace.json").string(), ScopedPath{data, "workspace.json"}},
        {(data / "not" / "yet" / "there.json").string(), ScopedPath{data, "not/yet/there.json"}},
        {data.string() + "/./workspace.json", ScopedPath{data, "workspace.json"}},
        {data.string() + "//webview/", ScopedPath{data, "webview"}},
        {(temp / "data-alias" / "app.folioloom.desktop" / "a.json").string(), std::nullopt},
        {(realData / "a.json").string(), ScopedPath{realData, "a.json"}},
        {(outside / "picked.txt").string(), ScopedPath{outside, "picked.txt"}},
        {(temp / "folder-picked").string(), ScopedPath{temp.path(), "folder-picked"}},
        // Links outside the granted places are not followed into them: writing
        // one would replace the link with a file where nothing is granted.
        {(temp / "alias.txt").string(), std::nullopt},
        {(temp / "into-data.json").string(), std::nullopt},
        {(temp / "folder-picked" / "child.txt").string(), std::nullopt},
        {(outside / "other.txt").string(), std::nullopt},
        {(data / ".." / "escape.json").string(), std::nullopt},
        {(data / "a" / ".." / "workspace.json").string(), std::nullopt},
        {data.string() + "-evil/x", std::nullopt},
        {"workspace.json", std::nullopt},
        {"", std::nullopt},
        {std::string("/tmp/a\0b", 8), std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<ScopedPath> scoped = scope.locate(c.path);
        ASSERT_EQ(scoped.has_value(), c.scoped.has_value());
        if (!scoped) continue;
        EXPECT_EQ(scoped->root, c.scoped->root);
        EXPECT_EQ(scoped->rel, c.scoped->rel);
    }
}

// What the file access service does with a granted path: the workspace walk
// from the granted folder, so a link inside it cannot carry a write out.
TEST(FileScope, GrantedPathsAreResolvedWithoutLeavingTheirFolder) {
    TempFolder temp;
    const fs::path data = temp / "data";
    const fs::path outside = temp / "outside";
    fs::create_directories(data);
    writeBytes(outside / "victim.json", "theirs");
    fs::create_directory_symlink(outside, data / "link-out");
    fs::create_symlink(outside / "victim.json", data / "settings.json");
    FileScope scope;
    scope.setDataDirectory(data);

    for (const char* name : {"link-out/victim.json", "link-out/new.json", "settings.json"}) {
        SCOPED_TRACE(name);
        const std::optional<ScopedPath> scoped = scope.locate((data / name).string());
        ASSERT_TRUE(scoped.has_value());
        try {
            folioloom::workspace::writeWorkspaceFile(scoped->root.string(), scoped->rel, "mine");
            ADD_FAILURE() << "written";
        } catch (const folioloom::workspace::WorkspaceError& error) {
            EXPECT_STREQ(error.what(), folioloom::workspace::kPathEscapesWorkspace);
        }
    }
    EXPECT_EQ(readBytes(outside / "victim.json"), "theirs");
    EXPECT_FALSE(fs::exists(outside / "new.json"));
    EXPECT_TRUE(fs::is_symlink(data / "settings.json"));
}

TEST(FileScope, AllowsNothingBeforeTheDataDirectoryIsKnown) {
    FileScope scope;
    EXPECT_FALSE(scope.allows("/"));
    EXPECT_FALSE(scope.allows("/tmp/x"));
}
