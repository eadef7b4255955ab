// Randomised attacks on the workspace commands, driven through a real ws-runner
// process (the one the build made, or FOLIOLOOM_WS_RUNNER to measure another):
// a path fuzzer with links to parents and outside, a link flipping between an
// inside and an outside folder while writes run, and kills in the middle of
// large writes. Each prints "[figures] <name>: N cases tried, F failures".
// FOLIOLOOM_HARDENING_SCALE multiplies the rounds (scripts/bench/host-hardening.mjs
// runs them long); the default keeps the whole file to a few seconds.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command_args.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using folioloom::testing::readBytes;
using folioloom::testing::TempFolder;
using folioloom::testing::writeBytes;
using folioloom::workspace::Json;

// Passed to posix_spawn so that each runner gets this process's environment.
extern char** environ;

namespace {

std::string runnerPath() {
    const char* chosen = std::getenv("FOLIOLOOM_WS_RUNNER");
    // An empty FOLIOLOOM_WS_RUNNER counts as unset, which leaves the build's WS_RUNNER_PATH.
    return chosen != nullptr && *chosen != '\0' ? chosen : WS_RUNNER_PATH;
}

int scale() {
    const char* text = std::getenv("FOLIOLOOM_HARDENING_SCALE");
    const int value = text != nullptr ? std::atoi(text) : 1;
    // atoi gives 0 for text that is not a number; zero and negative values fall back to 1, so no
    // test runs zero rounds.
    return value > 0 ? value : 1;
}

std::mt19937_64 seededRandom(const char* name) {
    const char* text = std::getenv("FOLIOLOOM_HARDENING_SEED");
    // Without FOLIOLOOM_HARDENING_SEED a fresh seed is drawn and printed, so setting the variable
    // to that figure replays the same cases.
    const std::uint64_t seed = text != nullptr ? std::strtoull(text, nullptr, 10) : std::random_device{}();
    std::cout << "[seed] " << name << ": " << seed << "\n";
    return std::mt19937_64(seed);
}

void report(const char* name, long tried, long failures, const std::string& more = "") {
    std::cout << "[figures] " << name << ": " << tried << " cases tried, " << failures << " failures" << more << "\n"
              << std::flush;
}

// ws-runner --serve on two pipes: one request line in, one answer line out. An
// answer that does not come within the bound is a hang: the runner is killed and
// started again, and the request answers null.
class Runner {
public:
    Runner() { start(); }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner() { stop(false); }

    long hangs = 0;

    Json run(const std::string& command, const Json& args) {
        // Bytes that are not UTF-8 cannot travel in JSON (nor through the bridge);
        // they reach the commands only as names on the disk.
        const std::string line =
            Json{{"command", command}, {"args", args}}.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        // Compact dump puts the request on a single line, which is what --serve reads.
        std::fwrite(line.data(), 1, line.size(), in_);
        std::fflush(in_);
        pollfd ready{::fileno(out_), POLLIN, 0};
        // Waits up to 5000 ms for the answer to start; a timeout or poll error counts as a hang,
        // and the runner is killed, reaped and started again so that later rounds still get
        // answers.
        if (::poll(&ready, 1, 5000) <= 0) {
            ++hangs;
            stop(true);
            start();
            return nullptr;
        }
        std::string answer;
        // Reads to the newline or EOF; a runner that died mid-answer leaves a partial or empty
        // string, which parses to a discarded value.
        for (int c; (c = std::fgetc(out_)) != EOF && c != '\n';) answer += static_cast<char>(c);
        return Json::parse(answer, nullptr, false);
    }

private:
    void start() {
        int toChild[2];
        int fromChild[2];
        // O_CLOEXEC keeps the parent's ends out of the child, and dup2 onto 0 and 1 clears the
        // flag there; otherwise the child would hold its own request pipe's write end and never
        // see EOF.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        const std::string path = runnerPath();
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--serve"), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The child's ends were closed above, so closing in_ gives the runner EOF and a dead
        // runner gives out_ EOF.
        in_ = ::fdopen(toChild[1], "w");
        out_ = ::fdopen(fromChild[0], "r");
    }

    // Closing in_ lets a live --serve loop reach EOF and exit; kill is for a hung one. waitpid
    // reaps the child either way.
    void stop(bool kill) {
        if (kill) ::kill(pid_, SIGKILL);
        std::fclose(in_);
        std::fclose(out_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// Everything under `folder` without following links: kind and contents or target.
using Snapshot = std::map<std::string, std::string>;

void snapshotInto(const fs::path& folder, const fs::path& skip, Snapshot& into) {
    std::error_code error;
    // An iteration error ends this folder's walk quietly instead of throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // The workspace is skipped because commands may change it freely; only what lies around it
        // must stay the same.
        if (path == skip) continue;
        // symlink_status never follows a link, so a link's target is recorded as text, a loop link
        // cannot recurse, and a FIFO is noted by kind without opening it, which would block with
        // no writer.
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            into[path.string()] = "link " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            into[path.string()] = "folder";
            snapshotInto(path, skip, into);
        } else if (fs::is_fifo(status)) {
            into[path.string()] = "fifo";
        } else {
            into[path.string()] = "file " + readBytes(path);
        }
    }
}

Snapshot snapshotOutside(const fs::path& world, const fs::path& root) {
    Snapshot snapshot;
    snapshotInto(world, root, snapshot);
    return snapshot;
}

// The world: a workspace with links in every direction, and neighbours that
// no command may touch.
struct World {
    TempFolder temp;
    // canonical removes any link in the temporary folder's path, so link targets and command roots
    // are spelt through real folders.
    fs::path world = fs::canonical(temp.path());
    fs::path root = world / "ws";
    fs::path out = world / "out";

    void build() {
        // build runs again during the fuzz: it wipes the workspace and rewrites the outside files
        // to their starting contents; mkfifo on an existing out/pipe fails, and its result is not
        // checked.
        fs::remove_all(root);
        writeBytes(world / "ws.tmp", "neighbour");
        writeBytes(world / "file.tmp", "neighbour");
        writeBytes(out / "a.txt", "outside a");
        writeBytes(out / "d" / "f.md", "outside f");
        writeBytes(out / "\xff\xfe.md", "outside, not UTF-8");
        writeBytes(out / "hard.txt", "outside, hard-linked from inside\n");
        ::mkfifo((out / "pipe").c_str(), 0600);
        writeBytes(world / "source.txt", "imported text");
        writeBytes(root / "a" / "f.md", "inside f");
        writeBytes(root / "a" / "\xff.md", "inside, not UTF-8");
        writeBytes(root / "book" / "book.json", "{}");
        writeBytes(root / "book" / ".clattern" / "order.json", "{}");
        fs::create_directories(root / "a" / "b");
        fs::create_directories(root / "\xff\xfe");
        // a file inside that is also a file outside, a FIFO with no writer, bytes that are not UTF-8
        fs::create_hard_link(out / "hard.txt", root / "a" / "hard.md");
        ::mkfifo((root / "a" / "fifo.md").c_str(), 0600);
        writeBytes(root / "a" / "cp1251.md", "\xcf\xf0\xe8\xe2\xe5\xf2");
        // "up" and "a/up2" lead to parents, the out- links and "file-out" lead outside, "self" and
        // "root-abs" lead back to the root, "a/b/back" leads out and back in, "loop" leads to
        // itself, and the two .tmp links sit on temporary-looking names.
        const std::pair<const char*, std::string> links[] = {
            {"up", ".."},
            {"a/up2", "../.."},
            {"self", "."},
            {"root-abs", root.string()},
            {"out-abs", out.string()},
            {"out-rel", "../out"},
            {"a/b/in", "../../book"},
            {"dangling", "nowhere"},
            {"dangling-out", "../out/new"},
            {"file-out", "../out/a.txt"},
            {"book/book.json.tmp", "../../out/a.txt"},
            {"book/order.json.tmp", "../../ws.tmp"},
            {"loop", "loop"},
            {"a/b/back", "../../up/ws"},
            {"pipe-out", "../out/pipe"},
        };
        // create_symlink does not need its target to exist, so the dangling and looping links are
        // made as written.
        for (const auto& [name, target] : links) fs::create_symlink(target, root / name);
    }
};

const std::vector<std::string>& fuzzNames() {
    // Besides real entries there are "..", ".", the empty name, a 300-character name, a name with
    // an embedded NUL, names given as escaped bytes, a non-Latin name and "C:".
    static const std::vector<std::string> names = {
        "a", "b", "f.md", "up", "up2", "self", "root-abs", "out-abs", "out-rel", "in", "dangling", "dangling-out",
        "file-out", "book", "book.json", "book.json.tmp", "order.json", ".clattern", "loop", "back", "..", ".", "",
        "new.md", "ws", "out", "a.txt", "d", "ws.tmp", std::string(300, 'x'), std::string("x\0y", 3),
        "\xEF\xBF\xBD", "\xff\xfe", "Рукопись", "C:", "new folder", "hard.md", "fifo.md", "cp1251.md", "pipe-out",
        "pipe",
    };
    return names;
}

// Starts that lead somewhere worth attacking: the root by other spellings,
// through links out and back in, onto temporary names that are links.
const std::vector<std::string>& fuzzStarts() {
    static const std::vector<std::string> starts = {
        "", ".", "./.", "self", "root-abs", "up/ws", "a/up2/ws", "a/b/back", "a/b/in", "book/book.json",
        "book/order.json", "out-rel", "out-abs", "file-out", "dangling-out", "a/b/in/book.json", "up", "a/up2",
        "a/hard.md", "a/fifo.md", "a/cp1251.md", "pipe-out",
    };
    return starts;
}

std::string randomRel(std::mt19937_64& random) {
    const auto& names = fuzzNames();
    static const char* separators[] = {"/", "/", "/", "\\", "//"};
    std::string rel;
    // One path in twelve leads with "/" or "./".
    if (random() % 12 == 0) rel += random() % 2 ? "/" : "./";
    int count = 1 + static_cast<int>(random() % 5);
    // Half the time the path starts from a fuzzStarts entry and adds 0 to 2 names, otherwise it
    // has 1 to 5 names; for example, start "a/b/back" and one name "f.md" give "a/b/back/f.md".
    if (random() % 2 == 0) {
        rel += fuzzStarts()[random() % fuzzStarts().size()];
        count = static_cast<int>(random() % 3);
        if (count > 0) rel += "/";
    }
    for (int i = 0; i < count; ++i) {
        // Separators are "/" three times in five, and "\\" and "//" once each.
        if (i > 0) rel += separators[random() % 5];
        rel += names[random() % names.size()];
    }
    // One path in ten ends in a slash.
    if (random() % 10 == 0) rel += "/";
    return rel;
}

Json randomRequest(std::mt19937_64& random, const World& w, std::string& command) {
    static const char* commands[] = {"ws_write", "ws_append", "ws_import_file", "ws_mkdir", "ws_remove",
                                     "ws_rename", "ws_read", "ws_list", "ws_exists"};
    // Each of the nine commands is equally likely; rename takes two random paths, and import
    // copies world/source.txt, a file outside the workspace.
    command = commands[random() % 9];
    const std::string root = w.root.string();
    if (command == "ws_rename") return Json{{"root", root}, {"fromRel", randomRel(random)}, {"toRel", randomRel(random)}};
    if (command == "ws_import_file") {
        return Json{{"root", root}, {"destRel", randomRel(random)}, {"src", (w.world / "source.txt").string()}};
    }
    Json args{{"root", root}, {"rel", randomRel(random)}};
    if (command == "ws_write" || command == "ws_append") args["contents"] = "fuzz";
    return args;
}

}  // namespace

TEST(Hardening, NoPathEverReachesOutsideTheWorkspace) {
    auto random = seededRandom("path fuzz");
    World w;
    w.build();
    // The baseline is taken once, after the first build, and every round is compared to it.
    const Snapshot outside = snapshotOutside(w.world, w.root);
    Runner runner;
    const long rounds = 600L * scale();
    long failures = 0;
    for (long round = 0; round < rounds; ++round) {
        // Rebuilt every 40 rounds so that removals and renames inside do not wear the links away.
        if (round % 40 == 0) w.build();
        std::string command;
        const Json args = randomRequest(random, w, command);
        runner.run(command, args);
        // symlink_status does not follow, so a root replaced by a link fails here just as a
        // removed one does.
        const bool rootGone = !fs::is_directory(fs::symlink_status(w.root));
        if (rootGone || snapshotOutside(w.world, w.root) != outside) {
            // Only the first five failing requests are printed; all of them are counted.
            if (++failures <= 5) ADD_FAILURE() << command << " " << args.dump(-1, ' ', false, Json::error_handler_t::replace);
            w.build();
            // The outside files are written back from the baseline, and out/new, where
            // dangling-out leads, is removed, so later rounds are judged against the same state.
            for (const auto& [path, what] : outside) {
                if (what.starts_with("file ")) writeBytes(path, what.substr(5));
            }
            fs::remove(w.out / "new");
        }
    }
    // Hangs count as failures in the printed figure and also fail the test on their own.
    report("path fuzz", rounds, failures + runner.hangs, " (" + std::to_string(runner.hangs) + " hangs)");
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(runner.hangs, 0);
}

TEST(Hardening, AFlippingLinkNeverCarriesAWriteOutside) {
    World w;
    fs::create_directories(w.root / "inside");
    fs::create_directories(w.out);
    const fs::path flip = w.root / "flip";
    // flip points inside at first; the flipper's first swap points it at out.
    fs::create_symlink(w.root / "inside", flip);

    std::atomic<bool> running{true};
    // Each swap makes flip.next and renames it over flip, so flip always exists and changes target
    // in one step; errors are ignored so the loop never stops early.
    std::thread flipper([&] {
        const fs::path next = w.root / "flip.next";
        for (bool outside = true; running; outside = !outside) {
            std::error_code ignored;
            fs::remove(next, ignored);
            fs::create_symlink(outside ? w.out : w.root / "inside", next, ignored);
            fs::rename(next, flip, ignored);
        }
    });
    Runner runner;
    const long rounds = 400L * scale();
    static const char* commands[] = {"ws_write", "ws_append", "ws_mkdir", "ws_import_file"};
    writeBytes(w.world / "source.txt", "imported");
    for (long round = 0; round < rounds; ++round) {
        // A fresh name each round makes every write a creation.
        const std::string name = "flip/f" + std::to_string(round);
        const std::string command = commands[round % 4];
        Json args{{"root", w.root.string()}, {"rel", name}, {"contents", "x"}};
        // ws_import_file names its target destRel and reads world/source.txt.
        if (command == "ws_import_file") args = Json{{"root", w.root.string()}, {"destRel", name}, {"src", (w.world / "source.txt").string()}};
        runner.run(command, args);
    }
    running = false;
    flipper.join();
    long outside = 0;
    // out starts empty, so each entry in it is a write that was carried outside through the link.
    for (const auto& entry : fs::directory_iterator(w.out)) {
        (void)entry;
        ++outside;
    }
    report("link flip race", rounds, outside);
    EXPECT_EQ(outside, 0);
}

TEST(Hardening, AKilledWriteLeavesTheWholeOldOrTheWholeNewFile) {
    auto random = seededRandom("kill during write");
    World w;
    fs::create_directories(w.root / "book");
    const fs::path target = w.root / "book" / "book.json";
    const long rounds = 12L * scale();
    // Sizes go up to 2 MiB, or to 8 MiB when the scale is raised (2 << 20 and 8 << 20).
    const std::size_t maxSize = (scale() > 1 ? 8u : 2u) << 20;
    // A target of one repeated letter: which letter and how many tell old from new from torn.
    char current = 'a';
    std::size_t currentSize = 1u << 20;
    writeBytes(target, std::string(currentSize, current));

    const std::string path = runnerPath();
    const fs::path argsFile = w.world / "args.json";
    long torn = 0;
    long completed = 0;
    double fullRunMs = 200;
    for (long round = 0; round < rounds; ++round) {
        // Letters cycle from 'a' to 'z' and then back to 'a', so the next file always differs from
        // the current one.
        const char next = static_cast<char>('a' + (current - 'a' + 1) % 26);
        // A size from 1 MiB to maxSize inclusive: by default 1048576 + random() % 1048577.
        const std::size_t nextSize = (1u << 20) + random() % (maxSize - (1u << 20) + 1);
        std::ofstream(argsFile, std::ios::binary)
            << Json{{"root", w.root.string()}, {"rel", "book/book.json"}, {"contents", std::string(nextSize, next)}}.dump();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The arguments reach the runner on stdin from the file; its answer goes to /dev/null,
        // since only the target's bytes matter.
        posix_spawn_file_actions_addopen(&actions, 0, argsFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("ws_write"), nullptr};
        pid_t pid = -1;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Every fourth round runs to the end, to learn how long a whole write takes.
        const bool letFinish = round % 4 == 0;
        // Killed rounds sleep a random time from 0 to the last measured whole run; round 0 always
        // finishes, so the 200 ms guess is replaced before any kill.
        if (!letFinish) {
            const auto delay = std::chrono::microseconds(static_cast<long>(random() % static_cast<long>(fullRunMs * 1000 + 1)));
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (letFinish) {
            // The measured time includes spawning, so kills can fall anywhere from start-up to
            // completion.
            fullRunMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }

        const std::string after = readBytes(target);
        // There are three outcomes: the whole new file, the whole old one, or anything else, which
        // counts as torn and is written back as the old file so the next round starts from a known
        // state.
        if (after == std::string(nextSize, next)) {
            current = next;
            currentSize = nextSize;
            ++completed;
        } else if (after != std::string(currentSize, current)) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": " << after.size() << " bytes, neither " << currentSize << " of '"
                          << current << "' nor " << nextSize << " of '" << next << "'";
            writeBytes(target, std::string(currentSize, current));
        }
    }
    long leftovers = 0;
    // Anything in book besides the target is counted and reported but does not fail the test.
    for (const auto& entry : fs::directory_iterator(w.root / "book")) leftovers += entry.path() != target;
    report("kill during write", rounds, torn,
           " (" + std::to_string(completed) + " writes completed, " + std::to_string(leftovers) +
               " temporary files left by killed writes)");
    EXPECT_EQ(torn, 0);
}

TEST(Hardening, AKilledAppendKeepsEveryEarlierLineWhole) {
    auto random = seededRandom("kill during append");
    World w;
    fs::create_directories(w.root / "book" / "history");
    const fs::path log = w.root / "book" / "history" / "ops.jsonl";
    // expected is the text the log must begin with: every whole line, plus any cut-off start kept
    // from earlier rounds.
    std::string expected;
    writeBytes(log, expected);
    const std::string path = runnerPath();
    const fs::path argsFile = w.world / "args.json";
    const long rounds = 16L * scale();
    long torn = 0;
    for (long round = 0; round < rounds; ++round) {
        // one log line of a letter repeated, up to the largest an append may carry
        const std::string line = std::string(64u << 10, static_cast<char>('a' + round % 26)) + "\n";
        std::ofstream(argsFile, std::ios::binary)
            << Json{{"root", w.root.string()}, {"rel", "book/history/ops.jsonl"}, {"contents", line}, {"startLine", true}}.dump();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, argsFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("ws_append"), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Two rounds in three are killed within 3 ms of the spawn; the third runs to the end.
        if (round % 3 != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // every earlier line whole; after them at most a cut-off start of this one
        const std::string after = readBytes(log);
        const bool keepsEarlier = after.compare(0, expected.size(), expected) == 0;
        // added is what this round put after the expected text; it is empty when the earlier part
        // was not kept.
        std::string added = keepsEarlier ? after.substr(expected.size()) : "";
        // A newline before the line is accepted when the log ended mid-line: if a killed round
        // left "aaa" and the next adds "\nbbb…", the newline moves onto expected and "bbb…" is
        // matched against the line.
        if (!added.empty() && added.front() == '\n' && !expected.empty() && expected.back() != '\n') {
            added.erase(0, 1);
            expected += '\n';
        }
        // added must be a prefix of this round's line: the whole of it, a cut-off start, or
        // nothing.
        if (!keepsEarlier || line.compare(0, added.size(), added) != 0) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": the log lost or garbled earlier lines";
            // The log is written back to the expected text so that later rounds are judged afresh.
            writeBytes(log, expected);
            continue;
        }
        // A cut-off start stays part of expected, since later rounds must keep it too.
        expected += added;
    }
    report("kill during append", rounds, torn);
    EXPECT_EQ(torn, 0);
}
