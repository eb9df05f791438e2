#include "interaction/zoom_box.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "driver/deep_zoom.hpp"
#include "driver/status_reports.hpp"

namespace zeno {

namespace {

// Idle pass of the box's wait while no button is held.
constexpr int idle_sleep_ms = 20;
// Pass of the wait while a button is held but the box stays where it is
// drawn: short beside the time a moved box takes to reach the screen, long
// enough to leave the processor alone.
constexpr int held_sleep_ms = 5;

}  // namespace

void on_mouse(InteractionState& state, int unit, MouseEvent event, int /*key_state*/, int x, int y) {
  // The position goes in before the flag, so a poller that sees a button
  // down also sees where it went down. Movement is heard while either
  // button is held. The runtime calls this routine on one thread, one event
  // at a time, so the other button's flag cannot change meanwhile.
  switch (event) {
    case mouse_left_down:
      state.mouse_x.store(x);
      state.mouse_y.store(y);
      state.left_button_down.store(true);
      state.left_presses.fetch_add(1);
      gw_register_mouse(unit, mouse_move, mouse_routine(state));
      break;
    case mouse_left_up:
      state.left_button_down.store(false);
      if (!state.right_button_down.load()) gw_unregister_mouse(unit, mouse_move);
      break;
    case mouse_right_down:
      state.mouse_x.store(x);
      state.mouse_y.store(y);
      state.right_button_down.store(true);
      state.right_presses.fetch_add(1);
      gw_register_mouse(unit, mouse_move, mouse_routine(state));
      break;
    case mouse_right_up:
      state.right_button_down.store(false);
      if (!state.left_button_down.load()) gw_unregister_mouse(unit, mouse_move);
      break;
    case mouse_move:
      state.mouse_x.store(x);
      state.mouse_y.store(y);
      break;
    default:
      break;
  }
}

MouseRoutine mouse_routine(InteractionState& state) {
  return [&state](int unit, MouseEvent event, int key_state, int x, int y) {
    on_mouse(state, unit, event, key_state, x, y);
  };
}

Span box_span(int32_t center, int32_t size, int32_t extent) {
  int32_t first = center - size / 2;
  if (first <= 0) first = 0;
  int32_t last = first + size;
  if (last >= extent - 1) last = extent - 1;
  return {last - size, last};
}

int32_t round_box_size(double q) {
  const double r = q < 0.0 ? q - 0.5 : q + 0.5;
  return static_cast<int32_t>(std::trunc(r));
}

int32_t box_height_for(int32_t zoom_box_width, float aspect_ratio) {
  const double q = static_cast<double>(static_cast<long double>(zoom_box_width) /
                                       static_cast<long double>(aspect_ratio));
  return round_box_size(q);
}

int32_t right_button_width(int32_t mouse_x, int32_t mouse_y, int32_t box_center_x, int32_t box_center_y,
                           float aspect_ratio) {
  const int64_t dx = std::llabs(static_cast<int64_t>(mouse_x) - box_center_x);
  const int64_t dy = std::llabs(static_cast<int64_t>(mouse_y) - box_center_y);
  const double scaled = static_cast<double>(static_cast<long double>(dy) * static_cast<long double>(aspect_ratio));
  const int64_t s = std::max<int64_t>(round_box_size(scaled), 1);
  return static_cast<int32_t>(2 * std::max(dx, s));
}

void place_box(ZoomBox& box, int32_t zoom_box_width, float aspect_ratio, int32_t width, int32_t height) {
  const Span columns = box_span(box.center_x, zoom_box_width, width);
  box.left = columns.first;
  box.right = columns.last;
  box.height = box_height_for(zoom_box_width, aspect_ratio);
  const Span rows = box_span(box.center_y, box.height, height);
  box.top = rows.first;
  box.bottom = rows.last;
}

void apply_next_view(CaseParameters& params, const ViewSetup& view, const ZoomBox& box) {
  const long double spacing = view.pixel_spacing;
  params.center_x = static_cast<double>(static_cast<long double>(params.center_x) +
                                        static_cast<long double>(box.center_x - view.center_column) * spacing);
  params.center_y = static_cast<double>(static_cast<long double>(params.center_y) +
                                        static_cast<long double>(view.center_row - box.center_y) * spacing);
  params.magnification = static_cast<float>(static_cast<long double>(params.width) /
                                            static_cast<long double>(view.zoom_box_width) *
                                            static_cast<long double>(params.magnification));
}

void choose_next_view(CaseParameters& params, const ViewSetup& view, const ZoomBox& box, bool deep_picture,
                      bool deep_zoom) {
  if (deep_zoom && !params.deep.enabled) take_texts_from_fields(params);
  params.deep.enabled = params.deep.enabled || deep_zoom;
  if (deep_picture) {
    next_view_in_mpfr(params, view, true, box.center_x, box.center_y);
    return;
  }
  CaseParameters next = params;
  apply_next_view(next, view, box);
  if (!deep_zoom || next.magnification <= params.max_magnification) {
    params.center_x = next.center_x;
    params.center_y = next.center_y;
    params.magnification = next.magnification;
    if (deep_zoom) take_texts_from_fields(params);
    return;
  }
  next_view_in_mpfr(params, view, false, box.center_x, box.center_y);
}

StatusReport zoom_box_report(const Session& session, const ZoomBox& box) {
  const ViewSetup& view = session.view;
  const int32_t width = session.params.width;
  // The next view as accepting the box would choose it.
  CaseParameters next = session.params;
  choose_next_view(next, view, box, session.deep_picture.active, session.interaction.deep_zoom.load());

  StatusReport r = session.status;
  r.phase = StatusPhase::zoom_box;
  ZoomBoxReport& b = r.box;
  b.left = box.left;
  b.top = box.top;
  b.right = box.right;
  b.bottom = box.bottom;
  b.center_column = box.center_x;
  b.center_row = box.center_y;
  b.width = view.zoom_box_width;
  b.height = box.height;
  b.next_center_x = next.center_x;
  b.next_center_y = next.center_y;
  b.next_magnification = next.magnification;
  if (next.deep.enabled && runs_deep_engine(next)) b.next_depth = depth_text(next.deep.magnification);
  b.factor = view.zoom_box_width > 0 ? static_cast<double>(width) / view.zoom_box_width : 1.0;
  b.next_pixel_spacing = view.pixel_spacing / b.factor;
  return r;
}

namespace {

// Whether the box around its current centre, at the current width, would be
// drawn anywhere else than `drawn`.
bool box_moved(const ZoomBox& drawn, const ViewSetup& view, const CaseParameters& params) {
  ZoomBox next = drawn;
  place_box(next, std::max(view.zoom_box_width, view.min_zoom_box_width), view.aspect_ratio, params.width,
            params.height);
  return next.left != drawn.left || next.right != drawn.right || next.top != drawn.top ||
         next.bottom != drawn.bottom;
}

// Presses of the two buttons the wait has seen.
struct PressesSeen {
  uint32_t left = 0;
  uint32_t right = 0;
};

PressesSeen presses_now(const InteractionState& state) {
  return {state.left_presses.load(), state.right_presses.load()};
}

// The wait while the box is shown: returns when it has to be drawn elsewhere
// or "&New Case or Exit" is chosen. A held left button moves the centre to
// the pointer, a held right button sizes the box; both take effect at once,
// and the box is redrawn only when that moves it. A button pressed and let go
// again between two polls acts as if it were still held at the poll: the
// pointer is where it went down.
void wait_for_change(InteractionState& state, ViewSetup& view, const CaseParameters& params, ZoomBox& box,
                     PressesSeen& seen) {
  for (;;) {
    const PressesSeen now = presses_now(state);
    const bool left_pressed = now.left != seen.left;
    const bool right_pressed = now.right != seen.right;
    seen = now;
    if (state.left_button_down.load() || left_pressed) {
      box.center_x = state.mouse_x.load();
      box.center_y = state.mouse_y.load();
    } else if (state.right_button_down.load() || right_pressed) {
      view.zoom_box_width = right_button_width(state.mouse_x.load(), state.mouse_y.load(), box.center_x,
                                               box.center_y, view.aspect_ratio);
    } else {
      if (state.new_case_requested.load()) return;
      gw_sleep(idle_sleep_ms);
      continue;
    }
    if (box_moved(box, view, params) || state.new_case_requested.load()) return;
    gw_sleep(held_sleep_ms);
  }
}

}  // namespace

void zoom_box(Session& session) {
  InteractionState& state = session.interaction;
  ViewSetup& view = session.view;
  const CaseParameters& params = session.params;

  ZoomBox box;
  box.center_x = state.mouse_x.load();
  box.center_y = state.mouse_y.load();
  PressesSeen seen = presses_now(state);

  // From now on the right button is heard too.
  gw_register_mouse(picture_unit, mouse_right_down, mouse_routine(state));
  gw_register_mouse(picture_unit, mouse_right_up, mouse_routine(state));
  // Drawn in exclusive-or: drawing the box again erases it.
  gw_set_color(params.last_color_index);
  gw_set_write_mode(write_xor);

  // With deep zoom on the ceiling does not limit the box.
  const int32_t standard_min_width = view.min_zoom_box_width;
  while (!state.new_case_requested.load()) {
    view.min_zoom_box_width = state.deep_zoom.load() ? 2 : standard_min_width;
    view.zoom_box_width = std::max(view.zoom_box_width, view.min_zoom_box_width);
    place_box(box, view.zoom_box_width, view.aspect_ratio, params.width, params.height);
    gw_rectangle(rectangle_outline, box.left, box.top, box.right, box.bottom);
    session.status = zoom_box_report(session, box);
    gw_report_status(session.status);
    wait_for_change(state, view, params, box, seen);
    gw_rectangle(rectangle_outline, box.left, box.top, box.right, box.bottom);
  }
  report_idle(session);

  for (MouseEvent event : {mouse_left_down, mouse_right_down, mouse_left_up, mouse_right_up, mouse_move})
    gw_unregister_mouse(picture_unit, event);
  state.left_button_down.store(false);
  state.right_button_down.store(false);

  choose_next_view(session.params, view, box, session.deep_picture.active, state.deep_zoom.load());
}

}  // namespace zeno
