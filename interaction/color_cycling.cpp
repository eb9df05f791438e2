#include "interaction/color_cycling.hpp"

#include "driver/paint.hpp"
#include "driver/picture_file.hpp"
#include "platform/runtime.hpp"

namespace zeno {

namespace {

// One pass of the wait in the 16-colour mode.
constexpr int sixteen_color_pass_ms = 450;
// One pass in the 236-colour mode while rotation is off: nothing changes on
// the screen then, so the loop polls at the zoom box's idle pace instead of
// spinning on the flags.
constexpr int idle_pass_ms = 20;

}  // namespace

void rotate_palette(Palette& palette) {
  const int32_t top = palette.last_color_index - 1;
  if (top < 2) return;
  const uint32_t wrapped = palette.entries[static_cast<size_t>(top)];
  for (int32_t k = top; k >= 2; --k) palette.entries[static_cast<size_t>(k)] = palette.entries[static_cast<size_t>(k - 1)];
  palette.entries[1] = wrapped;
}

namespace {

// The picture file's header takes the palette last shown, once, when it was rotated.
void write_rotated_palette(Session& session) {
  if (!session.palette_rotated) return;
  session.palette_rotated = false;
  write_header_records(session.picture, session.palette);
}

}  // namespace

void cycle_colors(Session& session) {
  const InteractionState& state = session.interaction;
  const bool sixteen_colors = session.params.sixteen_colors;

  try {
    while (!leave_requested(state)) {
      if (sixteen_colors) gw_sleep(sixteen_color_pass_ms);
      if (!state.rotate_colors.load()) {
        if (!sixteen_colors) gw_sleep(idle_pass_ms);
        continue;
      }
      // The rotation counts once it is on the screen.
      Palette next = session.palette;
      rotate_palette(next);
      load_palette(next);
      session.palette = next;
      session.palette_rotated = true;
    }
  } catch (const ProgramShutdown&) {
    // The program ends while the colours rotate (the frame closed, File >
    // Exit, a signal): the file keeps the colours shown, as after a stop.
    write_rotated_palette(session);
    throw;
  }
  write_rotated_palette(session);
}

}  // namespace zeno
