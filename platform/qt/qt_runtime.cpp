/*
 * Implements the Runtime operations by routing each one to a helper. An operation called on the
 * logic thread first passes gate(), which holds it while paused and throws once shutdown is
 * requested. Drawing and window state change at once in UnitWindows, while anything that touches
 * widgets is posted to the user-interface thread through TaskBridge and never awaited. The end of
 * the program travels back by a posted program_ended, which joins the thread before emitting
 * program_finished.
 */
#include "platform/qt/qt_runtime.hpp"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>

#include "platform/qt/dialog_bridge.hpp"
#include "platform/qt/frame_window.hpp"
#include "platform/qt/input_router.hpp"
#include "platform/qt/logic_thread.hpp"
#include "platform/qt/status_line.hpp"
#include "platform/qt/surface.hpp"
#include "platform/qt/task_bridge.hpp"
#include "platform/qt/unit_windows.hpp"
#include "platform/qt/view_presenter.hpp"

namespace zeno {

// ---------------------------------------------------------------------------
// Construction and the logic thread

QtRuntime::QtRuntime(QSize available_screen) {
  // No size given: the primary screen's available area is used, or 1024 x 768 when there is no
  // screen.
  if (available_screen.isEmpty()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    available_screen = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
  }
  frame_ = new FrameWindow;
  tasks_ = std::make_unique<TaskBridge>();
  logic_ = std::make_unique<LogicThread>();
  windows_ = std::make_unique<UnitWindows>(available_screen);
  // Each helper is made after the parts it holds references to.
  presenter_ = std::make_unique<ViewPresenter>(*frame_, *windows_, *tasks_);
  input_ = std::make_unique<InputRouter>(*frame_, *logic_, *tasks_);
  dialogs_ = std::make_unique<DialogBridge>(*frame_, *logic_, *tasks_);
  status_ = std::make_unique<StatusLine>(*frame_->statusBar(), *tasks_);

  // Shutdown is requested before frame_closed goes out, so run_qt_program can quit at once if the
  // program has already finished.
  connect(frame_, &FrameWindow::close_requested, this, [this] {
    request_shutdown();
    emit frame_closed();
  });
  // File > Exit closes the frame, so it takes the same shutdown path as closing the window.
  connect(frame_, &FrameWindow::exit_chosen, frame_, &QWidget::close);
  connect(frame_, &FrameWindow::pause_chosen, this, [this] { set_paused(!paused()); });
  connect(frame_, &FrameWindow::copy_chosen, presenter_.get(), &ViewPresenter::copy_active_picture);
  connect(frame_, &FrameWindow::fit_chosen, presenter_.get(), &ViewPresenter::set_fit);
  connect(frame_, &FrameWindow::about_chosen, this, &QtRuntime::show_about);
  connect(presenter_.get(), &ViewPresenter::mouse, input_.get(), &InputRouter::deliver_mouse);
  connect(presenter_.get(), &ViewPresenter::key_typed, input_.get(), &InputRouter::deliver_key);

  // The default window exists from the start (on the screen once something
  // is drawn in it).
  const std::shared_ptr<Surface> s = windows_->active();
  presenter_->create_view(s, s->title);
}

QtRuntime::~QtRuntime() {
  // Shutdown first, so that any wait of the logic thread ends and the join cannot hang.
  request_shutdown();
  logic_->join();
  // The StatusLine goes before the frame, which owns its label through the status bar.
  status_.reset();
  delete frame_;
}

void QtRuntime::start_program(std::function<void()> entry, std::function<void()> at_shutdown) {
  // The last callback posts program_ended, so the join and program_finished happen on the
  // user-interface thread.
  logic_->start(std::move(entry), [this] { request_shutdown(); }, std::move(at_shutdown),
                [this](int exit_code) { post([this, exit_code] { program_ended(exit_code); }); });
}

bool QtRuntime::program_running() const { return logic_->running(); }

void QtRuntime::join_program() { logic_->join(); }

void QtRuntime::program_ended(int exit_code) {
  join_program();
  emit program_finished(exit_code);
}

void QtRuntime::request_shutdown() {
  logic_->request_shutdown();
  // Dialogs are closed on the user-interface thread, because this may be called from any thread.
  post([this] { dialogs_->close_all(); });
}

bool QtRuntime::shutdown_requested() const { return logic_->shutdown_requested(); }

bool QtRuntime::paused() const { return logic_->paused(); }

void QtRuntime::set_paused(bool paused) {
  logic_->set_paused(paused);
  // The logic thread's pause state changes at once; the menu and the status bar follow later on
  // the user-interface thread.
  post([this, paused] {
    frame_->show_paused(paused);
    status_->set_paused(paused);
  });
}

QMainWindow* QtRuntime::frame() const { return frame_; }

bool QtRuntime::edit_dialog(std::function<void(Dialog&)> edit) { return dialogs_->edit_dialog(std::move(edit)); }

void QtRuntime::edit_next_dialog(std::function<void(Dialog&)> edit) { dialogs_->edit_next_dialog(std::move(edit)); }

void QtRuntime::gate() { logic_->gate(); }

void QtRuntime::post(std::function<void()> task) { tasks_->post(std::move(task)); }

// ---------------------------------------------------------------------------
// Windows

bool QtRuntime::configure_window(WindowConfig& config) {
  gate();
  const std::optional<UnitWindows::Shown> shown = windows_->configure(config);
  if (!shown) return false;
  // The Shown result is copied into the task, so the task does not depend on windows_ changing
  // afterwards.
  post([this, shown = *shown] { presenter_->update_view(shown.surface, shown.title); });
  return true;
}

void QtRuntime::open_window(int unit, std::string_view title) {
  gate();
  const UnitWindows::Shown shown = windows_->open(unit, title);
  post([this, shown] {
    if (shown.created)
      presenter_->create_view(shown.surface, shown.title);
    else
      presenter_->update_view(shown.surface, shown.title);
    presenter_->activate_view(shown.surface);
  });
}

void QtRuntime::close_window(int unit) {
  gate();
  const UnitWindows::Closed closed = windows_->close(unit);
  // Routines for the unit are dropped right away, before the posted task destroys its view; the
  // window that is active afterwards is activated even when no window was closed.
  if (closed.closed) input_->forget_unit(unit);
  post([this, closed] {
    if (closed.closed) presenter_->destroy_view(closed.closed);
    presenter_->activate_view(closed.active);
  });
}

void QtRuntime::focus_window(int unit) {
  gate();
  // Nothing is posted when focus() returns no surface for the unit.
  if (const std::shared_ptr<Surface> s = windows_->focus(unit)) post([this, s] { presenter_->activate_view(s); });
}

void QtRuntime::set_about_text(std::string_view text) {
  gate();
  // The text is copied, since the view may not outlive the call. about_ is only written and read
  // on the user-interface thread.
  post([this, text = std::string(text)] { about_ = text; });
}

void QtRuntime::show_about() {
  QString text = QString::fromStdString(about_);
  // CRLF is replaced first, so that a CRLF pair becomes one newline, not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // The box is non-modal and deletes itself on closing, so nothing here keeps or waits on it.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About ZenoPlot"), text, QMessageBox::Ok, frame_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

// ---------------------------------------------------------------------------
// Drawing

void QtRuntime::remap_palette(const uint32_t* colors, int count) {
  gate();
  // This check comes after gate(), so pause and shutdown still apply to an empty load.
  if (colors == nullptr || count <= 0) return;
  const std::shared_ptr<Surface> s = windows_->palette_target();
  if (!s) return;
  // Only the logic thread is paced; on the user-interface thread a load never waits.
  if (!logic_->on_ui_thread()) {
    // Loads keep a steady pace, one every palette_load_interval_ms, however
    // many of them the screen shows (the presenter shows the latest with its
    // next frame). A load may come early by up to one frame, so that the
    // loads of a frame come together and the logic thread sleeps once per
    // frame, not once per load; after a pause the pace starts afresh.
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    const milliseconds frame(palette_frame_interval_ms);
    // With F = palette_frame_interval_ms: a due time more than F in the past (after a pause)
    // restarts the pace at now. Loads due within F of now run without waiting. Once the due time
    // is more than F ahead, one wait covers the whole lead, e.g. a due time F + 2 ms ahead waits F
    // + 2 ms. Each load then moves the due time 5 ms on.
    if (now > next_palette_ + frame) {
      next_palette_ = now;
    } else if (next_palette_ - now > frame) {
      const auto wait = std::chrono::ceil<milliseconds>(next_palette_ - now);
      // The predicate is never true, so this is a plain timed wait that shutdown can end; gate()
      // then throws or holds if shutdown or Pause came during it.
      logic_->wait_for([] { return false; }, static_cast<int>(wait.count()));
      gate();
    }
    next_palette_ += milliseconds(palette_load_interval_ms);
  }
  windows_->load_palette(*s, colors, count);
  // The canvas is not converted here; the presenter only gets a request to present.
  presenter_->request_present(true);
}

void QtRuntime::set_color(int index) {
  gate();
  // Colour, mode and font setters only change drawing state and request no present, since nothing
  // on screen has changed.
  windows_->set_color(index);
}

void QtRuntime::set_color_rgb(uint32_t rgb) {
  gate();
  windows_->set_color_rgb(rgb);
}

void QtRuntime::set_background_rgb(uint32_t rgb) {
  gate();
  windows_->set_background_rgb(rgb);
}

void QtRuntime::set_pixel(int x, int y) {
  gate();
  windows_->set_pixel(x, y);
  presenter_->request_present();
}

void QtRuntime::put_row(int row, const uint8_t* indices, int count) {
  gate();
  windows_->put_row(row, indices, count);
  presenter_->request_present();
}

Point QtRuntime::move_to(int x, int y) {
  gate();
  return windows_->move_to(x, y);
}

void QtRuntime::line_to(int x, int y) {
  gate();
  windows_->line_to(x, y);
  presenter_->request_present();
}

// The control is ignored: only outlines are drawn.
void QtRuntime::rectangle(RectangleControl /*only outlines are drawn*/, int x1, int y1, int x2, int y2) {
  gate();
  windows_->rectangle(x1, y1, x2, y2);
  presenter_->request_present();
}

void QtRuntime::set_write_mode(WriteMode mode) {
  gate();
  windows_->set_write_mode(mode);
}

void QtRuntime::clear_screen() {
  gate();
  windows_->clear();
  presenter_->request_present();
}

void QtRuntime::init_fonts() { gate(); }

void QtRuntime::select_font(const FontRequest& font) {
  gate();
  windows_->select_font(font);
}

void QtRuntime::out_text(std::string_view utf8) {
  gate();
  windows_->out_text(utf8);
  presenter_->request_present();
}

void QtRuntime::write_line(std::string_view line) {
  gate();
  // The line also goes to stderr, so it can be read without the window.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  // This flag makes run_qt_program keep the frame open after the program ends.
  wrote_lines_.store(true);
  const std::shared_ptr<Surface> s = windows_->write_line(line);
  presenter_->request_present();
  // The surface the line went to is brought to the front, so the line can be seen.
  post([this, s] { presenter_->activate_view(s); });
}

// ---------------------------------------------------------------------------
// Mouse, menus, keys, waits

void QtRuntime::register_mouse(int unit, MouseEvent event, MouseRoutine routine) {
  gate();
  input_->register_mouse(unit, event, std::move(routine));
}

void QtRuntime::unregister_mouse(int unit, MouseEvent event) {
  gate();
  input_->unregister_mouse(unit, event);
}

void QtRuntime::add_menu_item(int menu, int item, MenuFlags flags, std::string_view text, MenuRoutine routine) {
  gate();
  input_->add_menu_item(menu, item, flags, text, std::move(routine));
}

void QtRuntime::modify_menu_flags(int menu, int item, MenuFlags flags) {
  gate();
  input_->modify_menu_flags(menu, item, flags);
}

void QtRuntime::wait_key() {
  gate();
  if (logic_->on_ui_thread()) return;  // nothing could type it
  // The wait is for the active unit, and gate() runs again afterwards because shutdown or Pause
  // can end or interrupt the wait.
  input_->wait_key(windows_->active_unit());
  gate();
}

void QtRuntime::sleep_ms(int milliseconds) {
  gate();
  if (logic_->on_ui_thread()) return;
  // A negative duration waits zero milliseconds.
  logic_->wait_for([] { return false; }, std::max(milliseconds, 0));
  gate();
}

bool QtRuntime::ask_integer(std::string_view title, std::string_view prompt, int32_t minimum, int32_t maximum,
                            int32_t& value) {
  // Off the user-interface thread, or without a frame, nothing is asked and `value` is left
  // unchanged.
  if (!logic_->on_ui_thread() || frame_ == nullptr) return false;
  bool given = false;
  const int answer = QInputDialog::getInt(frame_, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                                          QString::fromUtf8(prompt.data(), static_cast<qsizetype>(prompt.size())),
                                          std::clamp(value, minimum, maximum), minimum, maximum, 1, &given);
  if (given) value = answer;
  return given;
}

void QtRuntime::set_picture_extent(int unit, int width, int height) {
  gate();
  if (const std::optional<UnitWindows::Shown> shown = windows_->set_extent(unit, width, height))
    post([this, shown = *shown] { presenter_->update_view(shown.surface, shown.title); });
}

void QtRuntime::report_status(const StatusReport& report) {
  gate();
  status_->report(report);
  // The zoom box's marks go with the picture, shown in the same frame as
  // the box drawn into it.
  const bool marked = report.phase == StatusPhase::zoom_box;
  // set_box is only called for a zoom-box report or while marks are shown. This way the first
  // report of another phase clears the marks, and the reports after it skip the call.
  if (marked || box_marked_.load()) {
    if (windows_->set_box(picture_unit, marked ? std::optional<ZoomBoxReport>(report.box) : std::nullopt)) {
      box_marked_.store(marked);
      presenter_->request_present();
    } else {
      // When set_box returns false the flag is cleared, so later reports stop calling it.
      box_marked_.store(false);
    }
  }
}

int QtRuntime::run_modal(Dialog& dialog) {
  gate();
  // gate() runs before the dialog, so a paused or shut-down program opens none.
  return dialogs_->run_modal(dialog);
}

}  // namespace zeno
