/*
 * Keeps one surface per unit in units_, the active one, and the drawing state, all guarded by
 * mutex_. Window operations return Shown or Closed to describe what changed. Drawing operations
 * work on the active surface and call touched() to record the changed area. The default unit is
 * never removed, so closing falls back to it, and text drawing releases the mutex while the text
 * renders.
 */
#include "platform/qt/unit_windows.hpp"

#include <algorithm>

#include "platform/qt/text_drawing.hpp"

namespace zeno {

namespace {

// A title as the program passes it: up to a terminating zero, without
// trailing blanks.
std::string clean_title(std::string_view title) {
  // find gives npos when there is no zero, and substr(0, npos) then keeps the whole title.
  title = title.substr(0, title.find('\0'));
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  return std::string(title);
}

QString qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The fourth argument of reset is the background, here colour index 15.
UnitWindows::UnitWindows(QSize available) : available_(available), font_(make_font("Arial", 16, false)) {
  auto s = std::make_shared<Surface>();
  s->unit = default_unit;
  s->palette = default_palette();
  s->reset(640, 480, 16, 15);
  s->title = "ZenoPlot";
  units_[default_unit] = s;
  active_ = s;
}

QSize UnitWindows::available() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void UnitWindows::set_available(QSize size) {
  std::lock_guard lock(mutex_);
  available_ = size;
}

// ---------------------------------------------------------------------------
// Windows

std::optional<UnitWindows::Shown> UnitWindows::configure(WindowConfig& config) {
  // Every out-of-range value is clamped into config, and nothing changes on that call; with 1024 x
  // 768 available, 2000 x 600 at 300 colours becomes 1024 x 600 at 256 and returns nothing.
  std::lock_guard lock(mutex_);
  bool granted = true;
  const int max_w = std::max(available_.width(), 1);
  const int max_h = std::max(available_.height(), 1);
  if (config.x_pixels < 1 || config.y_pixels < 1 || config.x_pixels > max_w || config.y_pixels > max_h) {
    granted = false;
    config.x_pixels = static_cast<int16_t>(std::clamp<int>(config.x_pixels, 1, max_w));
    config.y_pixels = static_cast<int16_t>(std::clamp<int>(config.y_pixels, 1, max_h));
  }
  if (config.colors < 2 || config.colors > 256) {
    granted = false;
    config.colors = static_cast<int16_t>(std::clamp<int>(config.colors, 2, 256));
  }
  if (!granted) return std::nullopt;
  Surface& s = *active_;
  const std::string title = clean_title(config.title);
  if (!title.empty()) s.title = title;
  // A fixed-palette window goes back to the default palette; a larger one keeps the colours loaded
  // into it.
  if (config.colors <= fixed_palette_colors) {
    s.palette = default_palette();
    s.palette_dirty = true;
  }
  s.reset(config.x_pixels, config.y_pixels, config.colors, s.background);
  // A direct-colour background cannot be stored in a fixed palette, so it becomes the nearest
  // palette index.
  if ((s.background & direct_color) && s.colors <= fixed_palette_colors)
    s.background = pixel_for_rgb(s, s.background & ~direct_color);
  s.canvas.fill(s.background);
  return Shown{active_, s.title, false};
}

UnitWindows::Shown UnitWindows::open(int unit, std::string_view title) {
  const std::string name = clean_title(title);
  std::lock_guard lock(mutex_);
  std::shared_ptr<Surface>& s = units_[unit];
  const bool fresh = s == nullptr;
  if (fresh) {
    s = std::make_shared<Surface>();
    s->unit = unit;
  }
  s->title = name;
  if (fresh || unit != default_unit) {
    // A new window is screen-sized, with the display's colours, black.
    s->palette = default_palette();
    s->palette_dirty = true;
    s->reset(available_.width(), available_.height(), 256, 0);
  } else {
    s->reset(s->width(), s->height(), s->colors, s->background);
  }
  active_ = s;
  return Shown{s, name, fresh};
}

// Closing any unit, even one with no window, makes the default window active again. The open flag
// lets a draw_text already running on the closed surface stop after it relocks.
UnitWindows::Closed UnitWindows::close(int unit) {
  std::lock_guard lock(mutex_);
  Closed result;
  auto it = units_.find(unit);
  if (unit != default_unit && it != units_.end()) {
    result.closed = it->second;
    result.closed->open.store(false);
    units_.erase(it);
  }
  active_ = units_.at(default_unit);
  result.active = active_;
  return result;
}

// The old pixels in the overlap are kept and new space is filled with the background; 640 x 480 to
// 800 x 400 copies 400 rows of 640 columns. The extent is cut to the new bounds, and resized tells
// the view to resize.
std::optional<UnitWindows::Shown> UnitWindows::set_extent(int unit, int width, int height) {
  std::lock_guard lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return std::nullopt;
  Surface& s = *it->second;
  const int w = std::max(width, 1), h = std::max(height, 1);
  if (w != s.width() || h != s.height()) {
    Canvas<uint32_t> kept(w, h, s.background);
    const int columns = std::min(w, s.width());
    for (int y = 0; y < std::min(h, s.height()); ++y)
      std::copy_n(s.canvas.pixels().begin() + static_cast<std::ptrdiff_t>(y) * s.width(), columns,
                  kept.pixels().begin() + static_cast<std::ptrdiff_t>(y) * w);
    s.canvas = std::move(kept);
    s.dirty = QRect(0, 0, w, h);
    s.extent &= s.dirty;
    s.resized = true;
  }
  return Shown{it->second, s.title, false};
}

bool UnitWindows::set_box(int unit, const std::optional<ZoomBoxReport>& box) {
  std::lock_guard lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return false;
  it->second->box = box;
  it->second->box_dirty = true;
  return true;
}

std::shared_ptr<Surface> UnitWindows::focus(int unit) {
  std::lock_guard lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return nullptr;
  active_ = it->second;
  return active_;
}

std::shared_ptr<Surface> UnitWindows::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

int UnitWindows::active_unit() const {
  std::lock_guard lock(mutex_);
  return active_->unit;
}

std::shared_ptr<Surface> UnitWindows::find(int unit) const {
  std::lock_guard lock(mutex_);
  auto it = units_.find(unit);
  return it == units_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Surface>> UnitWindows::all() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Surface>> surfaces;
  for (const auto& [unit, s] : units_) surfaces.push_back(s);
  return surfaces;
}

// ---------------------------------------------------------------------------
// Drawing

uint32_t UnitWindows::pixel_for_rgb(const Surface& s, uint32_t rgb) const {
  rgb &= 0xFFFFFF;
  if (s.colors > fixed_palette_colors) return direct_color | rgb;
  // The nearest colour the fixed palette offers.
  const auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < s.colors; ++i) {
    const uint32_t p = s.palette[static_cast<std::size_t>(i)];
    long d = 0;
    for (int shift : {0, 8, 16}) {
      const long delta = channel(p, shift) - channel(rgb, shift);
      d += delta * delta;
    }
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<uint32_t>(best);
}

std::shared_ptr<Surface> UnitWindows::palette_target() const {
  std::lock_guard lock(mutex_);
  return active_->colors <= fixed_palette_colors ? nullptr : active_;
}

void UnitWindows::load_palette(Surface& s, const uint32_t* colors, int count) {
  std::lock_guard lock(mutex_);
  // Entries beyond the window's colour count are ignored.
  const int n = std::min(count, s.colors);
  std::copy(colors, colors + n, s.palette.begin());
  s.palette_dirty = true;
}

void UnitWindows::set_color(int index) {
  std::lock_guard lock(mutex_);
  // Clamped to the window's colours, so 20 in a 16-colour window gives 15.
  color_ = static_cast<uint32_t>(std::clamp(index, 0, active_->colors - 1));
}

void UnitWindows::set_color_rgb(uint32_t rgb) {
  std::lock_guard lock(mutex_);
  color_ = pixel_for_rgb(*active_, rgb);
}

void UnitWindows::set_background_rgb(uint32_t rgb) {
  std::lock_guard lock(mutex_);
  // Only later fills (clear, configure, set_extent) use it; pixels already drawn keep their
  // values.
  active_->background = pixel_for_rgb(*active_, rgb);
}

void UnitWindows::set_pixel(int x, int y) {
  std::lock_guard lock(mutex_);
  active_->canvas.plot(x, y, color_, mode_);
  active_->touched(x, y, x, y);
}

void UnitWindows::put_row(int row, const uint8_t* indices, int count) {
  if (count <= 0) return;
  std::lock_guard lock(mutex_);
  Surface& s = *active_;
  // colors - 1 is the largest index the row may store.
  s.canvas.put_row(row, indices, count, static_cast<uint32_t>(s.colors - 1), mode_);
  s.touched(0, row, count - 1, row);
}

Point UnitWindows::move_to(int x, int y) {
  std::lock_guard lock(mutex_);
  const Point previous = position_;
  position_ = {x, y};
  return previous;
}

void UnitWindows::line_to(int x, int y) {
  std::lock_guard lock(mutex_);
  // Touched before drawing, from the old position to the new end, so the changed box covers the
  // whole line.
  active_->touched(position_.x, position_.y, x, y);
  active_->canvas.line(position_, {x, y}, color_, mode_);
  position_ = {x, y};
}

void UnitWindows::rectangle(int x1, int y1, int x2, int y2) {
  std::lock_guard lock(mutex_);
  active_->canvas.rectangle_outline(x1, y1, x2, y2, color_, mode_);
  active_->touched(x1, y1, x2, y2);
}

void UnitWindows::set_write_mode(WriteMode mode) {
  std::lock_guard lock(mutex_);
  // Any mode other than xor counts as copy.
  mode_ = mode == write_xor ? write_xor : write_copy;
}

void UnitWindows::clear() {
  std::lock_guard lock(mutex_);
  Surface& s = *active_;
  s.canvas.fill(s.background);
  s.dirty = QRect(0, 0, s.width(), s.height());
  // The extent is emptied because nothing is drawn any more.
  s.extent = QRect();
}

// The font is built before locking, so font matching does not hold the mutex.
void UnitWindows::select_font(const FontRequest& font) {
  QFont f = make_font(font.typeface, font.height, font.bold);
  std::lock_guard lock(mutex_);
  font_ = f;
}

// The surface, font and position are copied before draw_text releases the mutex, so changes made
// meanwhile do not affect this text; only the advance is added to the position afterwards.
void UnitWindows::out_text(std::string_view utf8) {
  std::unique_lock lock(mutex_);
  std::shared_ptr<Surface> s = active_;
  const QFont font = font_;
  const Point at = position_;
  const int advance = draw_text(*s, font, color_, at.x, at.y, qstring(utf8), lock);
  position_.x += advance;
}

// Each call takes the next row, 16 pixels lower, so the third line's top is at y = 4 + 2 x 16 =
// 36.
std::shared_ptr<Surface> UnitWindows::write_line(std::string_view line) {
  std::unique_lock lock(mutex_);
  std::shared_ptr<Surface> s = units_.at(default_unit);
  const QFont font = make_font("Courier New", 16, false);
  const int row = lines_++;
  draw_text(*s, font, 0, 4, 4 + row * 16, qstring(line), lock);
  return s;
}

}  // namespace zeno
