/*
 * Runs workspace commands one at a time under a deadline, with a worker thread and a watcher
 * sharing one State. The worker takes queued jobs in order and records the running one. The
 * watcher waits until that job's start plus the bound. If the job is still running then, the
 * watcher answers it with a timeout, parks it as stalled, bumps the generation and starts a fresh
 * worker. The old worker, once its call returns, sees the newer generation, drops the job from the
 * stalled list and exits.
 */
#include "command_queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace folioloom::app {
namespace {

using Clock = std::chrono::steady_clock;

// Splits on either separator and drops empty and "." names, so "/w//a/./b" gives w, a, b.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!name.empty() && name != ".") names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

}  // namespace

// Compares names only up to the shorter path, so a prefix counts: "r/a" overlaps "r/a/b" and "r",
// but not "r/ab".
bool pathsOverlap(const std::string& a, const std::string& b) {
    const std::vector<std::string> first = namesOf(a);
    const std::vector<std::string> second = namesOf(b);
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (first[i] != second[i]) return false;
    }
    return true;
}

// Plain joining is enough, because a doubled separator from a root ending in "/" vanishes in
// namesOf.
std::string commandPath(const std::string& root, const std::string& rel) { return root + "/" + rel; }

struct CommandQueue::State {
    Post post;
    std::chrono::milliseconds bound;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> waiting;
    // The job the current worker runs, and when it started.
    std::shared_ptr<Job> running;
    Clock::time_point startedAt;
    // Jobs given up on whose threads still wait in the system.
    std::vector<std::shared_ptr<Job>> stalled;
    // Bumped whenever a worker is given up on: a worker whose generation is past runs nothing more.
    unsigned generation = 0;
    bool stopping = false;

    // Hands the reply to the main loop; the reply (and what it holds of the
    // window) is destroyed there, never on a worker.
    void answer(const std::shared_ptr<Job>& job, CommandOutcome outcome) {
        // Clearing reply means a job is answered at most once.
        if (!job->reply) return;
        auto reply = std::make_shared<std::function<void(CommandOutcome)>>(std::move(job->reply));
        job->reply = nullptr;
        post([reply, outcome = std::move(outcome)]() mutable { (*reply)(std::move(outcome)); });
    }

    bool touchesStalled(const Job& job) const {
        for (const auto& stuck : stalled) {
            for (const std::string& mine : job.paths) {
                for (const std::string& theirs : stuck->paths) {
                    if (pathsOverlap(mine, theirs)) return true;
                }
            }
        }
        return false;
    }

    static void work(const std::shared_ptr<State>& self, unsigned generation) {
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->changed.wait(lock, [&] { return self->stopping || generation != self->generation || !self->waiting.empty(); });
            if (self->stopping || generation != self->generation) return;
            std::shared_ptr<Job> job = std::move(self->waiting.front());
            self->waiting.pop_front();
            // A job overlapping a stalled one is refused instead of run, so it cannot reach the
            // disk before the stalled call does.
            if (self->touchesStalled(*job)) {
                self->answer(job, CommandOutcome::failure("an earlier command on this file has not finished: the disk does not answer",
                                                          "timeout", job->path));
                continue;
            }
            self->running = job;
            self->startedAt = Clock::now();
            // Wakes the watcher to arm this job's deadline; the lock is then released so that
            // submit and the watcher can run while the job does.
            self->changed.notify_all();
            lock.unlock();
            CommandOutcome outcome = job->work();
            lock.lock();
            // The watcher has already answered this job and started a successor, so the result is
            // dropped. Removing the job from stalled lets commands on its paths run again.
            if (generation != self->generation) {
                // Given up on while it ran: the timeout was answered; a fresh worker has the queue.
                std::erase(self->stalled, job);
                self->changed.notify_all();
                return;
            }
            self->running = nullptr;
            self->answer(job, std::move(outcome));
        }
    }

    static void watch(const std::shared_ptr<State>& self) {
        std::unique_lock lock(self->mutex);
        while (!self->stopping) {
            if (!self->running) {
                self->changed.wait(lock);
                continue;
            }
            const Clock::time_point deadline = self->startedAt + self->bound;
            const std::shared_ptr<Job> job = self->running;
            // True means the job finished or was replaced, or the queue is stopping, before
            // startedAt + bound; false means the job is still running at that deadline.
            if (self->changed.wait_until(lock, deadline, [&] { return self->stopping || self->running != job; })) continue;
            // Stalled: answer now, leave the thread to the system, go on with a fresh one.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(self->bound).count();
            // The bound is shown in whole seconds, truncated: 5000 ms reads "5 s" and 1500 ms
            // reads "1 s".
            self->answer(job, CommandOutcome::failure("the disk did not answer within " + std::to_string(seconds) + " s", "timeout",
                                                      job->path));
            self->stalled.push_back(job);
            self->running = nullptr;
            // The new generation retires the stuck worker once its call returns, and the fresh
            // thread starts with it.
            const unsigned next = ++self->generation;
            std::thread(work, self, next).detach();
            self->changed.notify_all();
        }
    }
};

CommandQueue::CommandQueue(Post post, std::chrono::milliseconds bound) : state_(std::make_shared<State>()) {
    state_->post = std::move(post);
    state_->bound = bound;
    // Both threads are detached and keep the State alive through their shared_ptr. The first
    // worker runs with generation 0.
    std::thread(State::work, state_, state_->generation).detach();
    std::thread(State::watch, state_).detach();
}

CommandQueue::~CommandQueue() {
    std::lock_guard lock(state_->mutex);
    // The destructor does not join; each thread leaves at its next check of stopping.
    state_->stopping = true;
    state_->changed.notify_all();
}

void CommandQueue::submit(Job job) {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(std::make_shared<Job>(std::move(job)));
    state_->changed.notify_all();
}

}  // namespace folioloom::app
