#pragma once
// The program's logic thread and everything that holds it: Pause, the end of
// the program, and the waits of its operations (a key, a dialog, a sleep, a
// palette load).
//
// Every runtime operation called on the logic thread first passes gate():
// it holds there while the user has paused the program and throws
// ProgramShutdown once the program has to end. Every wait ends, with
// ProgramShutdown, when request_shutdown() is called. On the user-interface
// thread (the program's mouse and menu routines run there) the gate never
// holds and never throws.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zeno {

class LogicThread {
 public:
  // Made on the user-interface thread.
  LogicThread();
  // Requests the end and joins the thread.
  ~LogicThread();
  LogicThread(const LogicThread&) = delete;
  LogicThread& operator=(const LogicThread&) = delete;

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

  // Runs, on a thread of its own at below-normal priority named
  // "zeno-logic": `entry`; then, however it ended (ProgramShutdown quietly,
  // other exceptions reported on stderr), `entry_ended`, which ends what
  // still runs against the windows; then `at_shutdown`; then `finished` with
  // the exit code (0, or 1 after an exception other than ProgramShutdown).
  // At most one program; false when one has been started already.
  bool start(std::function<void()> entry, std::function<void()> entry_ended, std::function<void()> at_shutdown,
             std::function<void(int exit_code)> finished);
  bool running() const { return running_.load(); }
  // Waits until the thread has ended and joins it.
  void join();

  bool paused() const { return paused_.load(); }
  void set_paused(bool paused);
  // From now on every gate and every wait of the logic thread throws
  // ProgramShutdown. Any thread; idempotent.
  void request_shutdown();
  bool shutdown_requested() const { return shutdown_.load(); }

  // Holds while paused, throws ProgramShutdown after the end was requested.
  void gate() {
    if (paused_.load(std::memory_order_relaxed) || shutdown_.load(std::memory_order_relaxed)) gate_slow();
  }

  // Waits until `done` holds (checked with the wait lock held) or the end
  // was requested (throws ProgramShutdown). A timeout in milliseconds < 0
  // waits without limit; returns false on timeout.
  bool wait_for(const std::function<bool()>& done, int timeout_ms = -1);
  // Changes what a wait waits for: runs `change` with the wait lock held,
  // then wakes every wait to look again.
  void update(const std::function<void()>& change);
  // Runs `read` with the wait lock held.
  template <class F>
  auto locked(F&& read) {
    std::lock_guard lock(mutex_);
    return read();
  }

 private:
  void gate_slow();

  const std::thread::id ui_thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> shutdown_{false};
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace zeno
