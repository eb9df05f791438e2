#pragma once
// Deep zoom in the program: the case rule that sends a picture to the deep
// engine, the decimal texts of a deep view and the binary fields that follow
// them, the view of a deep picture, and the zoom box's next view in MPFR.
//
// A deep view is kept in CaseParameters::deep as decimal texts with every
// digit the user gave (or the zoom box computed). While deep zoom is on the
// texts are the view; center_x, center_y and magnification hold them rounded
// (to binary64, binary64 and binary32), for everything that shows or reads
// those fields. The deep engine runs when deep zoom is on and the
// magnification text lies above max_magnification, decided exactly; at or
// below the ceiling the standard path runs on the rounded fields, exactly as
// without deep zoom.

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/deep_picture.hpp"
#include "driver/records.hpp"

namespace zeno {

// --- the case rule ---

// Deep zoom on and the magnification text above max_magnification (exact).
bool runs_deep_engine(const CaseParameters& params);

// --- texts and fields ---

// The shortest decimal text that reads back as the value ("-0.7454298994",
// "0.9", "1.4073749e+13").
std::string shortest_text(double value);
std::string shortest_text(float value);

// The three texts := the binary fields, each as its shortest text.
void take_texts_from_fields(CaseParameters& params);

// center_x and center_y := their texts rounded to binary64, magnification :=
// its text rounded to binary32 (the largest finite value for a text above
// it). Each text must be a decimal text (is_decimal_text).
void round_texts_into_fields(CaseParameters& params);

// The window's settings (View > Deep Zoom and the deep iteration limit) into
// the case. Switching deep zoom on, or finding a text that is no decimal
// text, takes the texts from the fields first.
void follow_deep_zoom_setting(CaseParameters& params, const InteractionState& state);

// A magnification text for people: seven significant digits times a power
// of ten, trailing zeros dropped ("9.895605 \u00d7 10^51", "1 \u00d7 10^4900").
// `text` must be a decimal text.
std::string depth_text(std::string_view text);

// --- bounds of the texts while deep zoom is on ---

enum class DeepText { center_x, center_y, magnification };

// The standard centre bounds; magnifications from 0.125 to 10^4900.
// Decided exactly; `text` must be a decimal text.
bool deep_text_within(DeepText which, std::string_view text);
// "-2", "0.75", "-1.5", "1.5", "0.125", "1e4900".
std::string deep_bound_text(DeepText which, bool upper);
// Brings a decimal text into its bounds: it becomes the text of the bound it
// lies beyond. True when it had to.
bool clamp_deep_text(DeepText which, std::string& text);

// --- the picture ---

// The iteration limit of a deep picture: the setting when there is one,
// else the default rule for the view's depth.
int32_t deep_iteration_limit(const CaseParameters& params, const DeepView& view);

// For a case the deep engine computes: the deep view from the texts, the
// rule, and the ViewSetup fields the rest of the program reads (spacing
// rounded to binary64, iteration limit, Border count, centre pixel; no snap
// to the real axis). Throws std::invalid_argument for texts that are no view.
void derive_deep_view(const CaseParameters& params, DeepPicture& picture, ViewSetup& view);

// Computes the picture's reference orbit on a thread of its own while the
// calling thread watches `state`: returns false, the orbit dropped, when the
// user asked to leave the picture (leave_requested) before it was done.
// Rethrows what the computation threw (std::bad_alloc for an orbit too long
// for the memory).
bool compute_deep_reference(DeepPicture& picture, const InteractionState& state);

// --- the zoom box ---

// Decimal places of a centre text for a view of pixel spacing s: enough
// that the text fixes the centre to better than 10^-11 of a pixel.
int32_t centre_decimals(long spacing_digits);

// The next view of a zoom box accepted over the current picture, in MPFR:
//   centre + ((box column - width/2) s, (height/2 - box row) s),
//   magnification * width / zoom_box_width,
// where s, the centre and the magnification are the current picture's: the
// deep view's texts and 2.5 / (width * magnification) for a deep picture,
// else the binary fields (center_y as derive_view left it) and
// view.pixel_spacing. Writes the texts (centres with centre_decimals places,
// trailing zeros dropped; the magnification with 17 significant digits in
// exponent form) and the fields rounded from them.
void next_view_in_mpfr(CaseParameters& params, const ViewSetup& view, bool deep_picture, int32_t box_column,
                       int32_t box_row);

}  // namespace zeno
