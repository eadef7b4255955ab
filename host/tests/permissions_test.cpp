/*
 * Checks two permission gates. UrlGrant decides whether an address lies under a granted root and
 * returns it in a fixed form; FileScope maps a path to a granted root plus a relative path, or
 * refuses it. The UrlGrant tables cover spellings that parsers read differently, and a seeded
 * random test glues confusing pieces together to check that every granted result begins with the
 * root. The FileScope tests show that links are not followed into granted places, that a granted
 * path given to writeWorkspaceFile still cannot reach outside, and that nothing is allowed before
 * setDataDirectory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <vector>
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
    // Same scheme, the host in any case and the default port 443 pass. Another scheme or port, a
    // subdomain, a host that only starts or ends with the root's text, userinfo and non-web
    // schemes fail. The later rows add backslashes, percent-encoded separators, control
    // characters, a leading space and a trailing dot, all refused.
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
        // Parsers disagree on these; WHATWG URL reads the host as evil.com.
        {"https://evil.com\\@folioloom.app/", false},
        {"https://evil.com\\.folioloom.app/", false},
        {"https://folioloom.app\\@evil.com/", false},
        {"https://user@folioloom.app/", false},
        {"https://:@folioloom.app/", false},
        {"https://folioloom.app%40evil.com/", false},
        {"https://evil.com%5C@folioloom.app/", false},
        {"https://folioloom.app\t.evil.com/", false},
        {"https://folio\nloom.app/", false},
        {" https://folioloom.app/", false},
        {"https://folioloom.app/guide\\..\\x", false},
        {"https://folioloom.app./", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(grant.allows(c.url), c.allowed);
    }
}

TEST(UrlGrant, PassesOnTheAddressItChecked) {
    const UrlGrant grant("https://folioloom.app/");
    struct Case {
        const char* url;
        const char* passed;
    };
    // The fixed form lowercases scheme and host, drops the default port and adds a slash for an
    // empty path. Path, query and fragment pass as written, so escapes such as %2F stay encoded.
    const Case cases[] = {
        {"https://folioloom.app", "https://folioloom.app/"},
        {"HTTPS://FolioLoom.APP:443/guide?x=1#bell", "https://folioloom.app/guide?x=1#bell"},
        {"https://folioloom.app/%E2%84%96/a%2Fb", "https://folioloom.app/%E2%84%96/a%2Fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(grant.granted(c.url), std::optional<std::string>(c.passed));
    }
}

// Addresses glued from the pieces that confuse parsers: whatever is granted
// must start with the root itself, so any parser reads the same host.
TEST(UrlGrant, EveryGrantedAddressStartsWithTheRoot) {
    const UrlGrant grant("https://folioloom.app/");
    const std::vector<std::string> pieces = {"https://", "http://", "//",  "evil.com", "folioloom.app", "\\", "@",
                                             ":443",     ":",       "/",   "%2F",      "%40",           "%5C", "#",
                                             "?",        ".",       "%00", "\t",       "[::1]",         "a"};
    // A fixed seed makes all 20000 rounds identical on every run, so a failure repeats.
    std::mt19937 random(20251215);
    int granted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string url = round % 2 ? "https://" : "";
        // Each candidate joins one to six pieces drawn with replacement.
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) url += pieces[random() % pieces.size()];
        const std::optional<std::string> passed = grant.granted(url);
        if (!passed) continue;
        ++granted;
        // rfind from position 0 can match only at the start, so a result of 0 means the granted
        // address is prefixed by the root.
        EXPECT_EQ(passed->rfind("https://folioloom.app/", 0), 0u) << url << " -> " << *passed;
    }
    // Ensures the loop did not pass merely because the grant refused everything.
    EXPECT_GT(granted, 0);
}

TEST(UrlGrant, ARootWithAPathGrantsThatPathOnly) {
    // With a path in the root, matching is by whole segments: /docs with or without its slash and
    // anything below pass, but /docsevil and the bare host fail.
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
    // The data directory grants its whole subtree, including paths not yet created; each picked
    // path grants only itself, even a folder that does not exist.
    scope.setDataDirectory(data);
    scope.addPickedPath(outside / "picked.txt");
    scope.addPickedPath(temp / "folder-picked");

    struct Case {
        std::string path;
        std::optional<ScopedPath> scoped;
    };
    // realData resolves any links in the temporary folder's own path; locate accepts that spelling
    // too and reports it as the root.
    const fs::path realData = fs::canonical(data);
    // locate collapses "." and repeated slashes but refuses any ".." component, even one that
    // lands back inside. A path through data-alias, a sibling whose name only extends the data
    // path, a relative or empty path, and a path with an embedded NUL are all refused.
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
        // ASSERT stops the row when presence differs, so the dereferences below never meet an
        // empty optional.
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
    // One link inside the data folder leads to a directory outside, the other to a file outside.
    // locate accepts all three names, so the refusal has to come from writeWorkspaceFile walking
    // down from the root.
    fs::create_symlink(outside / "victim.json", data / "settings.json");
    FileScope scope;
    scope.setDataDirectory(data);

    for (const char* name : {"link-out/victim.json", "link-out/new.json", "settings.json"}) {
        SCOPED_TRACE(name);
        const std::optional<ScopedPath> scoped = scope.locate((data / name).string());
        ASSERT_TRUE(scoped.has_value());
        try {
            // Any return from the write fails the test; the catch expects exactly the
            // kPathEscapesWorkspace message, compared by content.
            folioloom::workspace::writeWorkspaceFile(scoped->root.string(), scoped->rel, "mine");
            ADD_FAILURE() << "written";
        } catch (const folioloom::workspace::WorkspaceError& error) {
            EXPECT_STREQ(error.what(), folioloom::workspace::kPathEscapesWorkspace);
        }
    }
    EXPECT_EQ(readBytes(outside / "victim.json"), "theirs");
    EXPECT_FALSE(fs::exists(outside / "new.json"));
    // The link is still a link, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(data / "settings.json"));
}

TEST(FileScope, AllowsNothingBeforeTheDataDirectoryIsKnown) {
    FileScope scope;
    // A fresh scope without a data directory allows no path, not even the filesystem root.
    EXPECT_FALSE(scope.allows("/"));
    EXPECT_FALSE(scope.allows("/tmp/x"));
}
