/*
 * Tests the single-instance presence service: WorkspacePresence holds a workspace folder by
 * binding a Unix socket for it in a private folioloom folder under a runtime path, and
 * askHolderToRaise, as a second start would, connects there and learns whether the holder raised
 * its window. The holder is served from the GLib main loop on the test thread while the asking
 * side blocks on another thread or process, and the raise handler records each request it gets.
 * Further cases cover letting a folder go, stale sockets, unfit runtime folders, another user, and
 * reading the remembered root from workspace.json.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app_data_dir.hpp"
#include "temp_folder.hpp"
#include "workspace_presence.hpp"

namespace app = folioloom::app;
namespace fs = std::filesystem;
using folioloom::testing::TempFolder;
using folioloom::testing::writeBytes;

namespace {

// The holder answers on this thread's main loop; the asker blocks, as a second start does.
template <typename Ask>
auto whileServing(Ask ask) {
    // The ask runs on its own thread so that this thread can keep iterating the default main
    // context where the holder's socket is served; without those iterations the ask would get no
    // answer.
    auto answer = std::async(std::launch::async, ask);
    // After twenty seconds the loop stops driving the main context and get waits for the ask
    // alone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        // FALSE makes each iteration return at once when nothing is ready, so the future is polled
        // about every millisecond.
        g_main_context_iteration(nullptr, FALSE);
    }
    return answer.get();
}

mode_t modeOf(const fs::path& path) {
    struct stat found {};
    // lstat reports the link or socket itself rather than what a link points to, which the mode
    // checks rely on.
    EXPECT_EQ(::lstat(path.c_str(), &found), 0) << path;
    return found.st_mode;
}

struct Raises {
    std::vector<app::RaiseRequest> seen;
    // The handler captures this, so a Raises must outlive any WorkspacePresence given its handler.
    app::RaiseHandler handler() {
        return [this](const app::RaiseRequest& request) { seen.push_back(request); };
    }
};

}  // namespace

TEST(WorkspacePresence, ASecondStartOnTheHeldFolderBringsTheWindowForward) {
    TempFolder temp;
    const fs::path runtime = temp / "run";
    const fs::path workspace = temp / "Novels";
    fs::create_directories(workspace);
    fs::create_directory_symlink(workspace, temp / "link-to-novels");
    fs::create_directories(temp / "Other");
    Raises raises;
    app::WorkspacePresence presence(runtime, raises.handler());
    ASSERT_TRUE(presence.hold(workspace.string()));

    const fs::path folder = runtime / "folioloom";
    // The private folder is owner-only, and the socket inside it is a real socket readable and
    // writable by its owner alone.
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    const fs::path socket = app::presenceSocket(folder, workspace.string());
    EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
    EXPECT_EQ(modeOf(socket) & 0777, 0600u);

    struct Case {
        std::string asked;
        bool raised;
    };
    // A request is raised when its path resolves to the held folder, so a trailing slash, a
    // directory link or a .. detour all count, while another folder, a missing one or an empty
    // path do not.
    const Case cases[] = {
        {workspace.string(), true},
        {workspace.string() + "/", true},
        {(temp / "link-to-novels").string(), true},
        {(temp / "Novels/../Novels").string(), true},
        {(temp / "Other").string(), false},
        {(temp / "not-there").string(), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        raises.seen.clear();
        // The startup id sent with the request must reach the handler unchanged.
        const bool raised = whileServing([&] { return app::askHolderToRaise(runtime, {c.asked, "launcher-42_TIME1234"}); });
        EXPECT_EQ(raised, c.raised);
        ASSERT_EQ(raises.seen.size(), c.raised ? 1u : 0u);
        if (c.raised) {
            EXPECT_EQ(raises.seen[0].startupId, "launcher-42_TIME1234");
        }
    }
}

TEST(WorkspacePresence, AFolderLetGoIsNoLongerAnsweredFor) {
    TempFolder temp;
    const fs::path runtime = temp / "run";
    const std::string first = (temp / "First").string();
    const std::string second = (temp / "Second").string();
    Raises raises;
    app::WorkspacePresence presence(runtime, raises.handler());
    ASSERT_TRUE(presence.hold(first));
    const fs::path firstSocket = app::presenceSocket(runtime / "folioloom", first);

    // another folder chosen: the first one's socket goes, the second answers
    ASSERT_TRUE(presence.hold(second));
    // Holding a new folder deletes the socket file of the previous one.
    EXPECT_FALSE(fs::exists(firstSocket));
    EXPECT_FALSE(whileServing([&] { return app::askHolderToRaise(runtime, {first, ""}); }));
    EXPECT_TRUE(whileServing([&] { return app::askHolderToRaise(runtime, {second, ""}); }));

    // no folder held (the lock let go, the folder lost)
    ASSERT_TRUE(presence.hold(""));
    // Holding the empty path lets go of everything and leaves the private folder empty.
    EXPECT_TRUE(fs::is_empty(runtime / "folioloom"));
    EXPECT_FALSE(whileServing([&] { return app::askHolderToRaise(runtime, {second, ""}); }));
    // Only the ask for second while it was held reached the handler.
    EXPECT_EQ(raises.seen.size(), 1u);
}

TEST(WorkspacePresence, TheSocketOfAWindowThatDiedIsTakenOver) {
    TempFolder temp;
    const fs::path runtime = temp / "run";
    const std::string workspace = (temp / "Novels").string();
    // The private folder must exist before a socket can be bound inside it by hand.
    ASSERT_TRUE(app::presenceFolder(runtime, true));
    const fs::path socket = app::presenceSocket(runtime / "folioloom", workspace);
    {
        // bound and never closed by its owner: the file stays, nobody listens
        g_autoptr(GSocket) dead = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
        g_autoptr(GSocketAddress) address = g_unix_socket_address_new(socket.c_str());
        ASSERT_TRUE(g_socket_bind(dead, address, FALSE, nullptr));
    }
    ASSERT_TRUE(fs::exists(socket));
    const auto started = std::chrono::steady_clock::now();
    // An ask at a socket nobody listens on fails quickly, well under two seconds, instead of
    // waiting.
    EXPECT_FALSE(app::askHolderToRaise(runtime, {workspace, ""}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    Raises raises;
    app::WorkspacePresence presence(runtime, raises.handler());
    // A new holder takes over the leftover socket file and then answers.
    ASSERT_TRUE(presence.hold(workspace));
    EXPECT_TRUE(whileServing([&] { return app::askHolderToRaise(runtime, {workspace, ""}); }));
}

TEST(WorkspacePresence, AFolderOthersCouldEnterIsNotUsed) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& runtime);
    };
    // Each case leaves the private folder name unfit: open to others, a link even to a closed
    // folder, or a plain file; holding then fails, and an ask gets no answer.
    const Case cases[] = {
        {"open to others", [](const fs::path& runtime) {
             fs::create_directories(runtime / "folioloom");
             fs::permissions(runtime / "folioloom", fs::perms(0755));
         }},
        {"a link to a closed folder", [](const fs::path& runtime) {
             fs::create_directories(runtime / "elsewhere");
             fs::permissions(runtime / "elsewhere", fs::perms(0700));
             fs::create_directory_symlink(runtime / "elsewhere", runtime / "folioloom");
         }},
        {"a file", [](const fs::path& runtime) { writeBytes(runtime / "folioloom", "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path runtime = temp / "run";
        fs::create_directories(runtime);
        c.prepare(runtime);
        Raises raises;
        app::WorkspacePresence presence(runtime, raises.handler());
        EXPECT_FALSE(presence.hold((temp / "Novels").string()));
        EXPECT_FALSE(app::askHolderToRaise(runtime, {(temp / "Novels").string(), ""}));
    }
}

// Another user on the same machine: kept out by the folder, and not answered even
// where the folder and the socket were opened to everyone.
TEST(WorkspacePresence, AnotherUserIsNotAnswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempFolder temp;
    // 0711 lets another user pass through the temporary and runtime folders to reach the socket
    // path without listing them.
    fs::permissions(temp.path(), fs::perms(0711));
    const fs::path runtime = temp / "run";
    const std::string workspace = (temp / "Novels").string();
    Raises raises;
    app::WorkspacePresence presence(runtime, raises.handler());
    ASSERT_TRUE(presence.hold(workspace));
    const fs::path socket = app::presenceSocket(runtime / "folioloom", workspace);
    fs::permissions(runtime, fs::perms(0711));

    // As `nobody`: 0 when the holder said "raised", 1 when not, 2 when the connection was refused.
    const auto asNobody = [&](bool openedUp) {
        if (openedUp) {
            fs::permissions(runtime / "folioloom", fs::perms(0711));
            fs::permissions(socket, fs::perms(0666));
        }
        // The ask is made in a forked child so that it can change user while this process keeps
        // serving.
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is dropped before the user, since after setuid the child could no longer
            // change its group; exit code 3 marks that failure.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // With the folder still closed, the library's own ask is used and must simply get no
            // answer.
            if (!openedUp) ::_exit(app::askHolderToRaise(runtime, {workspace, ""}) ? 0 : 1);
            // With folder and socket opened up, a raw connection skips the library's ask and sends
            // a request line by hand, so only the holder itself can refuse it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
            const std::string request = "{\"workspace\":\"" + workspace + "\",\"startupId\":\"\"}\n";
            // the holder may hang up on a stranger before the request is all written: that is
            // as much a refusal as a hang-up after it
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) ::_exit(1);
            char reply[16] = {};
            // Only an exact raised reply counts as success; a hang-up or any other reply gives 1.
            const ssize_t count = ::read(fd, reply, sizeof reply - 1);
            ::_exit(count > 0 && std::string(reply, static_cast<std::size_t>(count)) == "raised\n" ? 0 : 1);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The parent polls without blocking and keeps iterating the main loop, since the holder
        // runs on this thread and could not answer the child otherwise.
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            ::usleep(1000);
        }
        // A child that did not exit normally, such as one killed by a signal, gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // Both ways end in 1: the closed folder stops the library's ask, and the raw request over the
    // opened socket is not answered with raised.
    EXPECT_EQ(asNobody(false), 1);
    EXPECT_EQ(asNobody(true), 1);
    EXPECT_TRUE(raises.seen.empty());
    // the holder still answers its own user, once the folder is closed again
    fs::permissions(runtime / "folioloom", fs::perms(0700));
    EXPECT_TRUE(whileServing([&] { return app::askHolderToRaise(runtime, {workspace, ""}); }));
}

TEST(RememberedWorkspace, ReadsTheFolderTheInterfaceRemembered) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::string> root;
    };
    // Only a JSON object whose rootPath is a non-empty string gives a root; a missing file, a
    // missing, empty or non-string key, cut-off text and a top-level array all give none, and
    // other keys are ignored.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"remembered", R"({"rootPath":"/home/writer/Novels","gitMarkdownExport":false})", "/home/writer/Novels"},
        {"no folder yet", R"({"gitMarkdownExport":true})", std::nullopt},
        {"empty", R"({"rootPath":""})", std::nullopt},
        {"not text", R"({"rootPath":7})", std::nullopt},
        {"cut off", R"({"rootPath":"/home/wri)", std::nullopt},
        {"not an object", R"(["/home/writer/Novels"])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // With no file text, workspace.json is not written at all.
        if (c.file) writeBytes(temp / "workspace.json", *c.file);
        EXPECT_EQ(app::rememberedWorkspaceRoot(temp.path()), c.root);
    }
}
