#include "workspace_presence.hpp"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <utility>

#include "app_identity.hpp"

namespace folioloom::app {
namespace {

// A request is one line of JSON naming a folder path; anything longer is no request of ours.
constexpr std::size_t kMaxRequest = 64 * 1024;
// A window too busy to answer in this time is left alone: the start opens its own, which the lock refuses.
constexpr guint kAskTimeoutSeconds = 5;
constexpr std::string_view kRaised = "raised\n";
constexpr std::string_view kElsewhere = "elsewhere\n";

// The same folder however it was written: links resolved, no trailing separator.
std::string normalRoot(const std::string& root) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(root, error);
    if (error) path = std::filesystem::path(root).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool sameUser(GSocket* socket) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GCredentials) peer = g_socket_get_credentials(socket, &error);
    if (peer == nullptr) return false;
    const uid_t uid = g_credentials_get_unix_user(peer, &error);
    return error == nullptr && uid == ::geteuid();
}

bool sendAll(GSocket* socket, std::string_view bytes) {
    while (!bytes.empty()) {
        g_autoptr(GError) error = nullptr;
        const gssize sent = g_socket_send(socket, bytes.data(), bytes.size(), nullptr, &error);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void removeOwnSocket(const std::filesystem::path& path, ino_t inode) {
    struct stat found {};
    // Only the socket this process made: another window may have taken the name over since.
    if (::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode) && found.st_ino == inode) ::unlink(path.c_str());
}

}  // namespace

std::optional<std::filesystem::path> presenceFolder(const std::filesystem::path& runtimeDir, bool create) {
    if (runtimeDir.empty()) return std::nullopt;
    const std::filesystem::path folder = runtimeDir / kProductName;
    if (create) {
        g_mkdir_with_parents(runtimeDir.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    struct stat found {};
    if (::lstat(folder.c_str(), &found) != 0) return std::nullopt;
    if (!S_ISDIR(found.st_mode) || found.st_uid != ::geteuid() || (found.st_mode & 077) != 0) return std::nullopt;
    return folder;
}

std::filesystem::path presenceSocket(const std::filesystem::path& folder, const std::string& workspaceRoot) {
    const std::string root = normalRoot(workspaceRoot);
    GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, root.c_str(), static_cast<gssize>(root.size())));
    // 128 bits of the digest keep the path well inside a socket address's 108 bytes.
    return folder / (std::string(digest.get(), 32) + ".sock");
}

std::filesystem::path userRuntimeDirectory() { return g_get_user_runtime_dir(); }

struct WorkspacePresence::Exchange {
    GObjectPtr<GSocketConnection> connection;
    WorkspacePresence* owner;
    std::string received;
    char buffer[4096];
};

WorkspacePresence::WorkspacePresence(std::filesystem::path runtimeDir, RaiseHandler onRaise)
    : runtimeDir_(std::move(runtimeDir)), onRaise_(std::move(onRaise)), cancellable_(adopt(g_cancellable_new())) {}

WorkspacePresence::~WorkspacePresence() { stop(); }

void WorkspacePresence::stop() {
    // Reads still pending end as cancelled and touch nothing of this object.
    g_cancellable_cancel(cancellable_.get());
    cancellable_ = adopt(g_cancellable_new());
    if (service_) {
        g_socket_service_stop(service_.get());
        g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
        service_.reset();
    }
    if (!socketPath_.empty()) removeOwnSocket(socketPath_, socketInode_);
    socketPath_.clear();
    heldRoot_.clear();
}

bool WorkspacePresence::hold(const std::string& workspaceRoot) {
    const std::string root = workspaceRoot.empty() ? std::string() : normalRoot(workspaceRoot);
    if (root == heldRoot_ && (root.empty() || service_)) return true;
    stop();
    if (root.empty()) return true;

    const std::optional<std::filesystem::path> folder = presenceFolder(runtimeDir_, true);
    if (!folder) return false;
    const std::filesystem::path path = presenceSocket(*folder, root);
    // A socket left by a window that ended without closing (killed, crashed) is taken over,
    // and so is one of a window that lost the folder since: the lock has one holder at a time.
    struct stat found {};
    if (::lstat(path.c_str(), &found) == 0) {
        if (!S_ISSOCK(found.st_mode)) return false;
        ::unlink(path.c_str());
    }

    GObjectPtr<GSocketService> service = adopt(g_socket_service_new());
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
    g_autoptr(GError) error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
        return false;
    }
    struct stat made {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &made) != 0) {
        g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
        return false;
    }
    g_signal_connect(service.get(), "incoming", G_CALLBACK(onIncoming), this);
    g_socket_service_start(service.get());
    service_ = std::move(service);
    socketPath_ = path;
    socketInode_ = made.st_ino;
    heldRoot_ = root;
    return true;
}

gboolean WorkspacePresence::onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
    auto* presence = static_cast<WorkspacePresence*>(self);
    // Only the same user: the folder keeps others out already, and this holds should it not.
    if (!sameUser(g_socket_connection_get_socket(connection))) return TRUE;
    auto* exchange = new Exchange{retain(connection), presence, {}, {}};
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), exchange->buffer,
                              sizeof exchange->buffer, G_PRIORITY_DEFAULT, presence->cancellable_.get(), onRead,
                              exchange);
    return TRUE;
}

void WorkspacePresence::onRead(GObject* stream, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    g_autoptr(GError) error = nullptr;
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
    if (count < 0) return;
    exchange->received.append(exchange->buffer, static_cast<std::size_t>(count));
    const bool whole = count == 0 || exchange->received.find('\n') != std::string::npos ||
                       exchange->received.size() >= kMaxRequest;
    if (!whole) {
        Exchange* again = exchange.release();
        g_input_stream_read_async(G_INPUT_STREAM(stream), again->buffer, sizeof again->buffer, G_PRIORITY_DEFAULT,
                                  again->owner->cancellable_.get(), onRead, again);
        return;
    }
    exchange->owner->answer(*exchange);
}

void WorkspacePresence::answer(Exchange& exchange) {
    RaiseRequest request;
    const std::size_t end = exchange.received.find('\n');
    if (end != std::string::npos) {
        const nlohmann::json line = nlohmann::json::parse(exchange.received.substr(0, end), nullptr, false);
        const auto workspace = line.is_object() ? line.find("workspace") : line.end();
        const auto startupId = line.is_object() ? line.find("startupId") : line.end();
        if (workspace != line.end() && workspace->is_string() && startupId != line.end() && startupId->is_string()) {
            request.workspaceRoot = workspace->get<std::string>();
            request.startupId = startupId->get<std::string>();
        }
    }
    const bool mine = !request.workspaceRoot.empty() && !heldRoot_.empty() && normalRoot(request.workspaceRoot) == heldRoot_;
    GSocket* socket = g_socket_connection_get_socket(exchange.connection.get());
    // The asker is told before the window comes forward, so that it ends at once.
    sendAll(socket, mine ? kRaised : kElsewhere);
    g_socket_close(socket, nullptr);
    if (mine) onRaise_(request);
}

bool askHolderToRaise(const std::filesystem::path& runtimeDir, const RaiseRequest& request) {
    if (request.workspaceRoot.empty()) return false;
    const std::optional<std::filesystem::path> folder = presenceFolder(runtimeDir, false);
    if (!folder) return false;
    const std::filesystem::path path = presenceSocket(*folder, request.workspaceRoot);

    g_autoptr(GError) error = nullptr;
    g_autoptr(GSocket) socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, &error);
    if (socket == nullptr) return false;
    g_socket_set_timeout(socket, kAskTimeoutSeconds);
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
    // Nobody there (no window, or one that died and left its socket): this start opens the window.
    if (!g_socket_connect(socket, address, nullptr, &error)) return false;
    if (!sameUser(socket)) return false;

    std::string line;
    try {
        line = nlohmann::json{{"workspace", normalRoot(request.workspaceRoot)}, {"startupId", request.startupId}}.dump();
    } catch (const nlohmann::json::exception&) {
        return false;  // a path that is no UTF-8 text cannot be asked about
    }
    if (!sendAll(socket, line + "\n")) return false;
    std::string reply;
    char buffer[64];
    while (reply.size() < kRaised.size() && reply.find('\n') == std::string::npos) {
        g_clear_error(&error);
        const gssize count = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &error);
        if (count <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    return reply == kRaised;
}

}  // namespace folioloom::app
