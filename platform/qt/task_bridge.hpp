#pragma once
// Work handed to the user-interface thread.
//
// Widgets belong to the user-interface thread; the logic thread changes
// them by posting a task, which runs there in the order posted and never
// makes the poster wait. The queue and its mutex are all that passes between
// the threads; an eventfd rings the user-interface thread's event loop when
// the queue gets its first task.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace zeno {

class TaskBridge : public QObject {
  Q_OBJECT

 public:
  // Made on the user-interface thread, which it then serves.
  explicit TaskBridge(QObject* parent = nullptr);
  ~TaskBridge() override;

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

  // Runs `task` on the user-interface thread: at once when called there,
  // else queued behind the tasks posted before it. Any thread.
  void post(std::function<void()> task);

 private:
  void bell_rung();
  void run_posted();

  const std::thread::id ui_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
  int bell_fd_ = -1;                  // written when the queue gets its first task
  QSocketNotifier* bell_ = nullptr;   // owned
};

}  // namespace zeno
