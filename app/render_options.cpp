/*
 * Turns zenoplot-render's arguments into a checked RenderRequest. read_command_line registers
 * every row of option_table with CLI11. It first rewrites "--option -1.5" pairs as
 * "--option=-1.5", then calls each given row's setter in table order, not command-line order. Last
 * comes finish_case, which builds the deep fields, the algorithm code and the Border mark, and
 * re-checks a view's magnification. A setter that rejects its value throws a Refusal built by
 * refusal(), and the user's text in it passes through printable(), which escapes control
 * characters and malformed UTF-8.
 */
#include "app/render_options.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include <CLI/CLI.hpp>

#include "driver/deep_zoom.hpp"
#include "driver/fixed_text.hpp"
#include "driver/format.hpp"
#include "driver/view_file.hpp"

namespace zeno {

namespace {

constexpr const char* program_name = "zenoplot-render";

// --- the shortest text that reads back as a bound ---

std::string shortest(double v) {
  // Tries 1 to 17 significant digits and returns the first text that strtod reads back as exactly
  // v, so 0.9 comes out as "0.9" and not "0.90000000000000002". Seventeen digits always round-trip
  // a finite double, and an infinity matches at precision 1.
  for (int precision = 1; precision <= 17; ++precision) {
    char candidate[40];
    std::snprintf(candidate, sizeof candidate, "%.*g", precision, v);
    if (std::strtod(candidate, nullptr) == v) return candidate;
  }
  // Only a value that never compares equal to itself, a NaN, gets this far.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The float version: nine significant digits always round-trip a finite float. The cast only makes
// explicit the promotion that printf's variadic arguments apply anyway.
std::string shortest(float v) {
  for (int precision = 1; precision <= 9; ++precision) {
    char candidate[40];
    std::snprintf(candidate, sizeof candidate, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(candidate, nullptr) == v) return candidate;
  }
  // Reached only by a NaN, because a NaN never equals what strtof returns.
  return std::to_string(v);
}

// For center_x's bounds, for example, this gives "allowed: a number from -2 to 0.75" with no
// trailing zeros.
template <typename T>
std::string range_text(const Bounds<T>& bounds) {
  return "allowed: a number from " + shortest(bounds.low) + " to " + shortest(bounds.high);
}

// --- what each option does with its value ---

// How --size names a picture size: "1024x768".
std::string size_text(const Resolution& r) { return std::to_string(r.width) + "x" + std::to_string(r.height); }

// stat follows symbolic links, so a link to a directory is accepted. An empty value is refused
// before stat is called. The path is stored as given.
void set_directory(std::string_view value, RenderRequest& r) {
  const std::string path(value);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw refusal("--directory", value, "allowed: an existing directory");
  r.directory = path;
}

void set_size(std::string_view value, RenderRequest& r) {
  // The list of allowed sizes is built while the table is searched, so it is complete only when no
  // size matched and the refusal is thrown.
  std::string sizes;  // "640x480, 800x600, 1024x768 or 1280x1024"
  for (const Resolution& size : resolutions) {
    if (value == size_text(size)) {
      // The magnification ceiling depends on the picture's width, so it is recomputed as soon as
      // the size changes.
      set_resolution(r.params, size.code);
      set_magnification_ceiling(r.params);
      return;
    }
    // No separator before the first size, " or " before the last one (found by address), and ", "
    // between the others.
    sizes += (sizes.empty() ? "" : &size == &resolutions.back() ? " or " : ", ") + size_text(size);
  }
  throw refusal("--size", value, "allowed: " + sizes);
}

void set_colors(std::string_view value, RenderRequest& r) {
  // Only the exact texts are accepted, so " 16" or "016" is refused. The flag passed on is true
  // for sixteen colours.
  if (value != "16" && value != "236") throw refusal("--colors", value, "allowed: 16 or 236");
  set_color_mode(r.params, value == "16");
}

// With --deep: a view's text. Blanks around it are dropped; it must be a
// decimal number within its bounds, decided exactly. The fields follow the
// texts once every option is read.
std::string deep_text(std::string_view option, std::string_view value, DeepText which) {
  // Only leading spaces are removed here; the rest goes through trimmed(). A value of nothing but
  // spaces becomes an empty text, which deep_text_within then judges.
  const std::size_t first = value.find_first_not_of(' ');
  const std::string text = first == std::string_view::npos ? "" : std::string(trimmed(value.substr(first)));
  if (!deep_text_within(which, text)) {
    std::string allowed = "allowed: a number from " + deep_bound_text(which, false) + " to " + deep_bound_text(which, true);
    // Only the magnification's message adds " with --deep", because its deep range goes past the
    // standard ceiling.
    if (which == DeepText::magnification) allowed += " with --deep";
    throw refusal(option, value, allowed);
  }
  return text;
}

// --deep: the view as decimal texts with every digit given, any
// magnification up to 10^4900, and --iterations. At or below the ceiling the
// picture is the standard one.
void set_deep(std::string_view, RenderRequest& r) {
  // --view comes earlier in the table, so a deep view may already have switched deep mode on.
  // Returning keeps that view's texts instead of replacing them with texts taken from the fields.
  if (r.params.deep.enabled) return;  // a deep view's texts stay
  r.params.deep.enabled = true;
  // In a standard case the current field values become the starting texts, so any coordinate not
  // given on the command line keeps its value.
  take_texts_from_fields(r.params);
}

void set_center_x(std::string_view value, RenderRequest& r) {
  // The --deep row comes before this one, so in deep mode the value is kept as text. finish_case
  // turns the texts into fields later.
  if (r.params.deep.enabled) {
    r.params.deep.center_x = deep_text("--center-x", value, DeepText::center_x);
    return;
  }
  double v = 0.0;
  if (!read_double(value, v, TextSpan::whole) || !center_x_bounds.holds(v))
    throw refusal("--center-x", value, range_text(center_x_bounds));
  r.params.center_x = v;
}

void set_center_y(std::string_view value, RenderRequest& r) {
  if (r.params.deep.enabled) {
    r.params.deep.center_y = deep_text("--center-y", value, DeepText::center_y);
    return;
  }
  double v = 0.0;
  if (!read_double(value, v, TextSpan::whole) || !center_y_bounds.holds(v))
    throw refusal("--center-y", value, range_text(center_y_bounds));
  r.params.center_y = v;
}

void set_magnification(std::string_view value, RenderRequest& r) {
  if (r.params.deep.enabled) {
    r.params.deep.magnification = deep_text("--magnification", value, DeepText::magnification);
    return;
  }
  // The bounds depend on the size, which is why --size sits above --magnification in the table.
  // The refusal names the size, for example "at 800x600".
  const Bounds<float> bounds = magnification_bounds(r.params);
  float v = 0.0f;
  if (!read_float(value, v, TextSpan::whole) || !bounds.holds(v))
    throw refusal("--magnification", value,
                  range_text(bounds) + " at " + std::to_string(r.params.width) + "x" + std::to_string(r.params.height));
  r.params.magnification = v;
}

void set_iterations(std::string_view value, RenderRequest& r) {
  // Deep mode is known here because both --deep and --view come earlier in the table, and a deep
  // view from a file also allows this option.
  if (!r.params.deep.enabled) throw refusal("--iterations", value, "allowed only with --deep");
  int32_t limit = 0;
  if (!read_int32(value, limit, TextSpan::whole) || limit < 1 || limit > deep_max_iteration_limit)
    throw refusal("--iterations", value,
                  "allowed: a whole number from 1 to " + std::to_string(deep_max_iteration_limit));
  r.params.deep.iteration_limit = limit;
}

void set_algorithm_name(std::string_view value, RenderRequest& r) {
  if (value == "escape")
    r.algorithm = Algorithm::escape;
  else if (value == "integer")
    r.algorithm = Algorithm::integer;
  else if (value == "azimuthal")
    r.algorithm = Algorithm::azimuthal;
  else
    throw refusal("--algorithm", value, "allowed: escape, integer or azimuthal");
  // Marks the choice as explicit, so finish_case can tell it apart from the default Escape when a
  // view supplies an algorithm of its own.
  r.algorithm_given = true;
}

void set_angle(std::string_view value, RenderRequest& r) {
  // The number is read straight into angle_degrees with no range check here. angle_given tells
  // finish_case whether to apply it to a view.
  if (!read_int32(value, r.angle_degrees, TextSpan::whole))
    throw refusal("--angle", value, "allowed: a whole number of degrees");
  r.angle_given = true;
}

void set_border(std::string_view, RenderRequest& r) { r.params.border_enabled = true; }

void set_border_width(std::string_view value, RenderRequest& r) {
  float v = 0.0f;
  if (!read_float(value, v, TextSpan::whole) || !border_width_bounds.holds(v))
    throw refusal("--border-width", value, range_text(border_width_bounds));
  r.params.border_width = v;
}

void set_threads(std::string_view value, RenderRequest& r) {
  int32_t v = 0;
  if (!read_int32(value, v, TextSpan::whole) || v < 0 || v > max_render_threads)
    throw refusal("--threads", value,
                  "allowed: 0 (one per hardware thread) to " + std::to_string(max_render_threads));
  r.threads = v;
  // The text is kept exactly as typed, alongside the number read from it.
  r.threads_text = std::string(value);
}

void set_quiet(std::string_view, RenderRequest& r) { r.quiet = true; }

void set_png(std::string_view, RenderRequest& r) { r.png = true; }

// The case a view file or a PNG the program wrote holds becomes the start.
void set_view(std::string_view value, RenderRequest& r) {
  const std::string path(value);
  // When the file cannot be read, its error message is escaped like the user's value, and the
  // refusal ends the run.
  const ViewReading reading = read_view_file(path);
  if (!reading.view) throw refusal("--view", value, printable(reading.error));
  apply_view(reading.view->params, r.params);
  r.view_path = path;
  // The warnings are printed by read_command_line, and only once every option has been accepted.
  r.view_warnings = reading.warnings;
}

// Once every option is applied: a deep case's fields from its texts, the
// algorithm and the Border mark, and a standard view's magnification
// checked at the size the picture gets.
void finish_case(RenderRequest& r, bool magnification_given) {
  CaseParameters& p = r.params;
  // In deep mode the fields are set from the texts only now, after all the centre and
  // magnification options have been applied.
  if (p.deep.enabled) round_texts_into_fields(p);
  const bool from_view = !r.view_path.empty();
  // The algorithm comes from the request when there is no view or --algorithm was given. A view's
  // algorithm is otherwise kept. The one exception is an Azimuthal view with --angle, which gets
  // the new angle: an azimuthal picture with --angle 90 becomes Azimuthal 90, while the same
  // option on an Escape view is ignored.
  if (!from_view || r.algorithm_given)
    set_algorithm(p, r.algorithm, r.angle_degrees);
  else if (r.angle_given && p.algorithm_code[0] == 'A')
    set_algorithm(p, Algorithm::azimuthal, r.angle_degrees);
  // The second character of the code is cleared whenever Border is off, before mark_border runs.
  if (!p.border_enabled) p.algorithm_code[1] = ' ';
  mark_border(p);
  // A deep view's magnification was checked with the file (up to 1e4900).
  if (!from_view || magnification_given || p.deep.enabled) return;
  // --size is applied after --view, so it can lower the ceiling below the view's magnification.
  // When --magnification was given, set_magnification already checked it at the final size.
  const Bounds<float> bounds = magnification_bounds(p);
  if (!bounds.holds(p.magnification))
    throw refusal("--view", r.view_path,
                  "magnification " + shortest(p.magnification) + ": allowed: a magnification from " +
                      shortest(bounds.low) + " to " + shortest(bounds.high) + " at " + std::to_string(p.width) + "x" +
                      std::to_string(p.height));
}

// One option. A flag has no value name. Rows are applied in table order,
// so an option whose check depends on another (the magnification's ceiling
// on the size, the view's texts on --deep) comes after it, and --view,
// whose case the others change, comes before every option of the case.
struct OptionRow {
  // The name is matched exactly, both by CLI11 and by joined_negative_values.
  const char* name;
  const char* value_name;  // "" for a flag
  const char* help;
  bool negative_values;    // "--center-x -1.25" is taken as "--center-x=-1.25"
  // The function is called at most once, after parsing. A flag's function gets an empty
  // string_view.
  void (*apply)(std::string_view value, RenderRequest& request);  // throws Refusal
};

// The order of the rows is the order in which options are applied. Only the rows with
// negative_values set accept a value such as "-1" given as a separate argument.
const OptionRow option_table[] = {
    {"--directory", "DIR", "Output directory (must exist; default: the current one)", false, set_directory},
    {"--view", "FILE",
     "Start from the view in FILE: a .zeno view file or a PNG ZenoPlot wrote; the options given beside it change it",
     false, set_view},
    {"--size", "WxH", "Picture size: 640x480, 800x600 (default), 1024x768 or 1280x1024", false, set_size},
    {"--colors", "N", "Colours: 16 or 236 (default)", false, set_colors},
    {"--deep", "",
     "Deep zoom: magnifications up to 1e4900 and centres with any number of digits; at or below\n"
     "11258999068427828 / width the picture is the standard one",
     false, set_deep},
    {"--algorithm", "NAME", "Colouring: escape (default), integer or azimuthal", false, set_algorithm_name},
    {"--angle", "N", "Azimuthal start angle in degrees, brought into 1..360 (default 360)", true, set_angle},
    {"--border", "", "Mark the boundary of the set", false, set_border},
    {"--border-width", "W", "Border width in pixels, -99.99 to 1.5 (default 0.15)", true, set_border_width},
    {"--center-x", "X", "Real part of the centre, -2 to 0.75 (default -0.7454298994)", true, set_center_x},
    {"--center-y", "Y", "Imaginary part of the centre, -1.5 to 1.5 (default 0.11300779474)", true, set_center_y},
    {"--magnification", "M", "Magnification, 0.125 up to 11258999068427828 / width (default 0.9)", true,
     set_magnification},
    {"--iterations", "N",
     "With --deep: iterations per point of a picture past that ceiling, 1 to 100000000\n"
     "(default: 1024 per decimal digit of the pixel spacing, at least 65534)",
     true, set_iterations},
    {"--threads", "N", "Pixel workers, 0 to 256; 0: one per hardware thread (default)", true, set_threads},
    {"--quiet", "", "No progress bar", false, set_quiet},
    {"--png", "", "Also write the picture as ZENOPICc.PNG beside the BMP, with its view", false, set_png},
};

// Flags are told apart from options by an empty value name.
bool is_flag(const OptionRow& row) { return row.value_name[0] == '\0'; }

// Lets "--center-x -.5" work: a value that starts with a minus sign would
// otherwise be taken for an option.
std::vector<std::string> joined_negative_values(int argc, char** argv) {
  // argv[0] is skipped. A following argument is joined only when it starts with '-' followed by a
  // digit or '.'. For example, "--center-x -.5" becomes "--center-x=-.5", while "--center-x -q"
  // and "--center-x=-1" are passed on unchanged. An option that is the last argument is also
  // passed on unchanged.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool takes_number = false;
    for (const OptionRow& row : option_table) takes_number = takes_number || (row.negative_values && arg == row.name);
    if (takes_number && i + 1 < argc) {
      const std::string next = argv[i + 1];
      if (next.size() > 1 && next[0] == '-' && (std::isdigit(static_cast<unsigned char>(next[1])) || next[1] == '.')) {
        args.push_back(arg + "=" + next);
        ++i;
        continue;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// Prints "zenoplot-render: <line>" on standard error and gives exit status 2.
int refused(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program_name, line.c_str());
  return 2;
}

// --- escaping ---

void append_hex(std::string& out, const char* prefix, unsigned value, int digits) {
  // Writes `digits` lowercase hex digits, most significant first: 0x1B with two digits gives
  // "\x1b".
  static const char hex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4) and its
// code point; 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::size_t at, uint32_t& code_point) {
  // Lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected at once, since they only ever begin
  // overlong or out-of-range forms. For example, C3 A9 yields 0x3 << 6 | 0x29 = 0xE9, with length
  // 2.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, code_point = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as no sequence.
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (c & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF, and the
  // UTF-16 surrogate range.
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

// Before any option is read, the default resolution and 236 colours are set, and the magnification
// ceiling is computed for that size. This lets a --magnification given without --size be checked.
RenderRequest::RenderRequest() {
  set_resolution(params, 2);
  set_color_mode(params, false);
  set_magnification_ceiling(params);
}

Refusal refusal(std::string_view option, std::string_view value, std::string_view allowed) {
  // Only the value is escaped; the option name and the allowed text come from the program. For
  // example, "--colors 8: allowed: 16 or 236".
  return Refusal{std::string(option) + " " + printable(value) + ": " + std::string(allowed)};
}

std::string printable(std::string_view text) {
  std::string out;
  // Escaping only ever lengthens the text, so its size is a lower bound for the reservation.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      append_hex(out, "\\x", c, 2);
    } else if (c >= 0x80) {
      uint32_t code_point = 0;
      // A valid multibyte sequence is copied whole, and i moves past all of it. A byte that begins
      // no valid sequence is escaped alone, so a lone 0xFF becomes "\xff".
      const std::size_t length = utf8_sequence(text, i, code_point);
      if (length == 0) {
        append_hex(out, "\\x", c, 2);
      } else {
        if (code_point <= 0x9F)
          append_hex(out, "\\u", code_point, 4);  // a C1 control character
        else
          out.append(text.substr(i, length));
        i += length;
        continue;
      }
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

int read_command_line(int argc, char** argv, RenderRequest& request) {
  CLI::App app{"Renders one picture of the Mandelbrot set without a window: writes the first free\n"
               "ZENOPICc.BMP in the directory, appends the case to ZENOPLOT.TXT there, and prints\n"
               "the picture file's path.",
               program_name};
  // CLI11 binds references to these map elements. Inserting into a std::map never moves existing
  // elements, so the references stay valid while the loop adds more rows.
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
  for (const OptionRow& row : option_table) {
    if (is_flag(row))
      app.add_flag(row.name, flags[row.name], row.help);
    else
      app.add_option(row.name, values[row.name], row.help)->type_name(row.value_name);
  }
  try {
    std::vector<std::string> args = joined_negative_values(argc, argv);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    for (const OptionRow& row : option_table)
      if (app.count(row.name) > 0) row.apply(is_flag(row) ? std::string_view{} : values[row.name], request);
    finish_case(request, app.count("--magnification") > 0);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help and returns CLI11's status for it.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // CLI11's message can quote the user's arguments, so it is escaped too.
    return refused(printable(e.what()) + " (see --help)");
  } catch (const Refusal& r) {
    return refused(r.line);
  }
  for (const std::string& warning : request.view_warnings)
    std::fprintf(stderr, "%s: --view %s: %s\n", program_name, printable(request.view_path).c_str(),
                 printable(warning).c_str());
  // -1 tells the caller to go on with the request.
  return -1;
}

}  // namespace zeno
