/*
 * Runtime with no screen, for tests. It keeps a byte canvas per window unit, records many calls as
 * text in calls_, and answers prompts, dialogs, key waits and sleeps from hooks that a test
 * installs. fire_mouse and choose_menu_item inject events by calling the registered routine
 * outside the lock, so the routine can call back in. Members take mutex_, so the logic thread and
 * a test thread can share the runtime. request_shutdown sets a flag that check_shutdown turns into
 * a thrown ProgramShutdown.
 */
#include "platform/headless/headless_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zeno {

HeadlessRuntime::HeadlessRuntime(int screen_width, int screen_height, int screen_colors)
    : screen_width_(screen_width), screen_height_(screen_height), screen_colors_(std::min(screen_colors, 256)) {
  // The default unit exists from the start, at 640 by 480 with at most 16 colours.
  Window& w = windows_[default_unit];
  w.open = true;
  w.colors = std::min(16, screen_colors_);
  w.canvas.resize(640, 480);
}

void HeadlessRuntime::check_shutdown() const {
  if (shutdown_.load()) throw ProgramShutdown{};
}

// Callers already hold mutex_.
void HeadlessRuntime::record(std::string call) { calls_.push_back(std::move(call)); }

// operator[] would create an empty window for an active unit that had been erased.
HeadlessRuntime::Window& HeadlessRuntime::active() { return windows_[active_]; }

bool HeadlessRuntime::configure_window(WindowConfig& config) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("configure_window " + std::to_string(config.x_pixels) + " " + std::to_string(config.y_pixels) + " " +
         std::to_string(config.colors));
  bool granted = true;
  // An oversized request is refused, and the config is rewritten to what fits: 2000 by 600 on a
  // 1024 by 768 screen becomes 1024 by 600 and the call returns false.
  if (config.x_pixels > screen_width_ || config.y_pixels > screen_height_) {
    granted = false;
    config.x_pixels = static_cast<int16_t>(std::min<int>(config.x_pixels, screen_width_));
    config.y_pixels = static_cast<int16_t>(std::min<int>(config.y_pixels, screen_height_));
  }
  // Fewer than 2 colours is refused as well; the count is clamped to 2 through screen_colors_.
  if (config.colors > screen_colors_ || config.colors < 2) {
    granted = false;
    config.colors = static_cast<int16_t>(std::clamp<int>(config.colors, 2, screen_colors_));
  }
  // Only a fully granted request touches the window; a refused one leaves its canvas and colours
  // as they were.
  if (granted) {
    Window& w = active();
    w.colors = config.colors;
    if (!config.title.empty()) w.title = config.title;
    w.canvas.resize(config.x_pixels, config.y_pixels);
  }
  return granted;
}

void HeadlessRuntime::open_window(int unit, std::string_view title) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("open_window " + std::to_string(unit) + " " + std::string(title));
  Window& w = windows_[unit];
  w.open = true;
  w.title = std::string(title);
  // A new unit, or the default unit with an empty canvas, gets a screen-sized canvas and a fresh
  // palette. Reopening a sized default unit only clears it to 0.
  if (unit != default_unit || w.canvas.width() == 0) {
    w.canvas.resize(screen_width_, screen_height_);
    w.colors = screen_colors_;
    w.palette.clear();
    w.palette_loads = 0;
  } else {
    w.canvas.fill(0);
  }
  active_ = unit;
}

void HeadlessRuntime::close_window(int unit) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("close_window " + std::to_string(unit));
  // The default unit and its mouse routines are never removed. Any other unit loses its window and
  // every mouse routine registered for it.
  if (unit != default_unit) {
    windows_.erase(unit);
    for (auto it = mouse_.begin(); it != mouse_.end();)
      it = it->first.first == unit ? mouse_.erase(it) : std::next(it);
  }
  // Drawing returns to the default unit, whichever unit was closed.
  active_ = default_unit;
}

void HeadlessRuntime::set_about_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  about_ = std::string(text);
}

void HeadlessRuntime::remap_palette(const uint32_t* colors, int count) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  Window& w = active();
  // With 20 colours or fewer the call does nothing and palette_loads does not change.
  if (w.colors <= 20) return;
  // At most w.colors entries are kept; a longer list is cut.
  int n = std::min(count, w.colors);
  w.palette.assign(colors, colors + n);
  ++w.palette_loads;
}

void HeadlessRuntime::set_color(int index) {
  std::lock_guard lock(mutex_);
  // Clamped to the active window's range: 300 in a 16-colour window becomes 15.
  color_ = std::clamp(index, 0, active().colors - 1);
}

void HeadlessRuntime::set_pixel(int x, int y) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  active().canvas.plot(x, y, static_cast<uint8_t>(color_), mode_);
}

void HeadlessRuntime::put_row(int row, const uint8_t* indices, int count) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  Window& w = active();
  // Passing colors - 1 as the ceiling keeps every stored index inside the palette.
  w.canvas.put_row(row, indices, count, static_cast<uint8_t>(w.colors - 1), mode_);
}

Point HeadlessRuntime::move_to(int x, int y) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("move_to " + std::to_string(x) + " " + std::to_string(y));
  // Returns the previous position. Only move_to, line_to and out_text change it.
  Point previous = position_;
  position_ = {x, y};
  return previous;
}

void HeadlessRuntime::line_to(int x, int y) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("line_to " + std::to_string(x) + " " + std::to_string(y));
  active().canvas.line(position_, {x, y}, static_cast<uint8_t>(color_), mode_);
  // The pen ends at the line's far end, so successive line_to calls join.
  position_ = {x, y};
}

void HeadlessRuntime::rectangle(RectangleControl control, int x1, int y1, int x2, int y2) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("rectangle " + std::to_string(control) + " " + std::to_string(x1) + " " + std::to_string(y1) + " " +
         std::to_string(x2) + " " + std::to_string(y2));
  active().canvas.rectangle_outline(x1, y1, x2, y2, static_cast<uint8_t>(color_), mode_);
}

void HeadlessRuntime::set_write_mode(WriteMode mode) {
  std::lock_guard lock(mutex_);
  record("set_write_mode " + std::to_string(mode));
  // Any mode other than exclusive-or is stored as copy.
  mode_ = mode == write_xor ? write_xor : write_copy;
}

void HeadlessRuntime::register_mouse(int unit, MouseEvent event, MouseRoutine routine) {
  std::lock_guard lock(mutex_);
  // One routine per unit and event; registering again replaces it.
  mouse_[{unit, event}] = std::move(routine);
}

void HeadlessRuntime::unregister_mouse(int unit, MouseEvent event) {
  std::lock_guard lock(mutex_);
  mouse_.erase({unit, event});
}

void HeadlessRuntime::add_menu_item(int menu, int item, MenuFlags flags, std::string_view text,
                                    MenuRoutine routine) {
  std::lock_guard lock(mutex_);
  auto& items = menus_[menu];
  // Every menu starts with the runtime's own items: State with Pause, View
  // with Fit to Window and Actual Size, the others with one item.
  if (items.empty()) {
    if (menu == 3) {
      items.push_back({"&Fit to Window", menu_unchecked, {}});
      items.push_back({"&Actual Size", menu_checked, {}});
    } else {
      items.push_back({menu == 4 ? "Pause" : "", menu_unchecked, {}});
    }
  }
  // Item n goes before the current item n, clamped to the list. On a fresh View menu of two items,
  // item 5 becomes position 2 and is appended.
  const auto position = static_cast<std::size_t>(std::clamp<int>(item - 1, 0, static_cast<int>(items.size())));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), MenuItem{std::string(text), flags, std::move(routine)});
}

void HeadlessRuntime::modify_menu_flags(int menu, int item, MenuFlags flags) {
  std::lock_guard lock(mutex_);
  auto& items = menus_[menu];
  // Items outside 1 through size are ignored.
  if (item >= 1 && item <= static_cast<int>(items.size())) items[static_cast<std::size_t>(item - 1)].flags = flags;
}

bool HeadlessRuntime::ask_integer(std::string_view title, std::string_view /*prompt*/, int32_t minimum,
                                  int32_t maximum, int32_t& value) {
  std::function<bool(int32_t&)> hook;
  {
    std::lock_guard lock(mutex_);
    record("ask_integer " + std::string(title));
    // The hook is copied under the lock and called without it, so it may call back into the
    // runtime.
    hook = ask_hook_;
  }
  int32_t answer = value;
  // No hook, a hook returning false, or an answer outside [minimum, maximum] all return false with
  // value unchanged. With a range of 1 to 10, an answer of 12 fails.
  if (!hook || !hook(answer) || answer < minimum || answer > maximum) return false;
  value = answer;
  return true;
}

void HeadlessRuntime::on_ask_integer(std::function<bool(int32_t& value)> answer) {
  std::lock_guard lock(mutex_);
  ask_hook_ = std::move(answer);
}

void HeadlessRuntime::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

void HeadlessRuntime::focus_window(int unit) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("focus_window " + std::to_string(unit));
  // A unit with no window leaves the active unit as it was.
  if (windows_.count(unit)) active_ = unit;
}

void HeadlessRuntime::clear_screen() {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("clear_screen");
  active().canvas.fill(0);
}

void HeadlessRuntime::set_background_rgb(uint32_t rgb) {
  std::lock_guard lock(mutex_);
  // Recorded low byte first: 0x00112233 records "51 34 17".
  record("set_background_rgb " + std::to_string(rgb & 0xFF) + " " + std::to_string((rgb >> 8) & 0xFF) + " " +
         std::to_string((rgb >> 16) & 0xFF));
}

void HeadlessRuntime::init_fonts() {
  std::lock_guard lock(mutex_);
  record("init_fonts");
}

void HeadlessRuntime::select_font(const FontRequest& font) {
  std::lock_guard lock(mutex_);
  record("select_font " + font.typeface + " " + std::to_string(font.height) + (font.bold ? " bold" : " regular"));
}

void HeadlessRuntime::set_color_rgb(uint32_t rgb) {
  std::lock_guard lock(mutex_);
  record("set_color_rgb " + std::to_string(rgb & 0xFF) + " " + std::to_string((rgb >> 8) & 0xFF) + " " +
         std::to_string((rgb >> 16) & 0xFF));
}

void HeadlessRuntime::out_text(std::string_view utf8) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  record("out_text " + std::string(utf8));
  position_.x += static_cast<int>(utf8.size()) * 8;  // a rough advance; nothing measures it here
}

void HeadlessRuntime::wait_key() {
  check_shutdown();
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    record("wait_key");
    hook = key_hook_;
  }
  if (hook) hook();
  // Checked again so that a hook which requests shutdown ends the wait by throwing.
  check_shutdown();
}

int HeadlessRuntime::run_modal(Dialog& dialog) {
  check_shutdown();
  std::function<int(Dialog&)> answer;
  {
    std::lock_guard lock(mutex_);
    record("dlg_modal");
    // Scripted answers are used once each, in the order given. When none is left, the flag is set
    // and the check below throws ProgramShutdown.
    if (dialog_answers_.empty()) {
      shutdown_.store(true);
    } else {
      answer = std::move(dialog_answers_.front());
      dialog_answers_.pop_front();
    }
  }
  check_shutdown();
  return answer(dialog);
}

void HeadlessRuntime::sleep_ms(int milliseconds) {
  check_shutdown();
  std::function<void(int)> hook;
  int count;
  {
    std::lock_guard lock(mutex_);
    hook = sleep_hook_;
    // Sleeps are counted from 1 over the runtime's life. With a hook installed, no real time
    // passes.
    count = ++sleeps_;
  }
  if (hook)
    hook(count);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  check_shutdown();
}

HeadlessRuntime::Window HeadlessRuntime::window(int unit) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(unit);
  // Returns a copy, or an empty Window for an unknown unit.
  return it == windows_.end() ? Window{} : it->second;
}

int HeadlessRuntime::pixel(int unit, int x, int y) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(unit);
  if (it == windows_.end()) return -1;
  const Canvas<uint8_t>& canvas = it->second.canvas;
  // -1 for an unknown unit or a point off the canvas.
  return canvas.contains(x, y) ? canvas.at(x, y) : -1;
}

int HeadlessRuntime::active_unit() const {
  std::lock_guard lock(mutex_);
  return active_;
}

WriteMode HeadlessRuntime::write_mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

int HeadlessRuntime::current_color() const {
  std::lock_guard lock(mutex_);
  return color_;
}

std::string HeadlessRuntime::about_text() const {
  std::lock_guard lock(mutex_);
  return about_;
}

std::vector<std::string> HeadlessRuntime::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> HeadlessRuntime::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void HeadlessRuntime::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::map<int, std::vector<HeadlessRuntime::MenuItem>> HeadlessRuntime::menus() const {
  std::lock_guard lock(mutex_);
  return menus_;
}

bool HeadlessRuntime::mouse_registered(int unit, MouseEvent event) const {
  std::lock_guard lock(mutex_);
  return mouse_.count({unit, event}) != 0;
}

void HeadlessRuntime::script_dialog(std::function<int(Dialog&)> answer) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

void HeadlessRuntime::on_sleep(std::function<void(int)> hook) {
  std::lock_guard lock(mutex_);
  sleep_hook_ = std::move(hook);
}

void HeadlessRuntime::on_wait_key(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  key_hook_ = std::move(hook);
}

void HeadlessRuntime::fire_mouse(int unit, MouseEvent event, int x, int y, int key_state) {
  MouseRoutine routine;
  {
    std::lock_guard lock(mutex_);
    auto it = mouse_.find({unit, event});
    if (it == mouse_.end()) return;
    routine = it->second;
  }
  routine(unit, event, key_state, x, y);
}

void HeadlessRuntime::choose_menu_item(int menu, int item) {
  MenuRoutine routine;
  int state = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = menus_.find(menu);
    if (it == menus_.end() || item < 1 || item > static_cast<int>(it->second.size())) return;
    const MenuItem& m = it->second[static_cast<std::size_t>(item - 1)];
    routine = m.routine;
    // The routine gets 1 only when the item's flags equal menu_checked, and 0 otherwise.
    state = m.flags == menu_checked ? 1 : 0;
  }
  if (routine) routine(state);
}

// Takes no lock; the atomic flag makes the next checked call throw on any thread.
void HeadlessRuntime::request_shutdown() { shutdown_.store(true); }

void HeadlessRuntime::set_picture_extent(int unit, int width, int height) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  // Stored per unit; picture_extent gives an empty Point for a unit never set.
  extents_[unit] = Point{width, height};
}

void HeadlessRuntime::report_status(const StatusReport& report) {
  check_shutdown();
  std::lock_guard lock(mutex_);
  // Reports are kept in arrival order for reports().
  reports_.push_back(report);
}

Point HeadlessRuntime::picture_extent(int unit) const {
  std::lock_guard lock(mutex_);
  auto it = extents_.find(unit);
  return it == extents_.end() ? Point{} : it->second;
}

std::vector<StatusReport> HeadlessRuntime::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

}  // namespace zeno
