/*
 * Computes one picture on the logic thread. row_order lists the rows from the middle outwards, and
 * make_picture_job fixes everything deciding needs. DecidedRows lets the workers decide rows
 * ahead, and render_picture paints and writes each row in turn, polling the stop flags after each
 * one. decide_row is the plain sequential way to decide a row, and row_imaginary and column_real
 * map rows and columns to the plane. The clock helpers time the picture for the run log's timing
 * line, which is written only after the last row.
 */
#include "driver/render.hpp"

#include <ctime>
#include <stdexcept>

#include "driver/deep_zoom.hpp"
#include "driver/paint.hpp"
#include "driver/status_reports.hpp"
#include "driver/view.hpp"
#include "platform/runtime.hpp"

namespace zeno {

TimeOfDay local_time_of_day() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<int16_t>(local.tm_hour);
  t.minute = static_cast<int16_t>(local.tm_min);
  t.second = static_cast<int16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second stays in its minute
  // Nanoseconds become hundredths by truncation: 123456789 ns gives 123 ms, then 12.
  t.hundredth = static_cast<int16_t>(now.tv_nsec / 1000000 / 10);
  return t;
}

ElapsedTime elapsed_time(const TimeOfDay& start, const TimeOfDay& end) {
  int32_t end_minute = end.minute;
  int32_t end_hour = end.hour;

  // Borrowing example: start 10:59:58.90, end 11:00:01.20. Hundredths are -70 and whole seconds
  // -57, so seconds is -57.7. Adding 60 gives 2.3 and makes end_minute -1. Minutes are then -1-59
  // = -60, which becomes 0 with end_hour 10, so hours is 0.
  const int32_t hundredths = end.hundredth - start.hundredth;
  const int32_t whole = end.second - start.second;
  float seconds = static_cast<float>(static_cast<long double>(hundredths) * static_cast<long double>(0.01f) +
                                     static_cast<long double>(whole));
  if (seconds < 0.0f) {
    seconds = static_cast<float>(static_cast<long double>(seconds) + 60.0L);
    end_minute -= 1;
  } else if (seconds >= 60.0f) {
    seconds = static_cast<float>(static_cast<long double>(seconds) - 60.0L);
    end_minute += 1;
  }

  int32_t minutes = end_minute - start.minute;
  if (minutes < 0) {
    minutes += 60;
    end_hour -= 1;
  } else if (minutes >= 60) {
    minutes -= 60;
    end_hour += 1;
  }

  int32_t hours = end_hour - start.hour;
  if (hours < 0) hours += 24;  // past midnight
  return {hours, minutes, seconds};
}

std::vector<int> row_order(int height) {
  std::vector<int> order;
  if (height <= 0) return order;
  order.reserve(static_cast<std::size_t>(height));
  // Marks rows already emitted, so a row is never listed twice when a equals b or was reached
  // before. Height 5 gives 2,1,3,0,4; height 4 gives 2,1,0,3.
  std::vector<bool> produced(static_cast<std::size_t>(height), false);
  const int center_row = height / 2;
  for (int i = 0; i <= center_row; ++i) {
    const int a = center_row - i;
    const int b = height - 1 - a;
    for (int r : {a, b}) {
      if (!produced[static_cast<std::size_t>(r)]) {
        produced[static_cast<std::size_t>(r)] = true;
        order.push_back(r);
      }
    }
  }
  return order;
}

PictureJob make_picture_job(Session& s) {
  prepare_angle_table(s.engine.angles, s.params.angle);
  PictureJob job;
  job.width = s.params.width;
  job.center_column = s.view.center_column;
  job.center_row = s.view.center_row;
  // The sum is taken in 64 bits, so no centre row and axis offset can overflow it.
  job.axis_row = static_cast<int64_t>(s.view.center_row) + s.view.axis_offset;
  job.pixel_spacing = s.view.pixel_spacing;
  job.row_spacing = s.view.row_spacing;
  job.center_x = s.params.center_x;
  job.center_y = s.params.center_y;
  job.rule = PixelRule{s.view.iteration_limit, s.view.border_iterations, s.view.border_distance, s.params.angle,
                       s.params.last_color_index};
  job.angles = &s.engine.angles;
  if (s.deep_picture.active) job.deep = &s.deep_picture;
  return job;
}

double row_imaginary(const PictureJob& job, int r) {
  if (r == job.axis_row) return 0.0;  // the real axis, exactly
  // The product and the sum are formed in long double and rounded to double once. Rows above the
  // centre (smaller r) get larger imaginary parts.
  return static_cast<double>(static_cast<long double>(job.center_row - r) * static_cast<long double>(job.row_spacing) +
                             static_cast<long double>(job.center_y));
}

double column_real(const PictureJob& job, int c) {
  return static_cast<double>(static_cast<long double>(c - job.center_column) *
                                 static_cast<long double>(job.pixel_spacing) +
                             static_cast<long double>(job.center_x));
}

void decide_row(const PictureJob& job, int r, RowDecisions& out) {
  // Deep pictures take per-column and per-row offsets from the deep view and iterate them against
  // the reference orbit; the binary64 centre and spacings are not used.
  if (job.deep != nullptr) {
    const DeepPicture& deep = *job.deep;
    const long double dc_im = deep.view.dc_im[static_cast<std::size_t>(r)];
    for (int c = 0; c < job.width; ++c) {
      const PixelDecision d =
          decide_deep_pixel(deep.orbit, deep.view.dc_re[static_cast<std::size_t>(c)], dc_im, deep.rule, *job.angles);
      out.index[static_cast<std::size_t>(c)] = d.index;
      out.iterations[static_cast<std::size_t>(c)] = d.iterations;
    }
    return;
  }
  const double y = row_imaginary(job, r);
  for (int c = 0; c < job.width; ++c) {
    const PixelDecision d = decide_pixel(column_real(job, c), y, job.rule, *job.angles);
    out.index[static_cast<std::size_t>(c)] = d.index;
    out.iterations[static_cast<std::size_t>(c)] = d.iterations;
  }
}

void paint_and_write_row(Session& s, int r, const RowDecisions& decisions) {
  const int width = s.params.width;
  for (int c = 0; c < width; ++c) {
    // The running total feeds the timing line written when the picture completes.
    s.iteration_total += decisions.iterations[static_cast<std::size_t>(c)];
    s.row_buffer[static_cast<std::size_t>(c)] = decisions.index[static_cast<std::size_t>(c)];
  }
  // The row is painted before it is written, so a row whose write throws is still on screen.
  paint_row(r, s.row_buffer.data(), width);
  write_picture_row(s.picture, s.params, r, s.row_buffer.data());
}

namespace {

void prepare_picture_window(Session& s) {
  const int32_t w = s.params.width;
  const int32_t h = s.params.height;
  load_palette(s.palette);
  draw_diagonals(w, h, s.params.last_color_index);

  InteractionState& in = s.interaction;
  // Clears the button and stop flags left from the previous picture or its colour cycling, which
  // would otherwise end this picture after its first row. The mouse position starts at the centre
  // pixel.
  in.right_button_down.store(false);
  in.left_button_down.store(false);
  in.mouse_x.store(s.view.center_column);
  in.mouse_y.store(s.view.center_row);
  in.new_case_requested.store(false);
  in.stop_requested.store(false);

  set_zoom_box_defaults(s.params, s.view);
  // A deep picture lies beyond the ceiling the smallest box width keeps to.
  if (s.deep_picture.active) s.view.min_zoom_box_width = 2;

  // The right-button handler is removed. Left down and up are handled only when the session has a
  // mouse routine.
  gw_unregister_mouse(picture_unit, mouse_right_down);
  if (s.on_mouse) {
    gw_register_mouse(picture_unit, mouse_left_down, s.on_mouse);
    gw_register_mouse(picture_unit, mouse_left_up, s.on_mouse);
  }

  s.palette_rotated = false;
  s.iteration_total = 0;
}

}  // namespace

void render_picture(Session& s) {
  if (s.params.width < 1 || s.params.width > max_picture_width || s.params.height < 1)
    throw std::invalid_argument("render_picture: picture size out of range");

  // Cleared first, so every early return below leaves the picture incomplete.
  s.loop.picture_complete = false;
  prepare_picture_window(s);
  const TimeOfDay start = local_time_of_day();

  // The reference orbit of a deep picture comes first, and goes with the
  // picture: it may be large.
  struct OrbitRelease {
    DeepPicture& picture;
    // Runs on every way out, including the early returns and a thrown FileError, so a large orbit
    // never outlives its picture.
    ~OrbitRelease() { picture.orbit = ReferenceOrbit{}; }
  } release{s.deep_picture};
  const std::vector<int> order = row_order(s.params.height);
  const int rows_total = static_cast<int>(order.size());
  // The window hears of the picture (and of its depth) before the reference.
  report_picture_started(s, rows_total);
  // A reference orbit cut short by a stop request ends the picture before any row is decided.
  if (s.deep_picture.active && !compute_deep_reference(s.deep_picture, s.interaction)) return;

  const PictureJob job = make_picture_job(s);
  // The workers decide the rows ahead of this loop; leaving it, however it
  // happens, stops them and drops what they decided ahead.
  DecidedRows decided(s.workers, job, order, worker_count(s.threads));
  int rows_done = 0;
  for (int r : order) {
    // rows_done indexes the decided rows in the same order as `order`.
    paint_and_write_row(s, r, decided.row(static_cast<std::size_t>(rows_done)));
    ++rows_done;
    report_row_done(s, rows_done);
    if (s.on_row_done) s.on_row_done(rows_done, rows_total);
    // Polled only after a row is written, so the row in progress is always finished.
    if (leave_requested(s.interaction)) return;
  }

  // The picture is whole: it gets its name (when it is published only now)
  // before anything else can fail, so a later failure never costs it.
  complete_picture_file(s.picture);
  s.loop.picture_complete = true;
  const ElapsedTime t = elapsed_time(start, local_time_of_day());
  write_timing_line(s.run_log, s.iteration_total, t.hours, t.minutes, t.seconds);
  report_picture_complete(s, t);
}

}  // namespace zeno
