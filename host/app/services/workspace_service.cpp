#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "command_args.hpp"
#include "command_queue.hpp"
#include "services.hpp"
#include "workspace_commands.hpp"

namespace folioloom::app {
namespace {

// Hands a task from a worker thread to the main loop, where the page's replies are settled.
void postToMainLoop(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The workspace paths a command touches, so that a stalled one holds back only what it could clash with.
std::vector<std::string> pathsOf(const Json& args, std::string& named) {
    std::vector<std::string> paths;
    if (!args.is_object()) return paths;
    const auto root = args.find("root");
    const std::string rootText = root != args.end() && root->is_string() ? root->get<std::string>() : "";
    for (const char* key : {"rel", "fromRel", "toRel", "destRel", "src"}) {
        const auto found = args.find(key);
        if (found == args.end() || !found->is_string()) continue;
        const std::string value = found->get<std::string>();
        if (named.empty()) named = value;
        paths.push_back(std::string(key) == "src" ? value : commandPath(rootText, value));
    }
    if (paths.empty() && !rootText.empty()) paths.push_back(commandPath(rootText, ""));
    return paths;
}

// Automation only: a test's stand-in for a disk that stops answering.
void waitIfStalled(const std::string& stallFile, const std::vector<std::string>& paths) {
    const std::optional<workspace::CommandStall> stall = workspace::readCommandStall(stallFile);
    if (!stall) return;
    const bool stalls = std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return path.find(stall->pathPart) != std::string::npos;
    });
    if (stalls) std::this_thread::sleep_for(stall->delay);
}

}  // namespace

void registerWorkspaceCommands(CommandRouter& router) {
    const workspace::EnvironmentLookup environment = workspace::processEnvironment();
    // Owned by the router's handlers: it lives as long as the bridge can call it.
    auto queue = std::make_shared<CommandQueue>(postToMainLoop, workspace::commandBound(environment));
    const std::optional<std::string> stallFile = workspace::ciStallFile(environment);
    for (const std::string_view name : workspace::workspaceCommandNames()) {
        router.add(std::string(name), [name, queue, stallFile](const Json& args, Reply reply) {
            CommandQueue::Job job;
            job.paths = pathsOf(args, job.path);
            job.work = [name, args, stallFile, paths = job.paths] {
                if (stallFile) waitIfStalled(*stallFile, paths);
                // The environment is read on every call: ci_workspace_root follows it live.
                return *workspace::runWorkspaceCommand(name, args, workspace::processEnvironment());
            };
            job.reply = std::move(reply);
            queue->submit(std::move(job));
        });
    }
}

}  // namespace folioloom::app
