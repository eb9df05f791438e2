#include "driver/case_rules.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zeno {

void set_resolution(CaseParameters& params, int32_t code) {
  const Resolution& r = resolution_for_code(code);
  params.resolution_code = code;
  params.width = r.width;
  params.height = r.height;
  params.screen_mode_code[0] = r.letter;
}

void set_picture_size(CaseParameters& params, int32_t width, int32_t height) {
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
      params.angle = normalized_angle(degrees);
      break;
  }
}

void mark_border(CaseParameters& params) {
  if (params.border_enabled) params.algorithm_code[1] = 'B';
}

namespace {

// A decimal text rounded to nearest; beyond the type's range, infinity of
// its sign (or zero of its sign, below it).
template <typename Real>
Real rounded_text(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Real value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc::result_out_of_range) return value;
  // Too large or too small: which one shows in the decimal exponent.
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
  }
  const std::size_t first = mantissa.find_first_of("123456789");
  const std::size_t point = mantissa.find('.');
  const long before_point = static_cast<long>(point == std::string_view::npos ? mantissa.size() : point);
  const long order = (first == std::string_view::npos ? 0 : before_point - static_cast<long>(first)) + exponent;
  const Real magnitude = order > 0 ? std::numeric_limits<Real>::infinity() : Real(0);
  return negative ? -magnitude : magnitude;
}

}  // namespace

void set_deep_view(CaseParameters& params, std::string center_x, std::string center_y, std::string magnification,
                   int32_t iteration_limit) {
  params.center_x = rounded_text<double>(center_x);
  params.center_y = rounded_text<double>(center_y);
  params.magnification = rounded_text<float>(magnification);
  params.deep.enabled = true;
  params.deep.center_x = std::move(center_x);
  params.deep.center_y = std::move(center_y);
  params.deep.magnification = std::move(magnification);
  params.deep.iteration_limit = iteration_limit;
}

std::string prior_picture_field_for(bool picture_complete, std::string_view picture_name, bool recheck) {
  std::string field(picture_name_length, ' ');
  if (picture_complete) field = blank_padded(picture_name, picture_name_length);
  if (recheck) field = std::string(recheck_marker);
  return field;
}

}  // namespace zeno
