/*
 * Runs the program on a thread of its own and coordinates it with the user-interface thread
 * through one mutex and one condition variable: pause, shutdown and whatever a wait tests are
 * changed through update(), which wakes every wait. gate_slow and wait_for sleep on that condition
 * until their predicate or shutdown holds, and then throw ProgramShutdown for shutdown. The thread
 * id taken at construction lets gate_slow pass the user-interface thread straight through.
 */
#include "platform/qt/logic_thread.hpp"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/runtime.hpp"
#include "platform/thread_priority.hpp"

namespace zeno {

LogicThread::LogicThread() : ui_thread_(std::this_thread::get_id()) {}

LogicThread::~LogicThread() {
  request_shutdown();
  join();
}

bool LogicThread::start(std::function<void()> entry, std::function<void()> entry_ended,
                        std::function<void()> at_shutdown, std::function<void(int)> finished) {
  // running_ is set before the thread starts, so a second start fails at once; a finished thread
  // that was never joined also blocks one through joinable().
  if (thread_.joinable() || running_.load()) return false;
  running_.store(true);
  thread_ = std::thread([this, entry = std::move(entry), entry_ended = std::move(entry_ended),
                         at_shutdown = std::move(at_shutdown), finished = std::move(finished)] {
    lower_thread_priority();
    pthread_setname_np(pthread_self(), "zeno-logic");
    int exit_code = 0;
    try {
      if (entry) entry();
    } catch (const ProgramShutdown&) {
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zenoplot: %s\n", e.what());
      exit_code = 1;
    } catch (...) {
      std::fputs("zenoplot: the program ended with an unknown error\n", stderr);
      exit_code = 1;
    }
    // Nothing more of the program runs against the windows; what it still
    // has to do (close its files) it does now.
    if (entry_ended) entry_ended();
    try {
      if (at_shutdown) at_shutdown();
    } catch (...) {
      std::fputs("zenoplot: closing the program's files failed\n", stderr);
      exit_code = 1;
    }
    // Cleared before finished runs, so finished already sees running() false.
    running_.store(false);
    if (finished) finished(exit_code);
  });
  return true;
}

void LogicThread::join() {
  // Joining from the thread itself would throw, so join does nothing there, for instance when the
  // destructor runs on the logic thread.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LogicThread::set_paused(bool paused) {
  update([&] { paused_.store(paused); });
}

void LogicThread::request_shutdown() {
  update([&] { shutdown_.store(true); });
}

void LogicThread::gate_slow() {
  if (on_ui_thread()) return;  // the user-interface thread is never held
  std::unique_lock lock(mutex_);
  // The predicate rechecks both flags after every wake; gate's relaxed loads only decide whether
  // to come here.
  changed_.wait(lock, [this] { return shutdown_.load() || !paused_.load(); });
  if (shutdown_.load()) throw ProgramShutdown{};
}

bool LogicThread::wait_for(const std::function<bool()>& done, int timeout_ms) {
  std::unique_lock lock(mutex_);
  // done runs with the mutex held, so what it reads has to be changed through update to be seen
  // and to wake the wait.
  const auto ready = [&] { return shutdown_.load() || done(); };
  bool met = true;
  if (timeout_ms < 0)
    changed_.wait(lock, ready);
  else
    met = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  // Shutdown wins over both a met condition and a timeout.
  if (shutdown_.load()) throw ProgramShutdown{};
  return met;
}

void LogicThread::update(const std::function<void()>& change) {
  {
    std::lock_guard lock(mutex_);
    if (change) change();
  }
  // Notifying after unlocking spares the woken waits from blocking on the mutex at once.
  changed_.notify_all();
}

}  // namespace zeno
