#pragma once
// The view file: the one text form of a view, everything that decides a
// picture. It is what a .zeno file holds, what a PNG the program wrote carries
// in its text chunk, what Edit > Copy View puts on the clipboard and what the
// view history keeps. Plain UTF-8, a version line, then one `key = value` a
// line:
//
//   ZenoPlot view 1
//   size = 800x600
//   colors = 236
//   algorithm = azimuthal
//   angle = 45
//   border = on
//   border-width = 0.15
//   center-x = -0.7454298994
//   center-y = 0.11300779474
//   magnification = 250
//   picture = ZENOPIC0.BMP
//
// Numbers are exact: the centre is the shortest decimal text that reads back
// (with the dialog's number reader) as the same double, the magnification and
// the border width as the same single-precision value. A deep view
// (`deep = on`) keeps the centre and the magnification as the decimal texts
// the user gave, every digit, and may carry `iterations = N`. `angle` is
// written for azimuthal only; `picture` names the picture the view was taken
// from, when there is one. Blank lines and lines starting with '#' are
// skipped.
//
// Reading is strict where a wrong value would give a different picture: a
// missing, malformed or repeated key, a value that is not one the program
// takes or lies out of bounds is an error naming the line; an unknown key is
// skipped with a warning. Reading back what write_view wrote gives the same
// CaseParameters bit for bit, so the same picture.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/deep_zoom.hpp"  // shortest_text
#include "driver/records.hpp"

namespace zeno {

// The first line: the signature, a blank, the version.
inline constexpr std::string_view view_signature = "ZenoPlot view";
inline constexpr int view_version = 1;
// The file name extension of a view file.
inline constexpr std::string_view view_extension = ".zeno";
// Longest view text read (a deep view's texts have a few thousand digits).
inline constexpr std::size_t max_view_text = 1 << 20;

// A view as read: the case parameters it decides and the picture it names.
struct View {
  // The view's fields (size, colours, algorithm, border, centre,
  // magnification, deep settings) and what the case rules derive from them
  // (resolution code, screen-mode code, highest colour index, magnification
  // ceiling); every other field as a fresh CaseParameters holds it.
  CaseParameters params;
  std::string picture_name;  // empty when the view names no picture
};

// The view text of `params`, naming `picture_name` when it is not blank.
std::string write_view(const CaseParameters& params, std::string_view picture_name = {});

struct ViewReading {
  std::optional<View> view;           // the view, when the text is one
  std::string error;                  // otherwise one line: "line 5: center-x = 3: allowed: ..."
  std::vector<std::string> warnings;  // "line 9: unknown key \"zoom\" skipped"
};

// Reads a view text (a UTF-8 byte-order mark, CR LF and trailing blanks are
// taken in stride).
ViewReading read_view(std::string_view text);

// Reads a .zeno file or a PNG picture the program wrote (its view text
// chunk); anything else, or a file that cannot be read, is an error. The
// error does not name the file.
ViewReading read_view_file(const std::string& path);

// Copies the view's fields of `view` into `params` (everything but the
// output directory), as if the dialog had been filled with them and
// validated.
void apply_view(const CaseParameters& view, CaseParameters& params);

// Whether `a` and `b` are the same view: they give the same picture.
bool same_view(const CaseParameters& a, const CaseParameters& b);

}  // namespace zeno
