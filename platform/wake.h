// Wakes the window host's main loop from any thread. The loop sleeps until the game's next due
// moment or the next input; work that ends on another thread (a transfer, a picture drawn in the
// background, a video frame) calls wakeMainLoop() so that its result is taken at once.
#pragma once

#include <atomic>

namespace he {

namespace detail {
inline std::atomic<void (*)()> mainLoopWaker{nullptr};
}  // namespace detail

// The host's waker (nullptr: none; headless and scripted runs step their own clock).
inline void setMainLoopWaker(void (*waker)()) { detail::mainLoopWaker.store(waker); }
inline void wakeMainLoop() {
  if (auto* f = detail::mainLoopWaker.load()) f();
}

}  // namespace he
