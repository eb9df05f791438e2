/*
 * Fills the session's StatusReport for each stage of a picture and sends it to the window runtime
 * with gw_report_status. report_picture_started resets the whole report, so it must come first;
 * the row, completion and idle reports then change only their own fields and keep the start time
 * set there.
 */
#include "driver/status_reports.hpp"

#include "driver/deep_zoom.hpp"
#include "driver/render.hpp"
#include "platform/runtime.hpp"

namespace zeno {

void report_picture_started(Session& s, int32_t rows_total) {
  StatusReport& r = s.status;
  r = StatusReport{};
  r.phase = StatusPhase::computing;
  r.picture.width = s.params.width;
  r.picture.height = s.params.height;
  r.picture.rows_total = rows_total;
  // Only a deep picture gets a depth text; otherwise the field keeps the value the reset gave it.
  if (s.deep_picture.active) r.picture.depth = depth_text(s.params.deep.magnification);
  r.picture.started = StatusClock::now();
  r.picture.updated = r.picture.started;
  gw_report_status(r);
}

void report_row_done(Session& s, int32_t rows_done) {
  PictureProgress& p = s.status.picture;
  p.rows_done = rows_done;
  p.iterations = s.iteration_total;
  p.updated = StatusClock::now();
  gw_report_status(s.status);
}

void report_picture_complete(Session& s, const ElapsedTime& time) {
  StatusReport& r = s.status;
  r.phase = StatusPhase::complete;
  r.picture.iterations = s.iteration_total;
  r.picture.hours = time.hours;
  r.picture.minutes = time.minutes;
  r.picture.seconds = time.seconds;
  gw_report_status(r);
}

void report_idle(Session& s) {
  s.status.phase = StatusPhase::idle;
  gw_report_status(s.status);
}

}  // namespace zeno
