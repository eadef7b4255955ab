/*
 * Drives the workspace command dispatcher end to end against real folders. Each test builds files,
 * links and permissions under a temporary root, calls runWorkspaceCommand by name with JSON
 * arguments, and checks both the returned value or exact error text and what is left on disk. Path
 * splitting, temporary-name building, root opening and in-place overwriting are also called
 * directly. The fixture makes a fresh root for every test, and the helpers pass an empty
 * environment unless a test supplies one, so automation variables of the real process never reach
 * the commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "atomic_write.hpp"
#include "automation_mode.hpp"
#include "file_descriptor.hpp"
#include "temp_folder.hpp"
#include "workspace_commands.hpp"
#include "workspace_error.hpp"
#include "workspace_path.hpp"

namespace fs = std::filesystem;
namespace ws = folioloom::workspace;
using folioloom::testing::readBytes;
using folioloom::testing::TempFolder;
using folioloom::testing::writeBytes;
using ws::Json;

namespace {

// The map is captured by value, so the lookup stays valid after the argument is gone; an absent
// name gives nullopt, not an empty string.
ws::EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// An empty outcome means the dispatcher did not recognise the command; throwing here keeps a
// misspelled command from passing as an ordinary error.
ws::CommandOutcome run(const std::string& command, const Json& args) {
    auto outcome = ws::runWorkspaceCommand(command, args, environmentOf({}));
    if (!outcome) throw std::runtime_error("not a workspace command: " + command);
    return *outcome;
}

// The failure is recorded without stopping the test, and the error text is shown; the value is
// still returned so later checks can run.
Json runOk(const std::string& command, const Json& args) {
    const ws::CommandOutcome outcome = run(command, args);
    EXPECT_TRUE(outcome.ok) << command << ": " << outcome.error;
    return outcome.value;
}

// Returns the error text for exact comparison; on unexpected success the dumped value shows what
// was produced instead.
std::string runError(const std::string& command, const Json& args) {
    const ws::CommandOutcome outcome = run(command, args);
    EXPECT_FALSE(outcome.ok) << command << " unexpectedly succeeded with " << outcome.value.dump();
    return outcome.error;
}

class WorkspaceCommands : public ::testing::Test {
protected:
    // temp is declared before root, so it is constructed first and its path exists when root is
    // computed.
    TempFolder temp;
    // canonical resolves any links in the system temporary path, so root and every link built from
    // it name the real location.
    fs::path root = fs::canonical(temp.path()) / "workspace";
    // root only names the workspace folder; it is made here, before each test body runs.
    void SetUp() override { fs::create_directories(root); }
    // Argument objects in the shape the commands read: root plus a relative path, and for writing
    // also the contents.
    Json at(const std::string& rel) const { return Json{{"root", root.string()}, {"rel", rel}}; }
    Json writing(const std::string& rel, const std::string& contents) const {
        return Json{{"root", root.string()}, {"rel", rel}, {"contents", contents}};
    }
};

const std::string kWindows1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";  // "Привет" in Windows-1251

}  // namespace

TEST(WorkspaceNames, RefusesEscapesAndForeignPrefixes) {
    struct Case {
        std::string rel;
        const char* error;
    };
    // Any .. name is refused even where it would end up inside, as in a/../b, and a backslash
    // counts as a separator; absolute, drive-prefixed, double-slash and NUL-containing paths fail
    // as invalid components instead. The explicit length 13 keeps the embedded NUL that a plain
    // literal would cut.
    const Case cases[] = {
        {"a/../b", ws::kPathEscapesWorkspace},
        {"../x", ws::kPathEscapesWorkspace},
        {"a/b/..", ws::kPathEscapesWorkspace},
        {"a\\..\\b", ws::kPathEscapesWorkspace},
        {"/x", ws::kInvalidPathComponent},
        {"\\x", ws::kInvalidPathComponent},
        {"C:x", ws::kInvalidPathComponent},
        {"c:", ws::kInvalidPathComponent},
        {"\\\\server\\share", ws::kInvalidPathComponent},
        {"//server/share", ws::kInvalidPathComponent},
        {std::string("notes.md\0.txt", 13), ws::kInvalidPathComponent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        // Each case must throw a WorkspaceError whose text equals the shared constant; returning
        // normally is itself a failure.
        try {
            ws::workspaceNames(c.rel);
            ADD_FAILURE() << "accepted";
        } catch (const ws::WorkspaceError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(WorkspaceNames, DropsEmptyNamesAndDots) {
    struct Case {
        const char* rel;
        std::vector<std::string> names;
    };
    // Empty names and single dots vanish, so an empty or all-dot path names the root itself; a
    // colon inside a later name and a name that merely starts with two dots are kept as they are.
    const Case cases[] = {
        {"", {}},
        {".", {}},
        {"././/", {}},
        {"./a//b/", {"a", "b"}},
        {"a\\b", {"a", "b"}},
        {"Рукопись/C:x", {"Рукопись", "C:x"}},
        {"a/..b", {"a", "..b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(ws::workspaceNames(c.rel), c.names);
    }
}

TEST(WorkspaceRoot, IsUsedThroughItsLinksAndReportsTheSystemErrorWhenItCannotBeCreated) {
    TempFolder temp;
    fs::create_directories(temp / "real");
    fs::create_directory_symlink(temp / "real", temp / "alias");
    // The root is given through a directory link and the relative path is untidy, yet the file
    // lands at real/a/b.md.
    runOk("ws_write", Json{{"root", (temp / "alias").string()}, {"rel", "./a//b.md"}, {"contents", "x"}});
    EXPECT_EQ(readBytes(temp / "real" / "a" / "b.md"), "x");

    writeBytes(temp / "file", "x");
    try {
        // A file stands where a parent folder is needed, so even creating the root fails, and the
        // error carries the operating system's message and number in the fixed form these tests
        // compare against.
        ws::openWorkspaceRoot((temp / "file" / "root").string(), ws::MissingRoot::create);
        ADD_FAILURE() << "opened";
    } catch (const ws::WorkspaceError& error) {
        EXPECT_STREQ(error.what(), "Not a directory (os error 20)");
    }
}

TEST(TemporaryName, IsFreshBesideTheTargetAndFitsAFileName) {
    // The temporary name is the target, the given token and tmp, joined by dots.
    EXPECT_EQ(ws::temporaryNameFor("project.json", "k3x9a0qz"), "project.json.k3x9a0qz.tmp");
    EXPECT_EQ(ws::temporaryNameFor("Глава.md", "k3x9a0qz"), "Глава.md.k3x9a0qz.tmp");
    std::string cyrillic;
    while (cyrillic.size() < 250) cyrillic += "ж";  // two bytes each
    const std::string temporary = ws::temporaryNameFor(cyrillic, "k3x9a0qz");
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_TRUE(temporary.ends_with(".k3x9a0qz.tmp"));
    // The target part is made only of two-byte letters, so an odd remaining length would mean a
    // letter was split; the parity check catches that, with at most 242 bytes left beside the
    // suffix.
    EXPECT_EQ(temporary.size() % 2, (std::string(".k3x9a0qz.tmp").size()) % 2) << "cut inside a character";
}

TEST_F(WorkspaceCommands, OnlyMakingTheWorkspaceCreatesAMissingRoot) {
    const fs::path nested = root / "deep" / "er";
    const Json atNested{{"root", nested.string()}, {"rel", "Книга/a.md"}};
    // A root gone from under the program is told, never quietly made again.
    for (const char* command : {"ws_exists", "ws_read", "ws_list"}) {
        EXPECT_EQ(runError(command, Json{{"root", nested.string()}, {"rel", ""}}), "workspace folder not found") << command;
    }
    EXPECT_EQ(runError("ws_write", Json{{"root", nested.string()}, {"rel", "a.md"}, {"contents", "x"}}), "workspace folder not found");
    // Even ws_mkdir refuses when the root is missing and rel names something inside it.
    EXPECT_EQ(runError("ws_mkdir", atNested), "workspace folder not found");
    // None of the refused calls left any folder behind.
    EXPECT_FALSE(fs::exists(root / "deep"));
    writeBytes(root / "file", "a file where the folder was");
    // A file in the root's place is reported as not found and is not replaced, even by ws_mkdir.
    EXPECT_EQ(runError("ws_mkdir", Json{{"root", (root / "file").string()}, {"rel", ""}}), "workspace folder not found");
    // Only ws_mkdir with an empty rel makes the missing root, parents included, and returns null.
    EXPECT_EQ(runOk("ws_mkdir", Json{{"root", nested.string()}, {"rel", ""}}), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(runOk("ws_exists", at("nothing")), Json(false));
}

TEST_F(WorkspaceCommands, WriteReadListRoundTrip) {
    // The write makes the missing folders Книга and Рукопись on the way.
    EXPECT_EQ(runOk("ws_write", writing("Книга/Рукопись/Глава 1.md", "Первая строка\n")), Json(nullptr));
    EXPECT_EQ(runOk("ws_read", at("Книга/Рукопись/Глава 1.md")), Json("Первая строка\n"));
    // A listing is an array of objects with name and is_dir, covering one level only.
    EXPECT_EQ(runOk("ws_list", at("Книга")).dump(), R"([{"name":"Рукопись","is_dir":true}])");
    EXPECT_EQ(runOk("ws_exists", at("Книга/Рукопись")), Json(true));
}

TEST_F(WorkspaceCommands, WriteLeavesNoTemporaryFileAndNeverWritesThroughALeftOne) {
    // A leftover of a crash is the document's to recover; the host neither
    // writes into it nor removes it.
    writeBytes(root / "library.json.tmp", "half a write from a crash");
    // Two writes in a row show that each replacement avoids the leftover name, which keeps its
    // bytes and is the only other entry listed.
    runOk("ws_write", writing("library.json", "{}"));
    runOk("ws_write", writing("library.json", "{\n  \"books\": []\n}"));
    EXPECT_EQ(readBytes(root / "library.json"), "{\n  \"books\": []\n}");
    EXPECT_EQ(readBytes(root / "library.json.tmp"), "half a write from a crash");
    EXPECT_EQ(runOk("ws_list", at("")).dump(),
              R"([{"name":"library.json","is_dir":false},{"name":"library.json.tmp","is_dir":false}])");
}

TEST_F(WorkspaceCommands, WriteReplacesTheFileWholeAndKeepsItsPermissions) {
    writeBytes(root / "notes.md", "old");
    fs::permissions(root / "notes.md", fs::perms::owner_read | fs::perms::owner_write);
    // A hard link to the same data lets the test tell a new file taking the name apart from the
    // old file being rewritten.
    fs::create_hard_link(root / "notes.md", root / "notes-link.md");
    runOk("ws_write", writing("notes.md", "new text"));
    EXPECT_EQ(readBytes(root / "notes.md"), "new text");
    // A new file took the name: another name of the old one keeps the old text.
    EXPECT_EQ(readBytes(root / "notes-link.md"), "old");
    // The new file carries the old file's permission bits rather than the process default.
    EXPECT_EQ(fs::status(root / "notes.md").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WorkspaceCommands, OverwritingInPlaceNeverEmptiesTheFileFirst) {
    writeBytes(root / "book.json", std::string(100, 'o'));
    // openWorkspaceRoot is called with its one-argument form here; the folder it returns is what
    // overwriteInPlace resolves the name against.
    const ws::WorkspaceRoot opened = ws::openWorkspaceRoot(root.string());
    // Shrinking from 100 bytes to 7 must leave no tail of the old text, and growing to 300 must
    // keep every new byte.
    ws::overwriteInPlace(opened.folder.get(), "book.json", "shorter");
    EXPECT_EQ(readBytes(root / "book.json"), "shorter");
    ws::overwriteInPlace(opened.folder.get(), "book.json", std::string(300, 'n'));
    EXPECT_EQ(readBytes(root / "book.json"), std::string(300, 'n'));
}

TEST_F(WorkspaceCommands, AppendAddsToTheEndAndCreatesWhatIsMissing) {
    struct Step {
        const char* rel;
        const char* contents;
        const char* fileAfter;
    };
    // Each step appends to the same log and records the whole file after it: the first step
    // creates Книга/.clattern, the empty append changes nothing, and the untidy path of the last
    // step names the same file.
    const Step steps[] = {
        {"Книга/.clattern/ops.jsonl", "{\"op\":1}\n", "{\"op\":1}\n"},
        {"Книга/.clattern/ops.jsonl", "{\"op\":2}\n", "{\"op\":1}\n{\"op\":2}\n"},
        {"Книга/.clattern/ops.jsonl", "", "{\"op\":1}\n{\"op\":2}\n"},
        {"./Книга//.clattern/ops.jsonl", "торн", "{\"op\":1}\n{\"op\":2}\nторн"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rel);
        EXPECT_EQ(runOk("ws_append", writing(step.rel, step.contents)), Json(nullptr));
        EXPECT_EQ(readBytes(root / "Книга" / ".clattern" / "ops.jsonl"), step.fileAfter);
    }
    // Appending left no temporary or other file beside the log.
    EXPECT_EQ(runOk("ws_list", at("Книга/.clattern")).dump(), R"([{"name":"ops.jsonl","is_dir":false}])");
}

TEST_F(WorkspaceCommands, AppendFollowsThePathRule) {
    TempFolder outside;
    writeBytes(outside / "log.jsonl", "theirs\n");
    fs::create_directories(root / "folder");
    fs::create_directory_symlink(outside.path(), root / "out");
    fs::create_symlink(outside / "log.jsonl", root / "log-link.jsonl");
    struct Case {
        const char* rel;
        std::string error;
    };
    // Links leading outside are refused like .. paths; a path naming the root itself fails with
    // the system's invalid-argument text, and a folder with the is-a-directory text.
    const Case cases[] = {
        {"../log.jsonl", ws::kPathEscapesWorkspace},
        {"/log.jsonl", ws::kInvalidPathComponent},
        {"out/log.jsonl", ws::kPathEscapesWorkspace},
        {"log-link.jsonl", ws::kPathEscapesWorkspace},
        {"", "Invalid argument (os error 22)"},
        {"./.", "Invalid argument (os error 22)"},
        {"folder", "Is a directory (os error 21)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(runError("ws_append", writing(c.rel, "mine\n")), c.error);
    }
    // The outside file was never written through either link.
    EXPECT_EQ(readBytes(outside / "log.jsonl"), "theirs\n");
    // Links are listed as files whatever they point to, and no refused append created an entry.
    EXPECT_EQ(runOk("ws_list", at("")).dump(),
              R"([{"name":"folder","is_dir":true},{"name":"log-link.jsonl","is_dir":false},{"name":"out","is_dir":false}])");
}

TEST_F(WorkspaceCommands, ListsByUtf8BytesAndReportsLinksAsFiles) {
    TempFolder outside;
    for (const char* name : {"alpha", "Рукопись", "Zeta", "_Архив"}) fs::create_directories(root / name);
    writeBytes(root / "b.txt", "");
    fs::create_directory_symlink(outside.path(), root / "link-out");
    fs::create_directory_symlink(root / "alpha", root / "link-in");
    // Order follows the raw UTF-8 bytes: uppercase Z, then underscore, then lowercase names, and
    // the Cyrillic name last because its bytes are all above the ASCII range; both links report
    // is_dir false although they point at folders.
    const Json expected = Json::parse(R"([
        {"name":"Zeta","is_dir":true},{"name":"_Архив","is_dir":true},{"name":"alpha","is_dir":true},
        {"name":"b.txt","is_dir":false},{"name":"link-in","is_dir":false},{"name":"link-out","is_dir":false},
        {"name":"Рукопись","is_dir":true}])");
    EXPECT_EQ(runOk("ws_list", at("")), expected);
}

TEST_F(WorkspaceCommands, ListingANameThatIsNoFolderIsRefused) {
    writeBytes(root / "file.md", "x");
    EXPECT_EQ(runError("ws_list", at("file.md")), ws::kNotADirectory);
    // A missing name gets the same not-a-directory error as a file, not a not-found error.
    EXPECT_EQ(runError("ws_list", at("missing")), ws::kNotADirectory);
}

TEST_F(WorkspaceCommands, LinksPointingOutsideTheWorkspaceAreRefused) {
    TempFolder outside;
    writeBytes(outside / "secret.txt", "not yours");
    fs::create_directories(root);
    fs::create_directory_symlink(outside.path(), root / "out");
    fs::create_symlink(outside / "secret.txt", root / "secret-link.txt");

    EXPECT_EQ(runError("ws_read", at("out/secret.txt")), ws::kPathEscapesWorkspace);
    EXPECT_EQ(runError("ws_read", at("secret-link.txt")), ws::kPathEscapesWorkspace);
    // Writing and making folders through the outside link are refused before anything is created
    // there, as the checks below confirm.
    EXPECT_EQ(runError("ws_write", writing("out/new.txt", "x")), ws::kPathEscapesWorkspace);
    EXPECT_EQ(runError("ws_mkdir", at("out/sub/folder")), ws::kPathEscapesWorkspace);
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "sub"));
    EXPECT_EQ(readBytes(outside / "secret.txt"), "not yours");
}

TEST_F(WorkspaceCommands, TheRootByAnySpellingIsNeverWrittenNorRemoved) {
    fs::create_directories(root / "a");
    // A neighbour file named after the root plus tmp; it must stay untouched, and no other file
    // may appear beside the root.
    writeBytes(temp / "workspace.tmp", "a neighbour's file");
    // a/up and self both resolve back to the root and absolute names it by full path, while the
    // top-level up leads to the folder holding the root, which is outside.
    fs::create_directory_symlink("..", root / "a" / "up");
    fs::create_directory_symlink(".", root / "self");
    fs::create_directory_symlink(root, root / "absolute");
    fs::create_directory_symlink("..", root / "up");
    writeBytes(temp / "source.txt", "imported");
    struct Case {
        const char* command;
        const char* rel;
        std::string error;
    };
    const std::string invalid = "Invalid argument (os error 22)";
    // Every spelling of the root used as a file to write, append or import into fails with the
    // system's invalid-argument text, while removing it has an error of its own.
    const Case cases[] = {
        {"ws_write", "", invalid},
        {"ws_write", ".", invalid},
        {"ws_write", "./.", invalid},
        {"ws_write", "a/up", invalid},
        {"ws_write", "self", invalid},
        {"ws_write", "absolute/", invalid},
        {"ws_append", "a/up", invalid},
        {"ws_import_file", "", invalid},
        {"ws_import_file", "self/.", invalid},
        {"ws_remove", "", ws::kCannotRemoveRoot},
        {"ws_remove", "./", ws::kCannotRemoveRoot},
        // Through a link that leads out and back in: out is out.
        {"ws_remove", "up/workspace", ws::kPathEscapesWorkspace},
        {"ws_write", "up/workspace/x.md", ws::kPathEscapesWorkspace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.rel);
        Json args = writing(c.rel, "X");
        // ws_import_file reads destRel and src instead of rel and contents, so its arguments are
        // rebuilt.
        if (std::string(c.command) == "ws_import_file") {
            args = Json{{"root", root.string()}, {"destRel", c.rel}, {"src", (temp / "source.txt").string()}};
        }
        EXPECT_EQ(runError(c.command, args), c.error);
    }
    EXPECT_EQ(readBytes(temp / "workspace.tmp"), "a neighbour's file");
    // Listing the folder that holds the root proves no temporary or other file was created beside
    // it.
    std::vector<std::string> neighbours;
    for (const auto& entry : fs::directory_iterator(temp.path())) neighbours.push_back(entry.path().filename());
    std::sort(neighbours.begin(), neighbours.end());
    EXPECT_EQ(neighbours, (std::vector<std::string>{"source.txt", "workspace", "workspace.tmp"}));
    // A link is removed itself, never the folder it names.
    runOk("ws_remove", at("self"));
    runOk("ws_remove", at("absolute/"));
    runOk("ws_remove", at("a/up"));
    // Removing a/up took only the link; the folder a and the root it pointed to are still there.
    EXPECT_TRUE(fs::is_directory(root / "a"));
    // Only a and the outside link up remain, since self and absolute were removed as links.
    EXPECT_EQ(runOk("ws_list", at("")).dump(), R"([{"name":"a","is_dir":true},{"name":"up","is_dir":false}])");
}

TEST_F(WorkspaceCommands, TemporaryFilesAreNeverOpenedThroughAnExistingName) {
    TempFolder outside;
    writeBytes(outside / "victim", "theirs");
    fs::create_directories(root);
    // A link sits at the plain target-plus-tmp name and points outside; the write must neither
    // follow it nor replace it.
    fs::create_symlink(outside / "victim", root / "book.json.tmp");
    runOk("ws_write", writing("book.json", "{\"title\":\"mine\"}"));
    EXPECT_EQ(readBytes(outside / "victim"), "theirs");
    // symlink_status does not follow links, so this shows book.json is a plain file and not a
    // link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "book.json")));
    EXPECT_EQ(readBytes(root / "book.json"), "{\"title\":\"mine\"}");
    EXPECT_TRUE(fs::is_symlink(root / "book.json.tmp"));
}

TEST_F(WorkspaceCommands, LinksThatStayInsideAreFollowed) {
    writeBytes(root / "book" / "Рукопись.md", "old");
    fs::create_directories(root / "a");
    // Relative links that stay inside are kept: alias and a/back lead to book, mirror.md links to
    // a workspace file by full path, and dangling.md names nothing.
    fs::create_directory_symlink("book", root / "alias");
    fs::create_directory_symlink("../book", root / "a" / "back");
    fs::create_symlink((root / "book" / "Рукопись.md").string(), root / "mirror.md");
    fs::create_symlink("missing.md", root / "dangling.md");
    runOk("ws_write", writing("alias/new.md", "through alias"));
    runOk("ws_write", writing("a/back/deeper/x.md", "through back"));
    // Writing and appending through a file link change the file it names and leave the link in
    // place.
    runOk("ws_write", writing("mirror.md", "new"));
    runOk("ws_append", writing("mirror.md", "+"));
    EXPECT_EQ(readBytes(root / "book" / "new.md"), "through alias");
    EXPECT_EQ(readBytes(root / "book" / "deeper" / "x.md"), "through back");
    EXPECT_EQ(readBytes(root / "book" / "Рукопись.md"), "new+");
    EXPECT_TRUE(fs::is_symlink(root / "mirror.md"));
    EXPECT_EQ(runOk("ws_read", at("a/back/Рукопись.md")), Json("new+"));
    // A link whose target is missing counts as not existing.
    EXPECT_EQ(runOk("ws_exists", at("dangling.md")), Json(false));
    // Listing through alias shows book's three entries: Рукопись.md, new.md and deeper.
    EXPECT_EQ(runOk("ws_list", at("alias")).size(), 3u);
    runOk("ws_rename", Json{{"root", root.string()}, {"fromRel", "alias/new.md"}, {"toRel", "a/back/renamed.md"}});
    EXPECT_EQ(readBytes(root / "book" / "renamed.md"), "through alias");
    // A link naming itself makes resolution fail with the system's too-many-links text.
    fs::create_symlink("loop", root / "loop");
    EXPECT_EQ(runError("ws_read", at("loop")), "Too many levels of symbolic links (os error 40)");
}

TEST_F(WorkspaceCommands, TextInAnotherEncodingIsRefusedWhole) {
    TempFolder outside;
    writeBytes(root / "cp1251.txt", kWindows1251);
    writeBytes(outside / "cp1251.txt", kWindows1251);
    // Text that is not valid UTF-8 fails the whole read rather than being converted lossily, and
    // the same holds for outside files and for imports.
    EXPECT_EQ(runError("ws_read", at("cp1251.txt")), ws::kInvalidUtf8);
    EXPECT_EQ(runError("ws_read_external", Json{{"src", (outside / "cp1251.txt").string()}}), ws::kInvalidUtf8);
    EXPECT_EQ(runError("ws_import_file", Json{{"root", root.string()},
                                              {"destRel", "imported.txt"},
                                              {"src", (outside / "cp1251.txt").string()}}),
              ws::kInvalidUtf8);
    // A refused import leaves no file behind.
    EXPECT_FALSE(fs::exists(root / "imported.txt"));
}

TEST_F(WorkspaceCommands, ImportCopiesTextIntoTheWorkspace) {
    TempFolder outside;
    writeBytes(outside / "draft.txt", "Черновик");
    // Import reads an outside file and writes it under destRel, making the in folder on the way.
    runOk("ws_import_file",
          Json{{"root", root.string()}, {"destRel", "in/draft.md"}, {"src", (outside / "draft.txt").string()}});
    EXPECT_EQ(readBytes(root / "in" / "draft.md"), "Черновик");
    EXPECT_EQ(runOk("ws_read_external", Json{{"src", (outside / "draft.txt").string()}}), Json("Черновик"));
}

TEST_F(WorkspaceCommands, RemoveTakesWholeSubtreesAndReportsMissingFiles) {
    writeBytes(root / "book" / ".clattern" / "sheets" / "a.json", "{}");
    writeBytes(root / "book" / "Рукопись.md", "text");
    writeBytes(root / "keep.md", "keep");
    runOk("ws_remove", at("book"));
    EXPECT_FALSE(fs::exists(root / "book"));
    runOk("ws_remove", at("keep.md"));
    EXPECT_FALSE(fs::exists(root / "keep.md"));
    // Removing a missing name reports the system's not-found error instead of succeeding quietly.
    EXPECT_EQ(runError("ws_remove", at("missing.md")), "No such file or directory (os error 2)");
    // A root spelled ./ is still the root, and it survives the attempt.
    EXPECT_EQ(runError("ws_remove", at("./")), "cannot remove root");
    EXPECT_TRUE(fs::is_directory(root));
}

TEST_F(WorkspaceCommands, RenameReplacesTheDestinationAndCreatesItsParents) {
    writeBytes(root / "a.md", "new");
    writeBytes(root / "b.md", "old");
    // Rename replaces an existing destination, and the source name is gone afterwards.
    runOk("ws_rename", Json{{"root", root.string()}, {"fromRel", "a.md"}, {"toRel", "b.md"}});
    EXPECT_FALSE(fs::exists(root / "a.md"));
    EXPECT_EQ(readBytes(root / "b.md"), "new");
    // Missing parents of the destination are created.
    runOk("ws_rename", Json{{"root", root.string()}, {"fromRel", "b.md"}, {"toRel", "Корзина/2024/b.md"}});
    EXPECT_EQ(readBytes(root / "Корзина" / "2024" / "b.md"), "new");
    EXPECT_EQ(runError("ws_rename", Json{{"root", root.string()}, {"fromRel", "gone.md"}, {"toRel", "x.md"}}),
              "No such file or directory (os error 2)");
}

TEST_F(WorkspaceCommands, MkdirCreatesParentsAndAcceptsAnExistingFolder) {
    runOk("ws_mkdir", at("a/b/c"));
    // A second ws_mkdir on an existing folder succeeds as well.
    runOk("ws_mkdir", at("a/b/c"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    writeBytes(root / "file", "x");
    // A file in the way fails with the system's not-a-directory text.
    EXPECT_EQ(runError("ws_mkdir", at("file")), "Not a directory (os error 20)");
}

TEST_F(WorkspaceCommands, ReadOfAFolderIsRefusedAsNotAPlainFile) {
    fs::create_directories(root / "folder");
    // A folder gets a message of the command's own, while a missing file gets the system's.
    EXPECT_EQ(runError("ws_read", at("folder")), "not a plain file: it is a folder");
    EXPECT_EQ(runError("ws_read", at("missing.md")), "No such file or directory (os error 2)");
}

TEST(WorkspaceArguments, TheFirstMissingOrNonStringKeyIsNamed) {
    struct Case {
        const char* command;
        const char* args;
        const char* key;
    };
    // Keys are checked in the order each command needs them, so the first missing or non-string
    // one is named; null, numbers, arrays and a null argument object all count as not a string,
    // and unknown keys such as rel for ws_rename are ignored.
    const Case cases[] = {
        {"ws_read", R"({})", "root"},
        {"ws_read", R"({"rel": "a"})", "root"},
        {"ws_read", R"({"root": 1, "rel": "a"})", "root"},
        {"ws_write", R"({"root": "/tmp/x"})", "rel"},
        {"ws_write", R"({"root": "/tmp/x", "rel": "a"})", "contents"},
        {"ws_write", R"({"root": "/tmp/x", "rel": "a", "contents": null})", "contents"},
        {"ws_append", R"({"root": "/tmp/x", "contents": "a"})", "rel"},
        {"ws_append", R"({"root": "/tmp/x", "rel": "a", "contents": 5})", "contents"},
        {"ws_list", R"(null)", "root"},
        {"ws_exists", R"({"root": "/tmp/x", "rel": ["a"]})", "rel"},
        {"ws_mkdir", R"({"root": "/tmp/x"})", "rel"},
        {"ws_remove", R"({"root": "/tmp/x"})", "rel"},
        {"ws_rename", R"({"root": "/tmp/x", "rel": "a", "toRel": "b"})", "fromRel"},
        {"ws_rename", R"({"root": "/tmp/x", "fromRel": "a"})", "toRel"},
        {"ws_read_external", R"({"path": "/etc/hostname"})", "src"},
        {"ws_import_file", R"({"root": "/tmp/x", "src": "/a"})", "destRel"},
        {"ws_import_file", R"({"root": "/tmp/x", "destRel": "a"})", "src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        EXPECT_EQ(runError(c.command, Json::parse(c.args)),
                  std::string("invalid args `") + c.key + "` for command `" + c.command + "`: missing or not a string");
    }
}

TEST(WorkspaceArguments, OtherCommandsAreLeftToTheCaller) {
    // An unknown command yields an empty optional, so the caller can try its own handlers.
    EXPECT_FALSE(ws::runWorkspaceCommand("fs_read_text", Json::object(), environmentOf({})).has_value());
}

TEST(CiDialogAnswerFile, IsReadOnlyInAutomationModeAndOnlyAsAnAbsolutePath) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    // Automation is on only when FOLIOLOOM_CI is 1 or GITHUB_ACTIONS is true; the answer path must
    // then be non-empty, absolute and valid UTF-8, and spaces are kept.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"FOLIOLOOM_CI_DIALOG_ANSWER", "/tmp/answer"}}, std::nullopt},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", "/tmp/answer"}}, "/tmp/answer"},
        {{{"GITHUB_ACTIONS", "true"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", "/tmp/an swer"}}, "/tmp/an swer"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", ""}}, std::nullopt},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", "answer"}}, std::nullopt},
        {{{"FOLIOLOOM_CI", "0"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", "/tmp/answer"}}, std::nullopt},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_DIALOG_ANSWER", "/tmp/\xff"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Some values are not valid UTF-8, so the trace dumps with replacement so that dumping
        // does not fail on them.
        SCOPED_TRACE(Json(c.environment).dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_EQ(ws::ciDialogAnswerFile(environmentOf(c.environment)), c.expected);
    }
}

TEST(ComputerName, IsTheHostNameUnlessAutomationNamesAnother) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    // The host name given as the second argument wins unless automation is on and
    // FOLIOLOOM_CI_COMPUTER is a non-empty, valid UTF-8 name.
    const Case cases[] = {
        {{}, "vm"},
        {{{"FOLIOLOOM_CI_COMPUTER", "laptop"}}, "vm"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_COMPUTER", "laptop"}}, "laptop"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_COMPUTER", ""}}, "vm"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_COMPUTER", "lap\xfftop"}}, "vm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Json(c.environment).dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_EQ(ws::computerName(environmentOf(c.environment), "vm"), c.expected);
    }
}

TEST(CiWorkspaceRoot, FollowsTheAutomationVariablesExactly) {
    struct Case {
        std::map<std::string, std::string> environment;
        Json expected;
    };
    // Unlike the other lookups, an empty FOLIOLOOM_CI_WORKSPACE comes back as an empty string; the
    // switch values must match exactly, so yes and TRUE do not count, either switch alone is
    // enough even with the other set to false, and invalid UTF-8 in either variable gives null.
    const Case cases[] = {
        {{}, nullptr},
        {{{"FOLIOLOOM_CI_WORKSPACE", "/w"}}, nullptr},
        {{{"GITHUB_ACTIONS", "true"}}, nullptr},
        {{{"GITHUB_ACTIONS", "true"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, "/w"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_WORKSPACE", "/tmp/ci folder"}}, "/tmp/ci folder"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_WORKSPACE", ""}}, ""},
        {{{"FOLIOLOOM_CI", "yes"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, nullptr},
        {{{"FOLIOLOOM_CI", "0"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, nullptr},
        {{{"GITHUB_ACTIONS", "TRUE"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, nullptr},
        {{{"GITHUB_ACTIONS", "false"}, {"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, "/w"},
        {{{"FOLIOLOOM_CI", "1"}, {"FOLIOLOOM_CI_WORKSPACE", "/w\xff"}}, nullptr},
        {{{"FOLIOLOOM_CI", "1\xff"}, {"FOLIOLOOM_CI_WORKSPACE", "/w"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Json(c.environment).dump(-1, ' ', false, Json::error_handler_t::replace));
        // The command succeeds in every case; no root is the JSON null value, not an error.
        const auto outcome = ws::runWorkspaceCommand("ci_workspace_root", Json::object(), environmentOf(c.environment));
        ASSERT_TRUE(outcome && outcome->ok);
        EXPECT_EQ(outcome->value, c.expected);
    }
}
