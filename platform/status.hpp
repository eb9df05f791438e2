#pragma once
// What the program tells its window about the work in hand, for a status
// bar and for marks on the picture that are not part of it: the picture
// being computed (rows, iterations, time), the completed picture, and the
// zoom box with the view it leads to.
//
// The logic thread sends a whole report whenever something changes (after a
// row, when the box moves); a runtime shows the latest one at its own pace
// and a runtime without a status bar ignores them. Reports never change what
// is drawn into a window.
//
// To show more, add a field to StatusReport, fill
// it where the report is made (driver/status_reports.cpp) and write it in
// status_text().

#include <chrono>
#include <cstdint>
#include <string>

namespace zeno {

using StatusClock = std::chrono::steady_clock;

enum class StatusPhase : uint8_t {
  idle,       // nothing to report: the dialog, the help page
  computing,  // a picture is being computed
  complete,   // the picture is complete (its colours may rotate)
  zoom_box,   // the zoom box is up
};

// The picture of the current case.
struct PictureProgress {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rows_done = 0;
  int32_t rows_total = 0;
  // A deep picture's magnification ("9.895605 \u00d7 10^51"); empty for a
  // standard one.
  std::string depth;
  int64_t iterations = 0;           // so far; when complete, the total
  StatusClock::time_point started;  // when the picture began
  StatusClock::time_point updated;  // when the last row was done
  // When complete: the computing time as the run log records it.
  int32_t hours = 0;
  int32_t minutes = 0;
  float seconds = 0.0f;
};

// The zoom box: where it is drawn and the view it asks for.
struct ZoomBoxReport {
  // The box as drawn over the picture (both corners included); left and top
  // are negative when the box is larger than the picture.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // The next view in picture pixels: centred on this pixel, `width` x
  // `height` pixels of the current picture.
  int32_t center_column = 0, center_row = 0;
  int32_t width = 0, height = 0;
  // The next view in the plane.
  double next_center_x = 0.0;
  double next_center_y = 0.0;
  double next_pixel_spacing = 0.0;
  float next_magnification = 0.0f;
  // With deep zoom on and the next view beyond the ceiling, its
  // magnification as `depth` says it (next_magnification is then only the
  // text rounded to binary32, up to its largest finite value); else empty.
  std::string next_depth;
  // Picture width / box width: above 1 the next view zooms in, below 1 out.
  double factor = 1.0;

  // The drawn box lies inside the picture (it does unless it zooms out).
  bool drawn_whole(int32_t picture_width, int32_t picture_height) const {
    return left >= 0 && top >= 0 && right < picture_width && bottom < picture_height;
  }
};

struct StatusReport {
  StatusPhase phase = StatusPhase::idle;
  PictureProgress picture;
  ZoomBoxReport box;  // phase zoom_box
};

// The status bar's text for `report` at time `now`; empty when idle.
std::string status_text(const StatusReport& report, StatusClock::time_point now);

// What the status bar shows while the runtime holds the program.
inline constexpr const char* paused_text = "Paused";

// Pieces of the texts, for reuse: 1234567 as "1,234,567"; seconds as "0:07",
// "12:07" or "1:02:07"; a rate as "850 k", "152 M" or "3.2 G".
std::string grouped(int64_t value);
std::string clock_time(double seconds);
std::string per_second(double rate);

}  // namespace zeno
