#pragma once
// zenoplot-render's command line: every option is one row of a table (name,
// value, help text, and the small function that checks its value and puts it
// into the request). Adding an option is adding a row, plus a field of
// RenderRequest when the option needs one of its own.
//
// Values are read whole, by the program's own number reader; a value out of
// bounds is refused, never clamped. A refusal is exactly one line, with every
// control character of the user's text shown escaped.

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/case_rules.hpp"
#include "driver/records.hpp"

namespace zeno {

// Pixel workers the renderer starts at most.
inline constexpr int32_t max_render_threads = 256;

// What the command line asks for.
struct RenderRequest {
  CaseParameters params;  // the case, checked; algorithm and Border mark set
  std::string directory = ".";
  int32_t threads = 0;    // pixel workers; 0: one per hardware thread
  std::string threads_text = "0";  // as given, for messages about the workers
  bool quiet = false;

  // Gathered while the options are read, combined at the end.
  Algorithm algorithm = Algorithm::escape;
  int32_t angle_degrees = 0;

  RenderRequest();
};

// Bad input: the line to print (without the program's name), already escaped.
struct Refusal {
  std::string line;
};

// "--option value: allowed: ..." with the value escaped.
Refusal refusal(std::string_view option, std::string_view value, std::string_view allowed);

// `text` with control characters and undecodable bytes shown escaped, so it
// prints on one line and sends nothing to the terminal but visible text:
// \n \r \t \\ and \xHH for other bytes below 0x20, 0x7F and bytes that are
// not UTF-8; \u0080..\u009F for the C1 control characters.
std::string printable(std::string_view text);

// Reads the command line into `request`. Returns -1 to go on, or the exit
// status when the run ends here: 0 after --help (printed), 2 after a refusal
// (its one line written to standard error). Creates nothing.
int read_command_line(int argc, char** argv, RenderRequest& request);

}  // namespace zeno
