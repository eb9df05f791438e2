/*
 * Implements the CaseParameters setters of the case rules. Some read what others wrote:
 * set_magnification_ceiling takes the width left by set_resolution or set_picture_size.
 * mark_border only ever writes a 'B', so it belongs after set_algorithm, which puts the blank
 * back. set_deep_view finishes by rounding its texts into the binary centre and magnification
 * fields.
 */
#include "driver/case_rules.hpp"

#include <algorithm>

#include "driver/deep_zoom.hpp"

namespace zeno {

void set_resolution(CaseParameters& params, int32_t code) {
  const Resolution& r = resolution_for_code(code);
  params.resolution_code = code;
  params.width = r.width;
  params.height = r.height;
  params.screen_mode_code[0] = r.letter;
}

void set_picture_size(CaseParameters& params, int32_t width, int32_t height) {
  // Clamped before the lookup: 1300 x 0 becomes 1280 x 1 with code 4; 700 x 500 keeps its size but
  // takes code 2 and letter 'S'.
  params.height = std::clamp<int32_t>(height, 1, tallest_picture);
  params.width = std::clamp<int32_t>(width, 1, widest_picture);
  const Resolution& r = resolution_holding(params.width, params.height);
  params.resolution_code = r.code;
  params.screen_mode_code[0] = r.letter;
}

void set_color_mode(CaseParameters& params, bool sixteen_colors) {
  params.sixteen_colors = sixteen_colors;
  params.last_color_index = last_color_index_for(sixteen_colors);
}

void set_granted_colors(CaseParameters& params, int32_t colors) {
  const int32_t richest = last_color_index_for(false);
  // 256 colours cap at 235 and stay in the 236-colour mode; 200 give 199, below 235, so the mode
  // becomes 16 colours with index 15.
  params.last_color_index = std::min<int32_t>(colors - 1, richest);
  params.sixteen_colors = params.last_color_index < richest;
  if (params.sixteen_colors) params.last_color_index = last_color_index_for(true);
}

void set_magnification_ceiling(CaseParameters& params) {
  params.max_magnification = max_magnification_for_width(params.width);
}

void set_algorithm(CaseParameters& params, Algorithm algorithm, int32_t degrees) {
  switch (algorithm) {
    case Algorithm::escape:
      params.algorithm_code = {'E', ' '};
      params.angle = 0;
      break;
    case Algorithm::integer:
      params.algorithm_code = {'I', ' '};
      params.angle = -1;
      break;
    case Algorithm::azimuthal:
      params.algorithm_code = {'A', ' '};
      // For example -90 becomes 270 and 720 becomes 360.
      params.angle = normalized_angle(degrees);
      break;
  }
}

void mark_border(CaseParameters& params) {
  if (params.border_enabled) params.algorithm_code[1] = 'B';
}

void set_deep_view(CaseParameters& params, std::string center_x, std::string center_y, std::string magnification,
                   int32_t iteration_limit) {
  params.deep.enabled = true;
  params.deep.center_x = std::move(center_x);
  params.deep.center_y = std::move(center_y);
  params.deep.magnification = std::move(magnification);
  params.deep.iteration_limit = iteration_limit;
  // The texts are stored first; a text that from_chars cannot read whole then throws
  // invalid_argument during the rounding, with deep already changed.
  round_texts_into_fields(params);
}

std::string prior_picture_field_for(bool picture_complete, std::string_view picture_name, bool recheck) {
  std::string field(picture_name_length, ' ');
  if (picture_complete) field = blank_padded(picture_name, picture_name_length);
  if (recheck) field = std::string(recheck_marker);
  return field;
}

}  // namespace zeno
