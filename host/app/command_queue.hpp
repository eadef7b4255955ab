#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_outcome.hpp"

namespace folioloom::app {

using workspace::CommandOutcome;

// Runs the workspace commands away from the window's main thread, so that a
// slow or stalled disk (a network share, a sleeping USB drive) never freezes
// typing. Commands run one at a time in the order they arrive, as the page
// expects. A command that has not answered within the bound is answered with
// a "timeout" failure naming its file; it keeps running on its own thread
// (the system call cannot be taken back), a fresh thread takes the rest of
// the queue, and until the stalled one ends every later command on the same
// file or a folder around it is refused at once, so none can overtake it.
class CommandQueue {
public:
    // Runs `task` on the main loop; every reply goes through it.
    using Post = std::function<void(std::function<void()> task)>;

    struct Job {
        // Workspace paths the command touches, as commandPath() names them.
        std::vector<std::string> paths;
        // The path a timeout names: the command's own argument.
        std::string path;
        std::function<CommandOutcome()> work;
        // Called exactly once, on the main loop (through Post).
        std::function<void(CommandOutcome)> reply;
    };

    CommandQueue(Post post, std::chrono::milliseconds bound);
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void submit(Job job);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Whether two "root/rel" paths touch the same entry or one holds the other.
bool pathsOverlap(const std::string& a, const std::string& b);

// The "root/rel" path of a workspace command's argument, for ordering.
std::string commandPath(const std::string& root, const std::string& rel);

}  // namespace folioloom::app
