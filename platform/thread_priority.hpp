#pragma once
// Running a thread below the priority of the rest of the program, as the
// logic thread and the pixel workers do, so that the user-interface thread
// stays responsive while they compute.

namespace zeno {

// How far below the thread that starts them those threads run (nice steps).
inline constexpr int background_nice_steps = 5;

// Raises the calling thread's own nice value by `steps` (at most to 19).
// Only this thread is affected; a failure leaves it as it was.
void lower_thread_priority(int steps = background_nice_steps);

}  // namespace zeno
