#pragma once
// The frame's status bar: what the program last reported about its work
// (platform/status.hpp), or "Paused" while the runtime holds the program.
//
// Reports arrive from the logic thread as often as it likes (after every
// row, on every move of the zoom box); the bar is rewritten a few times a
// second at most, at once when the phase changes, and once a second while a
// picture is computed so that its clock runs. Nothing ticks while the
// program waits.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>

#include "platform/status.hpp"

class QLabel;
class QStatusBar;

namespace zeno {

class TaskBridge;

class StatusLine : public QObject {
  Q_OBJECT

 public:
  // How long a report may wait before the bar shows it.
  static constexpr int refresh_interval_ms = 250;
  // The computing clock's tick.
  static constexpr int clock_interval_ms = 1000;

  StatusLine(QStatusBar& bar, TaskBridge& tasks);

  // Any thread: the latest report.
  void report(const StatusReport& report);
  // User-interface thread.
  void set_paused(bool paused);
  QString text() const;
  // Rewrites the bar from the latest report now.
  void refresh();

 private:
  void changed();

  QLabel* label_;
  TaskBridge& tasks_;
  mutable std::mutex mutex_;
  StatusReport latest_;            // under mutex_
  std::atomic<bool> posted_{false};
  // User-interface thread only.
  StatusPhase shown_phase_ = StatusPhase::idle;
  bool paused_ = false;
  QTimer coalesce_;                // single shot: a report waiting to be shown
  QTimer clock_;                   // while computing
};

}  // namespace zeno
