/*
 * Runs one piece of work on a new pthread whose stack size is set through thread attributes, then
 * joins it, so the caller blocks until the work ends. ThreadAttributes destroys the attributes
 * only when their initialisation succeeded.
 */
#include "large_stack_thread.hpp"

#include <pthread.h>

namespace folioloom::app {
namespace {

void* runWork(void* argument) {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
}

class ThreadAttributes {
public:
    ThreadAttributes() { ok_ = pthread_attr_init(&attributes_) == 0; }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    ~ThreadAttributes() {
        if (ok_) pthread_attr_destroy(&attributes_);
    }
    bool ok() const { return ok_; }
    pthread_attr_t* get() { return &attributes_; }

private:
    pthread_attr_t attributes_{};
    bool ok_ = false;
};

}  // namespace

bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()>& work) {
    ThreadAttributes attributes;
    if (!attributes.ok() || pthread_attr_setstacksize(attributes.get(), stackSize) != 0) return false;
    pthread_t thread;
    if (pthread_create(&thread, attributes.get(), runWork, const_cast<std::function<void()>*>(&work)) != 0) {
        return false;
    }
    // Joining before returning keeps `work`, which runWork reaches only by address, alive for the
    // whole run of the thread.
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace folioloom::app
