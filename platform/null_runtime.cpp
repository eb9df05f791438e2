/*
 * Tracks the current drawing position for the windowless runtime and sleeps for real; its other
 * operations do nothing.
 */
#include "platform/null_runtime.hpp"

#include <chrono>
#include <thread>

namespace zeno {

// Returns the position from before the move; line_to moves it too.
Point NullRuntime::move_to(int x, int y) {
  const Point previous = position_;
  position_ = {x, y};
  return previous;
}

void NullRuntime::line_to(int x, int y) { position_ = {x, y}; }

void NullRuntime::sleep_ms(int milliseconds) {
  // Zero or negative durations return at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zeno
