#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "glib_ptr.hpp"

namespace folioloom::app {

// A second start on a workspace that a window of the same user already works in
// brings that window forward, instead of opening one that the folder's lock would
// only refuse. The window that holds a workspace listens on a Unix socket named
// after the folder, inside a folder only its user may enter (0700), and answers
// only peers of its own user; every other start (another user, another machine on
// a shared folder) finds no one and is refused by the lock as before.
//
// No session bus is needed: a bare X session or a terminal start has the runtime
// folder (or, without one, the user's cache folder) all the same.

// The folder of the sockets inside `runtimeDir`: nullopt unless it is a real folder
// of this user that no one else may enter. `create` makes it (0700) when missing.
std::optional<std::filesystem::path> presenceFolder(const std::filesystem::path& runtimeDir, bool create);

// The socket of a workspace: one name per folder, however the path was written.
std::filesystem::path presenceSocket(const std::filesystem::path& folder, const std::string& workspaceRoot);

struct RaiseRequest {
    std::string workspaceRoot;
    // The launcher's start-up notification id or activation token of the second
    // start, so that the window may take the focus for it; empty without one.
    std::string startupId;
};
using RaiseHandler = std::function<void(const RaiseRequest&)>;

// The listening end, owned by the process whose window works in a workspace.
class WorkspacePresence {
public:
    WorkspacePresence(std::filesystem::path runtimeDir, RaiseHandler onRaise);
    ~WorkspacePresence();
    WorkspacePresence(const WorkspacePresence&) = delete;
    WorkspacePresence& operator=(const WorkspacePresence&) = delete;

    // The window now works in `workspaceRoot`; empty: in none. False when no
    // socket could be made for it (a second start then opens a window of its own).
    bool hold(const std::string& workspaceRoot);
    const std::string& held() const { return heldRoot_; }

private:
    struct Exchange;
    void stop();
    static gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                               gpointer self);
    static void onRead(GObject* stream, GAsyncResult* result, gpointer exchange);
    void answer(Exchange& exchange);

    std::filesystem::path runtimeDir_;
    RaiseHandler onRaise_;
    std::string heldRoot_;
    std::filesystem::path socketPath_;
    ino_t socketInode_ = 0;
    GObjectPtr<GSocketService> service_;
    GObjectPtr<GCancellable> cancellable_;
};

// The asking end, for a start before it opens its window: true when the window
// holding `workspaceRoot` answered that it came forward.
bool askHolderToRaise(const std::filesystem::path& runtimeDir, const RaiseRequest& request);

// Where this user's sockets live: the runtime folder, else the cache folder (GLib's choice).
std::filesystem::path userRuntimeDirectory();

}  // namespace folioloom::app
