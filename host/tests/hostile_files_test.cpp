// Files that a sync tool, another program, a script or a crash can leave in a
// workspace, and what each command does with them: never hang, never write
// outside, never take in more than a file of its kind holds, and always say
// which file with a code the page can decide by.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "temp_folder.hpp"
#include "workspace_commands.hpp"

namespace fs = std::filesystem;
namespace ws = folioloom::workspace;
using folioloom::testing::readBytes;
using folioloom::testing::TempFolder;
using folioloom::testing::writeBytes;
using ws::Json;

namespace {

// The environment lookup reports every variable as unset. The returned value is dereferenced at
// once, so these tests rely on an outcome coming back for each command they name.
ws::CommandOutcome run(const std::string& command, const Json& args) {
    const ws::EnvironmentLookup none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    return *ws::runWorkspaceCommand(command, args, none);
}

class HostileFiles : public ::testing::Test {
protected:
    TempFolder temp;
    // Members are initialised in declaration order, so temp already exists when world is computed.
    // Canonicalising it leaves root and out free of symlinked components, so the only links
    // present are the ones each test makes.
    fs::path world = fs::canonical(temp.path());
    fs::path root = world / "ws";
    fs::path out = world / "out";
    // out stands for everything outside the workspace, and the history folder gives the append
    // tests a nested log path.
    void SetUp() override {
        fs::create_directories(root / "Book" / ".clattern" / "history");
        fs::create_directories(out);
    }
    // Builds the root/rel arguments that the workspace commands take, adding contents only for the
    // commands that write.
    Json at(const std::string& rel, std::optional<std::string> contents = std::nullopt) const {
        Json args{{"root", root.string()}, {"rel", rel}};
        if (contents) args["contents"] = *contents;
        return args;
    }
};

// One expected refusal: the command, its relative path, optional contents, and the code the
// outcome must carry.
struct Refusal {
    const char* label;
    const char* command;
    std::string rel;
    std::optional<std::string> contents;
    const char* code;
};

}  // namespace

TEST_F(HostileFiles, WhatIsNotAPlainFileIsRefusedAtOnceWithItsPathAndCode) {
    // A FIFO's open or read can wait indefinitely for a writer. The lock file's name gets one too,
    // to show that a special name is not exempt.
    ASSERT_EQ(::mkfifo((root / "fifo.md").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root / ".folioloom-lock.json").c_str(), 0600), 0);
    fs::create_directories(root / "folder.md");
    // The link is made before its target exists; the write that follows gives out/x.md known
    // contents to check after the appends.
    fs::create_symlink(out / "x.md", root / "out-link.md");
    writeBytes(out / "x.md", "outside");
    const Refusal cases[] = {
        {"a FIFO read", "ws_read", "fifo.md", std::nullopt, "not-regular-file"},
        {"the lock as a FIFO", "ws_read", ".folioloom-lock.json", std::nullopt, "not-regular-file"},
        {"a FIFO appended to", "ws_append", "fifo.md", "line\n", "not-regular-file"},
        {"a folder read", "ws_read", "folder.md", std::nullopt, "not-regular-file"},
        {"a folder appended to", "ws_append", "folder.md", "line\n", "not-regular-file"},
        {"a link outside read", "ws_read", "out-link.md", std::nullopt, "escapes"},
        {"a link outside appended to", "ws_append", "out-link.md", "line\n", "escapes"},
        {"a missing file", "ws_read", "Book/missing.json", std::nullopt, "not-found"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        // Each refusal is read from the outcome's ok, code and path, and the path must echo the
        // rel exactly as it was given.
        const ws::CommandOutcome outcome = run(c.command, at(c.rel, c.contents));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, c.code) << outcome.error;
        EXPECT_EQ(outcome.path, c.rel);
    }
    // Neither append through out-link.md changed the file outside.
    EXPECT_EQ(readBytes(out / "x.md"), "outside");
    // a FIFO anywhere on the machine, chosen in the import dialog, is refused as well
    const ws::CommandOutcome external = run("ws_read_external", Json{{"src", (root / "fifo.md").string()}});
    EXPECT_EQ(external.code, "not-regular-file");
    EXPECT_EQ(external.path, (root / "fifo.md").string());
}

TEST_F(HostileFiles, AnAppendNeverWritesThroughAHardLinkToAFileOutside) {
    const fs::path log = root / "Book" / ".clattern" / "history" / "ops.jsonl";
    writeBytes(out / "victim.log", "theirs\n");
    // The hard link makes the log and out/victim.log the same inode. Afterwards the victim keeps
    // its old text, the log holds the old text plus the new line, and the log's link count is one,
    // so the append left the log as a separate file instead of writing into the shared one.
    fs::create_hard_link(out / "victim.log", log);
    const ws::CommandOutcome outcome = run("ws_append", at("Book/.clattern/history/ops.jsonl", "{\"at\":1}\n"));
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(readBytes(out / "victim.log"), "theirs\n");
    EXPECT_EQ(readBytes(log), "theirs\n{\"at\":1}\n");
    EXPECT_EQ(fs::hard_link_count(log), 1u);
}

TEST_F(HostileFiles, AnAppendAfterALineCutOffStartsOnALineOfItsOwn) {
    struct Case {
        const char* before;
        bool startLine;
        const char* after;
    };
    // startLine asks for the record to begin on a fresh line. A file cut off mid-line, here ending
    // in a lone non-ASCII byte, gets a newline first, while an empty file or one ending in a
    // newline gets none. Without startLine the record is glued straight on, as the last row shows.
    const Case cases[] = {
        {"{\"a\":1}\n{\"b\":\xd0", true, "{\"a\":1}\n{\"b\":\xd0\n{\"c\":3}\n"},
        {"{\"a\":1}\n", true, "{\"a\":1}\n{\"c\":3}\n"},
        {"", true, "{\"c\":3}\n"},
        {"{\"a\":1", false, "{\"a\":1{\"c\":3}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Each row rewrites log.jsonl, so no row depends on the one before it.
        writeBytes(root / "log.jsonl", c.before);
        Json args = at("log.jsonl", "{\"c\":3}\n");
        if (c.startLine) args["startLine"] = true;
        ASSERT_TRUE(run("ws_append", args).ok);
        EXPECT_EQ(readBytes(root / "log.jsonl"), c.after);
    }
}

TEST_F(HostileFiles, ReadsAndAppendsAreBoundedBeforeAnythingIsTakenIn) {
    // an 8 GB sparse file costs no disk, and must cost no memory either
    {
        const int fd = ::open((root / ".folioloom-lock.json").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // 8LL << 30 is 8 × 2^30 bytes, and the long long keeps the shift from overflowing int.
        // ftruncate extends the file without writing data blocks.
        ASSERT_EQ(::ftruncate(fd, 8LL << 30), 0);
        ::close(fd);
    }
    writeBytes(root / "big.md", std::string(5000, 'x'));
    struct Case {
        const char* label;
        const char* command;
        Json args;
    };
    Json limited = at("big.md");
    // maxBytes lets the caller bound a read; 4096 is below the 5000-byte file.
    limited["maxBytes"] = 4096;
    const Case cases[] = {
        {"a huge sparse lock", "ws_read", at(".folioloom-lock.json")},
        {"a file over the caller's bound", "ws_read", limited},
        {"an append larger than a log line", "ws_append", at("log.jsonl", std::string(2u << 20, 'y'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ws::CommandOutcome outcome = run(c.command, c.args);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, "too-large") << outcome.error;
    }
    // The refused append did not even create log.jsonl, so its size is checked before the file is
    // opened.
    EXPECT_FALSE(fs::exists(root / "log.jsonl"));
    // A bound of exactly 5000 bytes succeeds, so a file equal to maxBytes is within it.
    limited["maxBytes"] = 5000;
    EXPECT_TRUE(run("ws_read", limited).ok);
}

TEST_F(HostileFiles, TextThatIsNotUtf8IsRefusedWithItsCodeOrReadAsFarAsItIsText) {
    // Three bytes that are not valid UTF-8, then " ok". A strict read fails with invalid-utf8 and
    // names the path. With lossy set, each bad byte becomes one U+FFFD, encoded EF BF BD, and the
    // valid tail is kept.
    writeBytes(root / "cp1251.md", "\xcf\xf0\xe8 ok");
    const ws::CommandOutcome strict = run("ws_read", at("cp1251.md"));
    EXPECT_EQ(strict.code, "invalid-utf8");
    EXPECT_EQ(strict.path, "cp1251.md");
    Json lossy = at("cp1251.md");
    lossy["lossy"] = true;
    const ws::CommandOutcome read = run("ws_read", lossy);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.value, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD ok");
}

TEST_F(HostileFiles, PathsDeeperThanAnyBookAreRefusedNamedInsteadOfRunningOutOfDescriptors) {
    std::string deep;
    // 2000 "d/" segments plus "x" make a path of 2001 components.
    for (int i = 0; i < 2000; ++i) deep += "d/";
    for (const char* command : {"ws_mkdir", "ws_write", "ws_read", "ws_exists"}) {
        SCOPED_TRACE(command);
        // Only ws_write is given contents; the other three commands take none.
        const ws::CommandOutcome outcome = run(command, at(deep + "x", std::string(command) == "ws_write" ? std::optional<std::string>("x") : std::nullopt));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, "too-deep") << outcome.error;
        EXPECT_EQ(outcome.path, deep + "x");
    }
    // Not even the first level was created, so ws_mkdir checks depth before making any folder.
    EXPECT_FALSE(fs::exists(root / "d"));
}

TEST_F(HostileFiles, CreateTakesANameOnlyWhenItIsFree) {
    // ws_create returns true when it made the file and false when the name was taken, leaving the
    // first contents in place; a folder counts as taken.
    EXPECT_EQ(run("ws_create", at(".folioloom-lock.json", "first")).value, true);
    EXPECT_EQ(run("ws_create", at(".folioloom-lock.json", "second")).value, false);
    EXPECT_EQ(readBytes(root / ".folioloom-lock.json"), "first");
    fs::create_directories(root / "taken");
    EXPECT_EQ(run("ws_create", at("taken", "x")).value, false);
    // A dangling link to a place outside is refused as escapes rather than created through, so
    // out/new never appears.
    fs::create_symlink(out / "new", root / "dangling");
    EXPECT_EQ(run("ws_create", at("dangling", "x")).code, "escapes");
    EXPECT_FALSE(fs::exists(out / "new"));
    // nothing but the file itself is left behind
    std::size_t entries = 0;
    // Counts leftover .tmp files in the root; the bool from the comparison adds 0 or 1.
    for (const auto& entry : fs::directory_iterator(root)) entries += entry.path().extension() == ".tmp";
    EXPECT_EQ(entries, 0u);
}

TEST_F(HostileFiles, AWriteRemovesTheCopiesOfKilledWritersButNotOfLiveOnes) {
    const fs::path book = root / "Book";
    writeBytes(book / "book.json", "old");
    for (const char* random : {"abcdefgh", "01234567", "zz99zz99"}) writeBytes(book / (std::string("book.json.") + random + ".tmp"), "killed");
    writeBytes(book / "book.json.live0000.tmp", "being written");
    writeBytes(book / "other.json.abcdefgh.tmp", "another file's copy");
    writeBytes(book / "book.json.tmp", "an older host's copy");
    // An exclusive flock held on this copy until after the write marks it as still in use. Only
    // the unlocked copies of book.json are expected to go, while another file's copy and
    // book.json.tmp, which lacks the random part, stay.
    const int live = ::open((book / "book.json.live0000.tmp").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_TRUE(run("ws_write", at("Book/book.json", "new")).ok);
    ::close(live);
    std::map<std::string, std::string> left;
    for (const auto& entry : fs::directory_iterator(book)) {
        // Only regular files are collected, mapping each name to its contents for one comparison.
        if (entry.is_regular_file()) left[entry.path().filename().string()] = readBytes(entry.path());
    }
    EXPECT_EQ(left, (std::map<std::string, std::string>{
                        {"book.json", "new"},
                        {"book.json.live0000.tmp", "being written"},
                        {"book.json.tmp", "an older host's copy"},
                        {"other.json.abcdefgh.tmp", "another file's copy"},
                    }));
}
