#pragma once
// Everything one run of the program keeps, in one place. Routines take the
// session by reference instead of reaching for globals, so a test builds a
// fresh session, sets what it needs and looks at the result. Sessions are not
// independent, though: they all draw through the one installed window runtime
// (platform/runtime.hpp) and write their files into the process's current
// directory, so only one session runs at a time.

#include <array>
#include <cstdint>
#include <functional>

#include "driver/case_rules.hpp"
#include "driver/deep_picture.hpp"
#include "driver/picture_file.hpp"
#include "driver/records.hpp"
#include "driver/render_workers.hpp"
#include "driver/run_log.hpp"
#include "engine/palette.hpp"
#include "engine/pixel.hpp"
#include "platform/dialog.hpp"
#include "platform/status.hpp"

namespace zeno {

struct Session {
  CaseParameters params;
  ViewSetup view;
  CaseLoopState loop;
  InteractionState interaction;
  Palette palette;
  EngineState engine;
  PictureFile picture;
  RunLog run_log;
  Dialog parameter_dialog;

  std::array<uint8_t, widest_picture> row_buffer{};
  int64_t iteration_total = 0;  // iterations spent on the current picture
  bool palette_rotated = false;
  int32_t threads = 0;          // pixel workers; 0: one per hardware thread
  DeepPicture deep_picture;     // the current picture, when the deep engine computes it
  RenderWorkers workers;        // started with the first picture, ended with the session (before deep_picture)

  // Registered on the picture window for the left button while a picture is
  // computed; nothing is registered when empty.
  MouseRoutine on_mouse;
  // Called after every row written: rows done so far, rows of the picture.
  std::function<void(int rows_done, int rows_total)> on_row_done;
  // What the window was last told about the work in hand (status_reports.hpp).
  StatusReport status;

  // The current picture's view as validated, before the view setup moved
  // center_y onto the pixel grid: computed again, it gives this picture.
  CaseParameters picture_view;
  // What the window shares of its pictures (PictureShelf): each called on
  // the logic thread, when set. A picture started (its file is open and
  // named, picture_view is set); it ran to its last row; its palette
  // rotated.
  std::function<void(const Session&)> on_picture_started;
  std::function<void(const Session&)> on_picture_completed;
  std::function<void(const Session&)> on_palette_rotated;
};

}  // namespace zeno
