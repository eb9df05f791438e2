#pragma once
// The reports the window shows about the picture (platform/status.hpp),
// made from the session and sent to the window runtime. The session keeps
// the report of the current picture, so every report carries when the
// picture began.

#include <cstdint>

#include "driver/session.hpp"

namespace zeno {

struct ElapsedTime;

// A picture of width x height begins: no rows yet (a deep picture's
// reference orbit is still to come). A deep picture tells its depth.
void report_picture_started(Session& s, int32_t rows_total);
// One more row is done; the iterations so far are the session's total.
void report_row_done(Session& s, int32_t rows_done);
// The picture is complete, computed in `time` (as the run log records it).
void report_picture_complete(Session& s, const ElapsedTime& time);
// Nothing to report: the case is over.
void report_idle(Session& s);

}  // namespace zeno
