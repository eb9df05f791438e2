/*
 * Turns a StatusReport into the status bar's text. A computing picture shows its rows, percent,
 * depth, elapsed time, an estimate of the time left and an iteration rate. A complete one shows
 * its total iterations and run time, and a zoom box shows the next view's centre, magnification
 * and factor. Every number goes through format, a snprintf into a fixed buffer, or through the
 * exported grouped, clock_time and per_second.
 */
#include "platform/status.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zeno {

namespace {

const std::string separator = " \u00b7 ";

std::string format(const char* pattern, auto... values) {
  char buffer[160];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
  // n is the length snprintf would have written, so a longer text is cut to the 159 characters in
  // the buffer; a negative n from an encoding error gives an empty string.
  return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

double seconds_between(StatusClock::time_point from, StatusClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The computing time as the run log records it, the way a person reads it.
std::string run_time(const PictureProgress& p) {
  // 1 hour, 2 minutes and 7.5 seconds read "1 h 02 min 07.5 s".
  if (p.hours > 0) return format("%d h %02d min %04.1f s", p.hours, p.minutes, static_cast<double>(p.seconds));
  if (p.minutes > 0) return format("%d min %04.1f s", p.minutes, static_cast<double>(p.seconds));
  return format("%.2f s", static_cast<double>(p.seconds));
}

std::string computing_text(const PictureProgress& p, StatusClock::time_point now) {
  // A floor of 1 keeps a report with no rows from dividing by zero; 100LL keeps the product from
  // overflowing. 300 of 1024 rows gives 29 %.
  const int32_t total = std::max(p.rows_total, 1);
  const int percent = static_cast<int>(100LL * p.rows_done / total);
  std::string text = format("Computing: %d of %d rows (%d %%)", p.rows_done, p.rows_total, percent);
  if (!p.depth.empty()) text += separator + "deep, magnification " + p.depth;
  text += separator + clock_time(std::max(seconds_between(p.started, now), 0.0)) + " elapsed";
  const double busy = seconds_between(p.started, p.updated);
  if (p.rows_done > 0 && p.rows_done < p.rows_total && busy > 0.0) {
    // Every row has as many pixels, so time per row done so far times the
    // rows still to do.
    const double left = busy / p.rows_done * (p.rows_total - p.rows_done);
    text += separator + "about " + clock_time(left) + " left";
  }
  if (p.rows_done > 0 && busy > 0.0)
    text += separator + per_second(static_cast<double>(p.iterations) / busy) + " iterations/s";
  return text;
}

std::string complete_text(const PictureProgress& p) {
  const std::string depth = p.depth.empty() ? "" : separator + "deep, magnification " + p.depth;
  return "Done: " + grouped(p.iterations) + " iterations in " + run_time(p) + depth + separator +
         "click the picture or choose State \u25b8 Stop/Zoom Picture for the zoom box";
}

// As many decimals as tell the next picture's pixels apart.
int centre_decimals(double pixel_spacing) {
  // Zero, a negative or a NaN spacing gives 10 decimals. A spacing of 1e-6 gives 6 + 1 = 7, and
  // 0.5 gives ceil(0.30) + 1 = 2, the floor.
  if (!(pixel_spacing > 0.0)) return 10;
  return std::clamp(static_cast<int>(std::ceil(-std::log10(pixel_spacing))) + 1, 2, 17);
}

std::string zoom_box_text(const ZoomBoxReport& b) {
  std::string text;
  if (!b.next_depth.empty()) {
    // Beyond the ceiling the centre needs more digits than a status bar
    // holds: the dialog shows it whole.
    text = "Deep zoom box" + separator + "next magnification " + b.next_depth;
  } else {
    const int decimals = centre_decimals(b.next_pixel_spacing);
    text = format("Zoom box at (%.*f, %.*f)", decimals, b.next_center_x, decimals, b.next_center_y);
    text += separator + format("next magnification %.7g", static_cast<double>(b.next_magnification));
  }
  // A factor of 0.5 appends " (zoom out ×2.00)"; a factor of 0 or below appends nothing.
  if (b.factor >= 1.0)
    text += format(" (\u00d7%.2f)", b.factor);
  else if (b.factor > 0.0)
    text += format(" (zoom out \u00d7%.2f)", 1.0 / b.factor);
  text += separator + "State \u25b8 New Case or Exit to compute it";
  return text;
}

}  // namespace

std::string grouped(int64_t value) {
  const bool negative = value < 0;
  const auto magnitude = static_cast<unsigned long long>(value);
  // Negating in unsigned arithmetic yields the magnitude even for the most negative int64_t, which
  // has no positive counterpart.
  const std::string digits = std::to_string(negative ? 0ULL - magnitude : magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit with a multiple of three digits after it: "1234567" becomes
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string clock_time(double seconds) {
  // Rounded to whole seconds, negatives as 0: 65.4 reads "1:05" and 3725 reads "1:02:05".
  const long long s = std::llround(std::max(seconds, 0.0));
  if (s >= 3600) return format("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return format("%lld:%02lld", s / 60, s % 60);
}

std::string per_second(double rate) {
  // 1.5e8 reads "150 M" and 850000 reads "850 k"; a negative rate reads "0".
  if (rate >= 1e9) return format("%.1f G", rate / 1e9);
  if (rate >= 1e6) return format("%.0f M", rate / 1e6);
  if (rate >= 1e3) return format("%.0f k", rate / 1e3);
  return format("%.0f", std::max(rate, 0.0));
}

std::string status_text(const StatusReport& report, StatusClock::time_point now) {
  switch (report.phase) {
    case StatusPhase::computing:
      return computing_text(report.picture, now);
    case StatusPhase::complete:
      return complete_text(report.picture);
    case StatusPhase::zoom_box:
      return zoom_box_text(report.box);
    case StatusPhase::idle:
      break;
  }
  // Idle, or any value outside the enum, gives the empty text.
  return {};
}

}  // namespace zeno
