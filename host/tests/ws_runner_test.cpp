/*
 * Runs the built ws-runner program as a child process through popen and checks its exact output
 * bytes and exit status. The program has two modes: with a command name as its argument it reads
 * one JSON object of arguments from standard input and prints one JSON answer line; with --serve
 * it reads one request per line and prints one answer per line. A refused request is still an
 * answer with "ok":false and exit status zero, while a malformed command line exits non-zero. Each
 * test makes its own TempFolder, and runRunner rewrites stdin.txt in it on every call, so calls
 * within a test run one after another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_args.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using folioloom::testing::TempFolder;
using folioloom::workspace::Json;

namespace {

// `status` is the child's exit code, or -1 when it did not exit normally (for example, killed by a
// signal).
struct RunResult {
    std::string out;
    int status;
};

// Runs the real ws-runner with `input` on its standard input.
RunResult runRunner(const std::string& arguments, const std::string& input, const TempFolder& temp) {
    const fs::path inputFile = temp / "stdin.txt";
    std::ofstream(inputFile, std::ios::binary) << input;
    // Input goes through a redirected file because popen gives a pipe in one direction only;
    // stderr is dropped so `out` holds the answers alone.
    const std::string command = std::string(WS_RUNNER_PATH) + " " + arguments + " < '" + inputFile.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string out;
    char buffer[4096];
    // Reads to end of file before pclose, so the whole answer is captured and pclose then only
    // waits for the exit.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(WsRunner, AnswersOneLinePerCommandAndExitsZero) {
    TempFolder temp;
    const std::string root = (temp / "ws").string();
    fs::create_directories(root);
    // Non-ASCII (UTF-8) folder and file names and contents must pass through the JSON unchanged.
    const Json write{{"root", root}, {"rel", "Рукопись/1.md"}, {"contents", "текст\n"}};
    const RunResult written = runRunner("ws_write", write.dump(), temp);
    EXPECT_EQ(written.out, "{\"ok\":true,\"value\":null}\n");
    EXPECT_EQ(written.status, 0);

    const Json append{{"root", root}, {"rel", "ops.jsonl"}, {"contents", "{}\n"}};
    EXPECT_EQ(runRunner("ws_append", append.dump(), temp).out, "{\"ok\":true,\"value\":null}\n");
    // A second append adds to the file rather than replacing it, so the read below returns two
    // "{}\n" lines, escaped inside the JSON string.
    EXPECT_EQ(runRunner("ws_append", append.dump(), temp).out, "{\"ok\":true,\"value\":null}\n");
    EXPECT_EQ(runRunner("ws_read", Json{{"root", root}, {"rel", "ops.jsonl"}}.dump(), temp).out,
              "{\"ok\":true,\"value\":\"{}\\n{}\\n\"}\n");

    // A relative path that climbs above the root is refused with the code "escapes", and the
    // answer echoes the path as given.
    const RunResult refused = runRunner("ws_read", Json{{"root", root}, {"rel", "../x"}}.dump(), temp);
    EXPECT_EQ(refused.out, "{\"ok\":false,\"error\":\"path escapes workspace\",\"code\":\"escapes\",\"path\":\"../x\"}\n");
    // Exit status zero: a refusal is a normal answer, not a usage error.
    EXPECT_EQ(refused.status, 0);
}

TEST(WsRunner, ServesRequestsLineByLineUntilTheEnd) {
    TempFolder temp;
    const std::string root = (temp / "ws").string();
    fs::create_directories(root);
    std::string requests;
    requests += Json{{"command", "ws_write"}, {"args", {{"root", root}, {"rel", "a.md"}, {"contents", "A"}}}}.dump() + "\n";
    requests += Json{{"command", "ws_read"}, {"args", {{"root", root}, {"rel", "a.md"}}}}.dump() + "\n";
    // The blank line gets no answer at all (six lines in, five answers out), while "not json"
    // below gets an invalid-args answer and serving goes on.
    requests += "\n";
    requests += "not json\n";
    // An empty `rel` lists the workspace root itself.
    requests += Json{{"command", "ws_list"}, {"args", {{"root", root}, {"rel", ""}}}}.dump() + "\n";
    // The last request lacks its newline and is still served; a command outside the runner's table
    // is answered with "not-allowed" and is not run.
    requests += Json{{"command", "fs_read_text"}, {"args", {{"path", "/etc/hostname"}}}}.dump();  // no final newline

    const RunResult served = runRunner("--serve", requests, temp);
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.out,
              "{\"ok\":true,\"value\":null}\n"
              "{\"ok\":true,\"value\":\"A\"}\n"
              "{\"ok\":false,\"error\":\"invalid request: expected a JSON object with `command` and `args`\",\"code\":\"invalid-args\",\"path\":\"\"}\n"
              "{\"ok\":true,\"value\":[{\"name\":\"a.md\",\"is_dir\":false}]}\n"
              "{\"ok\":false,\"error\":\"unknown command `fs_read_text`\",\"code\":\"not-allowed\",\"path\":\"\"}\n");
}

TEST(WsRunner, UsageErrorsExitNonZero) {
    TempFolder temp;
    // No command at all, and a command followed by an extra argument, are both usage errors.
    EXPECT_NE(runRunner("", "", temp).status, 0);
    EXPECT_NE(runRunner("ws_read extra", "", temp).status, 0);
}

// The attacks that once worked, as a command line would send them.
TEST(WsRunner, RefusesWhatOnceWroteOrRemovedOutsideTheWorkspace) {
    TempFolder temp;
    // Canonical paths so that the relative symlinks below resolve to the expected places.
    const fs::path root = fs::canonical(temp.path()) / "ws";
    const fs::path out = fs::canonical(temp.path()) / "out";
    fs::create_directories(root / "sub");
    fs::create_directories(out);
    folioloom::testing::writeBytes(out / "victim", "theirs");
    // A link named like a temporary copy of book.json, pointing outside the workspace; the write
    // of book.json must not go through it.
    fs::create_symlink("../out/victim", root / "book.json.tmp");
    // "up" leads back to the parent, so "up/ws" names the workspace root by a path that leaves it.
    fs::create_directory_symlink("..", root / "up");
    struct Case {
        const char* command;
        Json args;
        std::string answer;
    };
    const Case cases[] = {
        {"ws_write", Json{{"root", root.string()}, {"rel", ""}, {"contents", "X"}},
         R"j({"ok":false,"error":"Invalid argument (os error 22)","code":"invalid-path","path":""})j"},
        {"ws_import_file", Json{{"root", root.string()}, {"destRel", "."}, {"src", (out / "victim").string()}},
         R"j({"ok":false,"error":"Invalid argument (os error 22)","code":"invalid-path","path":"."})j"},
        {"ws_write", Json{{"root", root.string()}, {"rel", "book.json"}, {"contents", "mine"}}, R"({"ok":true,"value":null})"},
        {"ws_remove", Json{{"root", root.string()}, {"rel", "up/ws"}}, R"({"ok":false,"error":"path escapes workspace","code":"escapes","path":"up/ws"})"},
    };
    for (const Case& c : cases) {
        // Labels a failure with its command; the two ws_write cases share a label.
        SCOPED_TRACE(c.command);
        EXPECT_EQ(runRunner(c.command, c.args.dump(), temp).out, c.answer + "\n");
    }
    EXPECT_FALSE(fs::exists(temp / "ws.tmp"));
    // The victim file keeps its bytes, so the write of book.json did not follow the planted link.
    EXPECT_EQ(folioloom::testing::readBytes(out / "victim"), "theirs");
    EXPECT_EQ(folioloom::testing::readBytes(root / "book.json"), "mine");
    // The refused removal left the workspace, and its sub folder, in place.
    EXPECT_TRUE(fs::is_directory(root / "sub"));
}
