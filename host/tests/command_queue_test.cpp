// The workspace commands' queue off the main thread: replies in arrival order,
// a stalled command answered with a timeout naming its file while the rest of
// the queue goes on, and nothing overtaking a stalled command on its file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "command_queue.hpp"
#include "command_router.hpp"

namespace app = folioloom::app;
using app::CommandOutcome;
using namespace std::chrono_literals;

namespace {

// Stands in for the main loop: replies wait here until the test runs them.
class MainLoop {
public:
    app::CommandQueue::Post post() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            arrived_.notify_all();
        };
    }
    // Runs the next reply; false when none came within the wait.
    bool runNext(std::chrono::milliseconds wait = 5000ms) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, wait, [&] { return !tasks_.empty(); })) return false;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> tasks_;
};

struct Answer {
    std::string label;
    CommandOutcome outcome;
};

app::CommandQueue::Job job(std::string rel, std::function<CommandOutcome()> work, std::vector<Answer>& answers) {
    app::CommandQueue::Job made;
    made.paths = {app::commandPath("/ws", rel)};
    made.path = rel;
    made.work = std::move(work);
    made.reply = [&answers, rel](CommandOutcome outcome) { answers.push_back({rel, std::move(outcome)}); };
    return made;
}

}  // namespace

TEST(CommandQueue, AnswersInTheOrderTheCommandsArrived) {
    MainLoop loop;
    std::vector<Answer> answers;
    app::CommandQueue queue(loop.post(), 5000ms);
    for (int i = 0; i < 50; ++i) {
        queue.submit(job("f" + std::to_string(i), [i] { return CommandOutcome::success(i); }, answers));
    }
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(loop.runNext());
    ASSERT_EQ(answers.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(answers[i].outcome.value, i);
}

TEST(CommandQueue, AStalledCommandTimesOutNamingItsFileWhileTheQueueGoesOn) {
    MainLoop loop;
    std::vector<Answer> answers;
    std::atomic<bool> release{false};
    app::CommandQueue queue(loop.post(), 150ms);
    queue.submit(job("Book/stalled.md", [&] {
        while (!release) std::this_thread::sleep_for(5ms);
        return CommandOutcome::success("late");
    }, answers));
    queue.submit(job("Book/other.json", [] { return CommandOutcome::success("other"); }, answers));
    queue.submit(job("Book", [] { return CommandOutcome::success("folder around it"); }, answers));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(loop.runNext());
    release = true;
    // the stalled command's own late result is never delivered: it was answered already
    EXPECT_FALSE(loop.runNext(300ms));

    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].label, "Book/stalled.md");
    EXPECT_EQ(answers[0].outcome.code, "timeout");
    EXPECT_EQ(answers[0].outcome.path, "Book/stalled.md");
    EXPECT_EQ(answers[1].outcome.value, "other");
    EXPECT_EQ(answers[2].outcome.code, "timeout");
    EXPECT_EQ(answers[2].outcome.path, "Book");

    // once the stalled one has ended, its file is served again
    queue.submit(job("Book/stalled.md", [] { return CommandOutcome::success("again"); }, answers));
    ASSERT_TRUE(loop.runNext());
    EXPECT_EQ(answers.back().outcome.value, "again");
}

TEST(CommandQueue, PathsOverlapWhenOneHoldsTheOther) {
    struct Case {
        const char* a;
        const char* b;
        bool overlap;
    };
    const Case cases[] = {
        {"/ws/Book/a.md", "/ws/Book/a.md", true},
        {"/ws/Book", "/ws/Book/a.md", true},
        {"/ws/", "/ws/Book/a.md", true},
        {"/ws/Book/a.md", "/ws/Book/b.md", false},
        {"/ws/Book2/a.md", "/ws/Book/a.md", false},
        {"/ws/./Book//a.md", "/ws/Book/a.md", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(app::pathsOverlap(c.a, c.b), c.overlap);
    }
}

TEST(CommandRouter, RefusesToServeACommandMissingFromTheSharedTable) {
    app::CommandRouter router;
    EXPECT_THROW(router.addSync("ws_frobnicate", [](const folioloom::workspace::Json&) { return nullptr; }), std::logic_error);
    EXPECT_NO_THROW(router.addSync("app_info", [](const folioloom::workspace::Json&) { return nullptr; }));
}
