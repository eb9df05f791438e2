#pragma once
// The window runtime on Qt 6 Widgets: the frame window with its menus, a
// child window per unit, and the program's own logic thread.
//
// Two threads meet here. The user-interface thread (the one that made the
// QApplication and this object) owns every widget; it calls the program's
// menu and mouse routines. The logic thread runs the program's entry routine
// and calls the gw_/dlg_ operations. This class only routes each operation
// to the part that does it:
//
//   logic_thread    the logic thread, Pause, the end of the program, waits
//   task_bridge     work queued for the user-interface thread
//   unit_windows    the windows' canvases and the drawing state
//   view_presenter  the windows on screen and how drawing reaches them
//   surface_view    one window's picture on the screen, with the zoom box's marks
//   input_router    mouse, menu and key routing to the program's routines
//   dialog_bridge   modal dialogs run from the logic thread
//   status_line     the status bar
//
// Drawing from the logic thread goes into palette-indexed canvases under a
// short lock; the user-interface thread turns them into images once per
// frame of the screen, so the logic thread never waits for a repaint.
// Palette loads follow each other at a fixed pace (palette_load_interval_ms),
// which sets the pace of colour cycling. Operations that change widgets are
// queued to the user-interface thread and never wait for it. The only waits
// of the logic thread (Pause, a key, a dialog, a sleep, a palette load) are
// released by request_shutdown(), after which every operation on the logic
// thread throws ProgramShutdown.
//
// Operations may also be called on the user-interface thread (the program's
// mouse and menu routines do): there they never wait and never throw;
// gw_wait_key and gw_sleep return at once and dlg_modal returns -1.

#include <QObject>
#include <QSize>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime.hpp"

class QMainWindow;

namespace zeno {

// The time one palette load takes on the logic thread: colour cycling in
// 236 colours rotates the palette by one entry per load, so this is its
// pace, 200 entries a second. (While every load waited for the screen to
// convert the whole picture, the pace was 100 to 300 a second, depending on
// the picture's size and the machine.)
inline constexpr int palette_load_interval_ms = 5;

class DialogBridge;
class FrameWindow;
class InputRouter;
class LogicThread;
class StatusLine;
class TaskBridge;
class UnitWindows;
class ViewPresenter;

class QtRuntime : public QObject, public Runtime {
  Q_OBJECT

 public:
  // Must be made on the QApplication's thread. `available_screen` is the
  // largest window gw_configure_window grants and the size of a window that
  // gw_open_window makes; empty: the primary screen's available geometry.
  explicit QtRuntime(QSize available_screen = {});
  ~QtRuntime() override;

  // --- Runtime ---
  bool configure_window(WindowConfig& config) override;
  void open_window(int unit, std::string_view title) override;
  void close_window(int unit) override;
  void set_about_text(std::string_view text) override;
  void remap_palette(const uint32_t* colors, int count) override;
  void set_color(int index) override;
  void set_pixel(int x, int y) override;
  void put_row(int row, const uint8_t* indices, int count) override;
  Point move_to(int x, int y) override;
  void line_to(int x, int y) override;
  void rectangle(RectangleControl control, int x1, int y1, int x2, int y2) override;
  void set_write_mode(WriteMode mode) override;
  void register_mouse(int unit, MouseEvent event, MouseRoutine routine) override;
  void unregister_mouse(int unit, MouseEvent event) override;
  void add_menu_item(int menu, int item, MenuFlags flags, std::string_view text, MenuRoutine routine) override;
  void modify_menu_flags(int menu, int item, MenuFlags flags) override;
  void write_line(std::string_view line) override;
  void focus_window(int unit) override;
  void clear_screen() override;
  void set_background_rgb(uint32_t rgb) override;
  void init_fonts() override;
  void select_font(const FontRequest& font) override;
  void set_color_rgb(uint32_t rgb) override;
  void out_text(std::string_view utf8) override;
  void wait_key() override;
  int run_modal(Dialog& dialog) override;
  void sleep_ms(int milliseconds) override;
  // A modal number box over the frame; only on the user-interface thread.
  bool ask_integer(std::string_view title, std::string_view prompt, int32_t minimum, int32_t maximum,
                   int32_t& value) override;
  void set_picture_extent(int unit, int width, int height) override;
  void report_status(const StatusReport& report) override;

  // --- the program's logic thread ---
  // Starts `entry` on a logic thread of its own at below-normal priority.
  // `entry` is the first code that runs there (set up per-thread state such
  // as the FPU control word in it). When it returns or unwinds (a
  // ProgramShutdown ends it quietly), `at_shutdown` runs on the same thread;
  // then program_finished() is emitted on the user-interface thread, after
  // the thread has been joined. At most one program per runtime.
  void start_program(std::function<void()> entry, std::function<void()> at_shutdown);
  bool program_running() const;
  // From now on every operation on the logic thread throws ProgramShutdown
  // and every wait of it ends. Any thread; idempotent.
  void request_shutdown();
  bool shutdown_requested() const;
  // Waits until the logic thread has ended and joins it (user-interface
  // thread; the logic thread never needs it to end).
  void join_program();

  // --- the user-interface side ---
  QMainWindow* frame() const;
  // Changes what the dialog on the screen shows, as the user would
  // (DialogBridge::edit_dialog); with none up, the next dialog shows it.
  // True when a dialog was up.
  bool edit_dialog(std::function<void(Dialog&)> edit);
  // The same for the next dialog to open, even when one is up now.
  void edit_next_dialog(std::function<void(Dialog&)> edit);
  // The frame with its menus, for adding items of the window's own
  // (FrameWindow::add_item).
  FrameWindow& frame_window() const { return *frame_; }
  bool paused() const;
  void set_paused(bool paused);
  // Whether the program has written lines to the default window (they stay
  // readable after the program has ended).
  bool wrote_lines() const { return wrote_lines_.load(); }

 signals:
  void program_finished(int exit_code);
  void frame_closed();

 private:
  // The tests' window into the runtime (tests/gui).
  friend class QtRuntimeProbe;

  // Pause and shutdown for an operation called on the logic thread.
  void gate();
  void post(std::function<void()> task);
  void show_about();
  void program_ended(int exit_code);

  FrameWindow* frame_ = nullptr;  // owned; deleted in the destructor
  std::unique_ptr<TaskBridge> tasks_;
  std::unique_ptr<LogicThread> logic_;
  std::unique_ptr<UnitWindows> windows_;
  std::unique_ptr<ViewPresenter> presenter_;
  std::unique_ptr<InputRouter> input_;
  std::unique_ptr<DialogBridge> dialogs_;
  std::unique_ptr<StatusLine> status_;
  std::string about_;  // user-interface thread
  std::atomic<bool> wrote_lines_{false};
  std::atomic<bool> box_marked_{false};                 // the picture window shows a zoom box's marks
  std::chrono::steady_clock::time_point next_palette_;  // logic thread: when the next load is due
};

}  // namespace zeno
