#pragma once

#include <cstddef>
#include <functional>

namespace folioloom::app {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Runs `work` on a thread of its own with the given stack size and waits for it.
// Returns false when the thread cannot be started.
bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()>& work);

}  // namespace folioloom::app
