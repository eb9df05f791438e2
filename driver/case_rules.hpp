#pragma once
// The rules that turn a choice of size, colours, view and algorithm into
// CaseParameters, in one place for the parameter dialog's validation, the
// batch renderer and the tests:
//   the resolution table (code, list item, width, height, size letter),
//   the colour mode, the bounds of the view and the border width, the
//   magnification ceiling, the algorithm code with its angle and Border mark,
//   and what the dialog is told about the previous picture.
// Each setter writes the fields it names and nothing else, so a caller keeps
// its own order of steps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/records.hpp"

namespace zeno {

// --- picture size ---

struct Resolution {
  int32_t code;
  std::string_view list_item;  // as the dialog's list shows it
  int32_t width;
  int32_t height;
  char letter;                 // first character of the screen-mode code
};

inline constexpr std::array<Resolution, 4> resolutions{{
    {1, " 640 x 480", 640, 480, 'V'},
    {2, " 800 x 600", 800, 600, 'S'},
    {3, "1024 x 768", 1024, 768, 'X'},
    {4, "1280 x 1024", 1280, 1024, 'Z'},
}};

// The largest picture (the row buffer holds one row of it).
inline constexpr int32_t widest_picture = resolutions.back().width;
inline constexpr int32_t tallest_picture = resolutions.back().height;

// Codes other than 1, 3 and 4 mean 800 x 600.
inline constexpr const Resolution& resolution_for_code(int32_t code) {
  for (const auto& r : resolutions)
    if (r.code == code) return r;
  return resolutions[1];
}

// The smallest entry that holds a picture of this size (the largest for a
// bigger one).
inline constexpr const Resolution& resolution_holding(int32_t width, int32_t height) {
  for (const Resolution& r : resolutions)
    if (width <= r.width && height <= r.height) return r;
  return resolutions.back();
}

// resolution_code := `code` as given; width, height and the size letter
// (first character of screen_mode_code) from its entry.
void set_resolution(CaseParameters& params, int32_t code);

// A picture of any size, such as the one a window runtime granted instead of
// the chosen entry: width and height kept within 1 .. the largest picture;
// resolution_code and the size letter of the smallest entry that holds it.
void set_picture_size(CaseParameters& params, int32_t width, int32_t height);

// --- colours ---

// The highest palette index: 15 for 16 colours, 235 for 236.
inline constexpr int32_t last_color_index_for(bool sixteen_colors) { return sixteen_colors ? 15 : 235; }

// Second character of the screen-mode code: '1' for 16 colours, '2' for 236.
inline constexpr char screen_mode_digit(bool sixteen_colors) { return sixteen_colors ? '1' : '2'; }

// sixteen_colors and last_color_index.
void set_color_mode(CaseParameters& params, bool sixteen_colors);

// The colour mode a window runtime granted for `colors` colours: 16 for
// anything below 236.
void set_granted_colors(CaseParameters& params, int32_t colors);

// --- view bounds ---

// An inclusive range; a value on a bound is inside.
template <typename T>
struct Bounds {
  T low;
  T high;

  constexpr bool holds(T value) const { return value >= low && value <= high; }

  // Moves `value` onto the bound it violates; true when it had to.
  constexpr bool clamp(T& value) const {
    if (value < low) {
      value = low;
      return true;
    }
    if (value > high) {
      value = high;
      return true;
    }
    return false;
  }
};

inline constexpr Bounds<double> center_x_bounds{-2.0, 0.75};
inline constexpr Bounds<double> center_y_bounds{-1.5, 1.5};
inline constexpr float magnification_min = 0.125f;
// The border width has no lower bound of its own: zero and negative widths
// pass, as far down as the dialog's width box (six characters, two decimals)
// can show them. Below -99.99 the box would show "******", which reads back
// as nothing; such a value is brought to -99.99, the lowest the box shows.
inline constexpr float lowest_border_width_shown = -99.99f;
inline constexpr Bounds<float> border_width_bounds{lowest_border_width_shown, 1.5f};

// The magnification at which the pixel spacing reaches the unit
// 2.22044604925e-16: 11258999068427828 / width, divided in extended and
// stored in single precision.
inline float max_magnification_for_width(int32_t width) {
  return static_cast<float>(11258999068427828.0L / static_cast<long double>(width));
}

// max_magnification from the picture's width.
void set_magnification_ceiling(CaseParameters& params);

// The magnifications a picture of the case's width can take.
inline Bounds<float> magnification_bounds(const CaseParameters& params) {
  return {magnification_min, params.max_magnification};
}

// --- colouring algorithm ---

enum class Algorithm { escape, integer, azimuthal };

// An angle in whole degrees brought into 1..360: the remainder of the
// truncating division by 360, then 360 added while it is not positive.
inline constexpr int32_t normalized_angle(int32_t degrees) {
  int32_t angle = degrees % 360;
  while (angle <= 0) angle += 360;
  return angle;
}

// algorithm_code := its letter (E, I or A) and a blank; angle := the pixel
// engine's selector: 0 for Escape, -1 for Integer, normalized_angle(degrees)
// for Azimuthal (`degrees` counts for Azimuthal only).
void set_algorithm(CaseParameters& params, Algorithm algorithm, int32_t degrees = 0);

// The Border mark: the second character of algorithm_code := 'B' when
// border_enabled; left alone otherwise.
void mark_border(CaseParameters& params);

// --- deep zoom ---

// A deep view: deep zoom on, the centre's parts and the magnification kept
// as the decimal texts given (every digit; each a decimal text, see
// is_decimal_text) and the iteration limit (0: the default rule for the
// depth). center_x, center_y and magnification hold the texts rounded to
// nearest (round_texts_into_fields), for the layouts that show them and for
// the standard engine, which computes a deep view at or below the
// magnification ceiling.
void set_deep_view(CaseParameters& params, std::string center_x, std::string center_y, std::string magnification,
                   int32_t iteration_limit);

// --- what the dialog is told about the previous picture ---

// The prior-picture field that asks the dialog for a re-check: "0" and blanks.
inline constexpr std::string_view recheck_marker = "0           ";
static_assert(recheck_marker.size() == picture_name_length);

// All blanks; the name of the picture waiting for the keep decision when
// `picture_complete`; the re-check marker when `recheck`, which wins.
std::string prior_picture_field_for(bool picture_complete, std::string_view picture_name, bool recheck);

}  // namespace zeno
