/*
 * Turns a case's parameters into a line-based view text and reads such a text back into
 * CaseParameters. write_view emits a signature and version line, then "key = value" lines in a
 * fixed order. ViewReader splits the text into a map of known keys, checking the version,
 * duplicates and empty values, then takes required and optional keys and validates each through
 * the case rules. Reading errors travel as ViewError and are caught by read_view, while unknown or
 * inapplicable keys only add warnings; read_view_file takes either a plain view file or a PNG,
 * whose embedded view text it reads.
 */
#include "driver/view_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "driver/case_rules.hpp"
#include "driver/format.hpp"
#include "driver/png_file.hpp"
#include "engine/deep/deep_view.hpp"

namespace zeno {

namespace {

// --- writing ---

template <typename Real>
std::string shortest(Real value) {
  // std::to_chars without a format gives the shortest text that reads back to the same value, so
  // 0.1 writes as "0.1" and not with seventeen digits.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// Any letter other than 'I' or 'A' writes as escape, so writing never fails on an algorithm code.
const char* algorithm_name(char letter) {
  switch (letter) {
    case 'I':
      return "integer";
    case 'A':
      return "azimuthal";
    default:
      return "escape";
  }
}

// Each pair becomes "key = value" ended by a plain LF; the reader trims the blanks around '=' and
// any CR before the line end.
void put(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(" = ").append(value).append("\n");
}

// --- reading ---

struct Line {
  int number = 0;
  std::string key;
  std::string value;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A trailing CR is dropped as well, so a view saved with CR LF line ends reads the same as one
// with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// An error of the view text: the line it names and what is wrong.
struct ViewError {
  std::string line;
};

ViewError error_at(int line, const std::string& what) { return ViewError{"line " + std::to_string(line) + ": " + what}; }

ViewError bad_value(int line, std::string_view key, std::string_view value, const std::string& allowed) {
  // Long values (a pasted paragraph) are cut in the message.
  std::string shown(value.substr(0, 60));
  // A 100-byte value, for example, shows its first 60 bytes followed by "...".
  if (value.size() > 60) shown += "...";
  return error_at(line, std::string(key) + " = " + shown + ": allowed: " + allowed);
}

template <typename T>
std::string range_text(const Bounds<T>& bounds) {
  // An infinite low bound means the range is open below, so only the upper limit is named.
  if (std::isinf(bounds.low)) return "a number of at most " + shortest(bounds.high);
  return "a number from " + shortest(bounds.low) + " to " + shortest(bounds.high);
}

// The keys, in the order write_view writes them.
constexpr std::string_view known_keys[] = {"size",         "colors",   "algorithm",     "angle", "border",
                                           "border-width", "center-x", "center-y",      "magnification",
                                           "deep",         "iterations", "picture"};

// Linear search over the twelve keys; split_lines warns about and skips any key outside the list.
bool is_known(std::string_view key) {
  return std::find(std::begin(known_keys), std::end(known_keys), key) != std::end(known_keys);
}

class ViewReader {
 public:
  explicit ViewReader(std::string_view text) : text_(text) {}

  // Keys are taken in dependency order: size and colours before the magnification ceiling, the
  // algorithm before the border, and the deep flag decides whether the centre and magnification
  // are read as decimal texts or as numbers. A ViewError thrown anywhere here ends the read, and
  // read_view turns it into the reading's error.
  View read(std::vector<std::string>& warnings) {
    split_lines(warnings);
    View view;
    CaseParameters& p = view.params;

    const Line& size = required("size");
    set_size(size, p);
    const Line& colors = required("colors");
    if (colors.value != "16" && colors.value != "236") throw bad_value(colors.number, "colors", colors.value, "16 or 236");
    set_color_mode(p, colors.value == "16");
    p.screen_mode_code[1] = screen_mode_digit(p.sixteen_colors);
    set_magnification_ceiling(p);

    set_algorithm_from(required("algorithm"), p, warnings);
    set_border_from(p);

    if (deep_view()) {
      set_deep_from(p);
    } else {
      p.center_x = read_number(required("center-x"), center_x_bounds);
      p.center_y = read_number(required("center-y"), center_y_bounds);
      // The magnification bounds depend on p, so they are taken only after
      // set_magnification_ceiling has run.
      p.magnification = read_number(required("magnification"), magnification_bounds(p));
      if (const Line* iterations = optional("iterations"))
        warnings.push_back("line " + std::to_string(iterations->number) + ": iterations apply to deep views only; skipped");
    }

    if (const Line* picture = optional("picture")) view.picture_name = picture->value;
    return view;
  }

 private:
  void split_lines(std::vector<std::string>& warnings) {
    std::string_view rest = text_;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    // Text of only blanks and line ends is refused before any line is counted, with a message
    // naming the expected first line.
    if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) throw ViewError{"empty: a view begins with \"" + version_line() + "\""};
    int number = 0;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view raw = rest.substr(0, end);
      // The last line needs no line feed, and an LF at the very end leaves rest empty, so no extra
      // empty line is counted.
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      ++number;
      last_line_ = number;
      const std::string_view line = trim(raw);
      if (number == 1) {
        check_version(line);
        continue;
      }
      // After trimming, blank lines and lines starting with '#' are comments.
      if (line.empty() || line.front() == '#') continue;
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos)
        throw error_at(number, "expected key = value, found \"" + std::string(line.substr(0, 60)) + "\"");
      const std::string key(trim(line.substr(0, eq)));
      const std::string_view value = trim(line.substr(eq + 1));
      if (key.empty()) throw error_at(number, "a value without its key");
      if (!is_known(key)) {
        warnings.push_back("line " + std::to_string(number) + ": unknown key \"" + key.substr(0, 60) + "\" skipped");
        continue;
      }
      // Keys are stored trimmed, so "size" and " size " clash; the second one throws, naming the
      // line of the first. A key with an empty value is still inserted, then refused on the next
      // check.
      const auto [at, inserted] = lines_.emplace(key, Line{number, key, std::string(value)});
      if (!inserted)
        throw error_at(number, key + " given twice (first on line " + std::to_string(at->second.number) + ")");
      if (value.empty()) throw error_at(number, key + " without a value");
    }
  }

  static std::string version_line() { return std::string(view_signature) + " " + std::to_string(view_version); }

  static void check_version(std::string_view line) {
    if (line == version_line()) return;
    const std::string prefix = std::string(view_signature) + " ";
    if (line.substr(0, prefix.size()) == prefix)
      throw error_at(1, "view format version " + std::string(trim(line.substr(prefix.size())).substr(0, 20)) +
                            "; this ZenoPlot reads version " + std::to_string(view_version));
    throw error_at(1, "not a ZenoPlot view: the first line must be \"" + version_line() + "\"");
  }

  // A missing key has no line of its own, so the error names last_line_, the text's final line.
  const Line& required(const std::string& key) {
    const auto it = lines_.find(key);
    if (it == lines_.end())
      throw ViewError{"line " + std::to_string(last_line_) + ": the view ends without " + key};
    return it->second;
  }

  const Line* optional(const std::string& key) const {
    const auto it = lines_.find(key);
    return it == lines_.end() ? nullptr : &it->second;
  }

  // "800x600" matches a listed resolution and sets its code; "801x600" is within range but
  // unlisted, so it goes to set_picture_size; "800" has no 'x' and is refused.
  static void set_size(const Line& line, CaseParameters& p) {
    const std::string allowed = "WIDTHxHEIGHT, from 1x1 to " + size_text(widest_picture, tallest_picture) +
                                " (the dialog offers 640x480, 800x600, 1024x768 and 1280x1024)";
    const std::string_view v = line.value;
    // The first 'x' splits the value, so "1x2x3" leaves "2x3" as the height, which whole_number
    // refuses.
    const std::size_t x = v.find('x');
    int32_t width = 0;
    int32_t height = 0;
    if (x == std::string_view::npos || !whole_number(v.substr(0, x), width) || !whole_number(v.substr(x + 1), height) ||
        width < 1 || width > widest_picture || height < 1 || height > tallest_picture)
      throw bad_value(line.number, "size", v, allowed);
    for (const Resolution& r : resolutions)
      if (r.width == width && r.height == height) {
        set_resolution(p, r.code);
        return;
      }
    // A size a window runtime granted in place of the chosen one.
    set_picture_size(p, width, height);
  }

  // Digits only, no sign or blanks.
  static bool whole_number(std::string_view text, int32_t& out) {
    // At most nine digits always fits an int32_t, and from_chars must consume every byte, so "12a"
    // or "+5" fails.
    if (text.empty() || text.size() > 9) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
  }

  // With escape or integer an angle line is only warned about; with azimuthal it is required and
  // must be a whole int32 number.
  void set_algorithm_from(const Line& line, CaseParameters& p, std::vector<std::string>& warnings) {
    const Line* angle = optional("angle");
    if (line.value == "escape" || line.value == "integer") {
      set_algorithm(p, line.value == "escape" ? Algorithm::escape : Algorithm::integer);
      if (angle != nullptr)
        warnings.push_back("line " + std::to_string(angle->number) + ": angle applies to azimuthal only; skipped");
      return;
    }
    if (line.value != "azimuthal") throw bad_value(line.number, "algorithm", line.value, "escape, integer or azimuthal");
    const Line& degrees = required("angle");
    int32_t v = 0;
    if (!read_int32(degrees.value, v, TextSpan::whole))
      throw bad_value(degrees.number, "angle", degrees.value, "a whole number of degrees");
    set_algorithm(p, Algorithm::azimuthal, v);
  }

  // A missing border key means off; border-width is required only with the border on, and any
  // width given is range-checked either way before mark_border.
  void set_border_from(CaseParameters& p) {
    p.border_enabled = false;
    if (const Line* border = optional("border")) {
      if (border->value != "on" && border->value != "off") throw bad_value(border->number, "border", border->value, "on or off");
      p.border_enabled = border->value == "on";
    }
    // The width is kept with the border off too (the dialog keeps it).
    const Line* width = p.border_enabled ? &required("border-width") : optional("border-width");
    if (width != nullptr) p.border_width = read_number(*width, border_width_bounds);
    mark_border(p);
  }

  // A missing deep key means a standard view; any value other than on or off is an error.
  bool deep_view() const {
    const Line* deep = optional("deep");
    if (deep == nullptr) return false;
    if (deep->value != "on" && deep->value != "off") throw bad_value(deep->number, "deep", deep->value, "on or off");
    return deep->value == "on";
  }

  // The centre and the magnification of a deep view, as decimal texts.
  void set_deep_from(CaseParameters& p) {
    const Line& x = required("center-x");
    const Line& y = required("center-y");
    const Line& m = required("magnification");
    // Each centre text is checked as a decimal within the standard centre bounds, without being
    // converted to a double, so all its digits stay.
    for (const auto& [line, bounds] : {std::pair{&x, center_x_bounds}, std::pair{&y, center_y_bounds}})
      if (!decimal_within(line->value, bounds.low, bounds.high))
        throw bad_value(line->number, line->key, line->value, "a decimal number from " + shortest(bounds.low) + " to " +
                                                                  shortest(bounds.high));
    // The magnification text goes through check_deep_case together with the picture's size; any
    // problem reported there is given as a magnification error.
    const DeepCase magnification{"0", "0", m.value, p.width, p.height};
    if (check_deep_case(magnification) != DeepTextProblem::none)
      throw bad_value(m.number, "magnification", m.value,
                      "a decimal number from " + shortest(magnification_min) + " to 1e" + std::to_string(deep_max_exponent));
    // A missing iterations line leaves the limit at 0 for set_deep_view; a given one must lie from
    // 1 to deep_max_iteration_limit.
    int32_t limit = 0;
    if (const Line* iterations = optional("iterations")) {
      if (!read_int32(iterations->value, limit, TextSpan::whole) || limit < 1 ||
          limit > deep_max_iteration_limit)
        throw bad_value(iterations->number, "iterations", iterations->value,
                        "a whole number from 1 to " + std::to_string(deep_max_iteration_limit));
    }
    set_deep_view(p, x.value, y.value, m.value, limit);
  }

  template <typename Real>
  static Real read_number(const Line& line, const Bounds<Real>& bounds) {
    Real v{};
    bool read = false;
    // The whole value: all its digits count, as the view was written.
    if constexpr (std::is_same_v<Real, double>)
      read = read_double(line.value, v, TextSpan::whole);
    else
      read = read_float(line.value, v, TextSpan::whole);
    // A value that does not parse in full, or falls outside the bounds, gives one message naming
    // the allowed range.
    if (!read || !bounds.holds(v)) throw bad_value(line.number, line.key, line.value, range_text(bounds));
    return v;
  }

  std::string_view text_;
  std::map<std::string, Line> lines_;
  int last_line_ = 0;
};

}  // namespace

// Keys follow the order of known_keys. angle is written only for azimuthal, deep and iterations
// only for deep views (iterations only when nonzero), and picture only when its trimmed name is
// not empty. A deep view writes its centre and magnification texts when set, else the numbers in
// shortest form.
std::string write_view(const CaseParameters& p, std::string_view picture_name) {
  std::string text = std::string(view_signature) + " " + std::to_string(view_version) + "\n";
  put(text, "size", size_text(p.width, p.height));
  put(text, "colors", p.sixteen_colors ? "16" : "236");
  put(text, "algorithm", algorithm_name(p.algorithm_code[0]));
  if (p.algorithm_code[0] == 'A') put(text, "angle", std::to_string(p.angle));
  put(text, "border", p.border_enabled ? "on" : "off");
  put(text, "border-width", shortest(p.border_width));
  const DeepSettings& deep = p.deep;
  if (deep.enabled) put(text, "deep", "on");
  put(text, "center-x", deep.enabled && !deep.center_x.empty() ? deep.center_x : shortest(p.center_x));
  put(text, "center-y", deep.enabled && !deep.center_y.empty() ? deep.center_y : shortest(p.center_y));
  put(text, "magnification",
      deep.enabled && !deep.magnification.empty() ? deep.magnification : shortest(p.magnification));
  if (deep.enabled && deep.iteration_limit != 0) put(text, "iterations", std::to_string(deep.iteration_limit));
  const std::string_view name = trimmed(picture_name);
  if (!name.empty()) put(text, "picture", name);
  return text;
}

// Overlong text is refused before parsing; otherwise a ViewError becomes the error, and warnings
// pushed before it stay in the reading.
ViewReading read_view(std::string_view text) {
  ViewReading reading;
  if (text.size() > max_view_text) {
    reading.error = "longer than " + std::to_string(max_view_text) + " bytes: not a view";
    return reading;
  }
  ViewReader reader(text);
  try {
    reading.view = reader.read(reading.warnings);
  } catch (const ViewError& e) {
    reading.error = e.line;
  }
  return reading;
}

ViewReading read_view_file(const std::string& path) {
  ViewReading reading;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reading.error = "cannot be opened";
    return reading;
  }
  std::string bytes;
  // Only as many bytes as the PNG signature are read first; a shorter file yields fewer bytes
  // through gcount and cannot match.
  bytes.resize(png_signature.size());
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes == png_signature) {
    // A PNG's view text is read by read_png_view_text from the path, so this stream is closed.
    in.close();
    const PngViewText png = read_png_view_text(path);
    if (!png.text) {
      reading.error = png.error;
      return reading;
    }
    return read_view(*png.text);
  }
  // The rest of the file is appended to the bytes already read, so read_view gets the whole text.
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reading.error = "cannot be read";
    return reading;
  }
  bytes += rest;
  return read_view(bytes);
}

// Everything is taken from the view except the directory, which keeps the value params had.
void apply_view(const CaseParameters& view, CaseParameters& params) {
  const std::string directory = params.directory;
  params = view;
  params.directory = directory;
}

// Views compare by their written text, so fields write_view does not emit make no difference, and
// numbers with the same shortest form compare equal.
bool same_view(const CaseParameters& a, const CaseParameters& b) { return write_view(a) == write_view(b); }

}  // namespace zeno
