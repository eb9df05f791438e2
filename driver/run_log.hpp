#pragma once
// The run log ZENOPLOT.TXT and the picture window's title.
//
// Every picture appends three lines when it starts; a completed picture adds
// its iteration total and time and an empty line, and closes the log. A
// stopped picture leaves the log open, and the next picture's lines follow.
// Lines end in CR LF.
//
// A picture of the deep engine (runs_deep_engine) writes its magnification
// from its text, with as many exponent digits as it has (".31623E+4900"),
// and its iteration limit with as many digits as it has; a fourth line
// follows with the view's texts and the limit, to compute it again:
//   " Deep view: center x = <text>, center y = <text>, magnification = <text>, iterations = <limit>"
// Iteration totals wider than their field widen it too.

#include <cstdint>
#include <string>

#include "driver/records.hpp"

namespace zeno {

inline constexpr const char* run_log_name = "ZENOPLOT.TXT";

struct RunLog {
  int fd = -1;       // open for appending, or -1
  std::string path;  // absolute path of the log last opened
};

// Opens ZENOPLOT.TXT in the current directory for appending (created when
// missing). A log still open is left open. Throws FileError.
void open_run_log(RunLog& log);
// The case's three lines (the centre as derive_view left it), and the deep
// view's line for a deep picture. Throws FileError.
void write_case_lines(RunLog& log, const std::string& picture_name, const CaseParameters& params,
                      const ViewSetup& view);
// The iteration total and elapsed time, an empty line, then closes the log. Throws FileError.
void write_timing_line(RunLog& log, int64_t iteration_total, int32_t hours, int32_t minutes, float seconds);
// Closes the log if it is open. Throws FileError when closing fails.
void close_run_log(RunLog& log);

// The lines themselves, each with its CR LF.
std::string case_lines(const std::string& picture_name, const CaseParameters& params, const ViewSetup& view);
std::string timing_lines(int64_t iteration_total, int32_t hours, int32_t minutes, float seconds);

// "Mandelbrot Set at (...), x ..." with trailing blanks removed; a deep
// picture's magnification from its text ("1.000E+4900").
std::string picture_window_title(const CaseParameters& params);

}  // namespace zeno
