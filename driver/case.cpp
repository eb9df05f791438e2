/*
 * Drives one picture from validated parameters to its last row and, at program end, closes its
 * files. Later steps of compute_picture read what earlier ones wrote: the palette feeds params,
 * params and the derived view feed the run log and the window title, and render_picture decides
 * loop.picture_complete.
 */
#include "driver/case.hpp"

#include <optional>

#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/render.hpp"
#include "driver/view.hpp"
#include "platform/runtime.hpp"

namespace zeno {

void compute_picture(Session& s) {
  choose_picture_name(s.picture);

  build_palette(s.params.sixteen_colors, s.palette);
  // The palette's own last index replaces the one in params, so the run log and the window title
  // see the palette actually built.
  s.params.screen_mode_code[1] = screen_mode_digit(s.params.sixteen_colors);
  s.params.last_color_index = s.palette.last_color_index;

  open_picture_file(s.picture, s.params, s.palette);
  s.picture_view = s.params;
  if (s.on_picture_started) s.on_picture_started(s);
  // Past the ceiling with deep zoom on, the deep engine; otherwise the
  // standard view, exactly as without deep zoom.
  s.deep_picture.active = false;
  if (runs_deep_engine(s.params))
    derive_deep_view(s.params, s.deep_picture, s.view);
  else
    derive_view(s.params, s.view);

  open_run_log(s.run_log);
  write_case_lines(s.run_log, s.picture.picture_name, s.params, s.view);
  s.loop.picture_complete = false;

  gw_open_window(picture_unit, picture_window_title(s.params));
  // The window shows the picture and nothing beyond it.
  gw_set_picture_extent(picture_unit, s.params.width, s.params.height);
  render_picture(s);
  if (s.loop.picture_complete && s.on_picture_completed) s.on_picture_completed(s);
}

void close_program_files(Session& s) {
  std::optional<FileError> first;
  try {
    close_run_log(s.run_log);
  } catch (const FileError& e) {
    first = e;
  }
  try {
    close_picture_file(s.picture, s.loop.picture_complete);
  } catch (const FileError& e) {
    if (!first) first = e;
  }
  // Cleared even when a close failed, before the first error is rethrown.
  s.loop.picture_complete = false;
  if (first) throw *first;
}

}  // namespace zeno
