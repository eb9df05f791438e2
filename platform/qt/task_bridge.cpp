#include "platform/qt/task_bridge.hpp"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zeno {

TaskBridge::TaskBridge(QObject* parent) : QObject(parent), ui_thread_(std::this_thread::get_id()) {
  bell_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (bell_fd_ >= 0) {
    bell_ = new QSocketNotifier(bell_fd_, QSocketNotifier::Read, this);
    connect(bell_, &QSocketNotifier::activated, this, &TaskBridge::bell_rung);
  }
}

TaskBridge::~TaskBridge() {
  delete bell_;
  if (bell_fd_ >= 0) ::close(bell_fd_);
}

void TaskBridge::post(std::function<void()> task) {
  if (on_ui_thread()) {
    task();
    return;
  }
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = posted_.empty();
    posted_.push_back(std::move(task));
  }
  // The queue carries the work; the bell only wakes the event loop, so that
  // nothing but this queue and its mutex passes between the threads.
  if (first) {
    const uint64_t one = 1;
    if (bell_fd_ < 0 || ::write(bell_fd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
      QMetaObject::invokeMethod(this, &TaskBridge::run_posted, Qt::QueuedConnection);
  }
}

void TaskBridge::bell_rung() {
  uint64_t count;
  while (::read(bell_fd_, &count, sizeof count) > 0) {
  }
  run_posted();
}

void TaskBridge::run_posted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(posted_);
  }
  for (auto& task : tasks) task();
}

}  // namespace zeno
