#include "platform/qt/status_line.hpp"

#include <QLabel>
#include <QStatusBar>

#include "platform/qt/task_bridge.hpp"

namespace zeno {

StatusLine::StatusLine(QStatusBar& bar, TaskBridge& tasks) : label_(new QLabel(&bar)), tasks_(tasks) {
  label_->setTextFormat(Qt::PlainText);
  label_->setObjectName(QStringLiteral("zeno_status"));
  // A long text is cut at the frame's edge rather than widening the frame.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addWidget(label_, 1);
  coalesce_.setSingleShot(true);
  coalesce_.setInterval(refresh_interval_ms);
  connect(&coalesce_, &QTimer::timeout, this, &StatusLine::refresh);
  clock_.setInterval(clock_interval_ms);
  connect(&clock_, &QTimer::timeout, this, &StatusLine::refresh);
}

void StatusLine::report(const StatusReport& report) {
  bool phase_changed;
  {
    std::lock_guard lock(mutex_);
    phase_changed = report.phase != latest_.phase;
    latest_ = report;
  }
  // One task on its way is enough: it shows whatever is latest by then. A
  // new phase goes out even so, to be shown at once.
  if (!posted_.exchange(true) || phase_changed) tasks_.post([this] { changed(); });
}

void StatusLine::changed() {
  StatusPhase phase;
  {
    std::lock_guard lock(mutex_);
    phase = latest_.phase;
  }
  if (phase != shown_phase_)
    refresh();
  else if (!coalesce_.isActive())
    coalesce_.start();
}

void StatusLine::refresh() {
  coalesce_.stop();
  StatusReport r;
  {
    std::lock_guard lock(mutex_);
    r = latest_;
    posted_.store(false);
  }
  shown_phase_ = r.phase;
  if (r.phase == StatusPhase::computing && !paused_) {
    if (!clock_.isActive()) clock_.start();
  } else {
    clock_.stop();
  }
  const QString text = paused_ ? QString::fromUtf8(paused_text)
                               : QString::fromStdString(status_text(r, StatusClock::now()));
  if (label_->text() != text) label_->setText(text);
}

void StatusLine::set_paused(bool paused) {
  paused_ = paused;
  refresh();
}

QString StatusLine::text() const { return label_->text(); }

}  // namespace zeno
