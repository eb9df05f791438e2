/*
 * Adds the view and picture items to the frame window's File, Edit and View menus and carries out
 * what they do. The session's hooks run on the logic thread. They hand each picture to the
 * PictureShelf, record each started picture's view in the history and save it to disk, then emit
 * pictures_changed, which is queued so that update_actions runs on this object's thread. Every way
 * of bringing a view back (a file, the clipboard, Back and Forward, Recent) reads the text into a
 * ViewReading and goes through enter(). enter() reports errors, turns Deep Zoom on for deep views
 * and hands the view to the runtime's dialog. history_mutex_ guards history_ wherever both threads
 * can reach it.
 */
#include "app/view_menus.hpp"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/deep_zoom.hpp"
#include "driver/picture_export.hpp"
#include "driver/view_file.hpp"
#include "entry/view_in_dialog.hpp"
#include "interaction/deep_menu.hpp"
#include "platform/qt/frame_window.hpp"
#include "platform/qt/qt_runtime.hpp"

namespace zeno {

namespace {

// Used both to fill Recent and to look an index up in open_recent, so the positions match.
constexpr int recent_count = 10;
constexpr int status_message_ms = 6000;

// Uses the string's size instead of stopping at a NUL byte.
QString from_utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The label of a view in View > Recent: "800x600, 236 colours, Azimuthal 45
// with Border, (-0.7454298994, 0.11300779474) x 250 - ZENOPIC0.BMP".
QString recent_label(int number, const std::string& view_text) {
  const ViewReading reading = read_view(view_text);
  // An unreadable entry still gets its numbered item.
  if (!reading.view) return QStringLiteral("&%1 (unreadable)").arg(number);
  const CaseParameters& p = reading.view->params;
  // Texts longer than 24 bytes keep their first 23 bytes plus an ellipsis, so a 30-digit deep
  // centre still fits on the item.
  const auto shortened = [](std::string text) {
    if (text.size() > 24) text = text.substr(0, 23) + "\u2026";
    return from_utf8(text);
  };
  const bool deep = p.deep.enabled;
  // A deep view shows its texts; a standard one shows the shortest text of its fields.
  const QString x = shortened(deep ? p.deep.center_x : shortest_text(p.center_x));
  const QString y = shortened(deep ? p.deep.center_y : shortest_text(p.center_y));
  const QString m = shortened(deep ? p.deep.magnification : shortest_text(p.magnification));
  // The algorithm is taken from the first code character: 'A' is Azimuthal with its angle, 'I' is
  // Integer, and anything else is shown as Escape.
  QString rule = p.algorithm_code[0] == 'A'   ? QStringLiteral("Azimuthal %1").arg(p.angle)
                 : p.algorithm_code[0] == 'I' ? QStringLiteral("Integer")
                                              : QStringLiteral("Escape");
  if (p.border_enabled) rule += QStringLiteral(" with Border");
  QString label = QStringLiteral("&%1  %2x%3, %4 colours, %5, (%6, %7) x %8")
                      .arg(number)
                      .arg(p.width)
                      .arg(p.height)
                      .arg(p.sixteen_colors ? 16 : 236)
                      .arg(rule, x, y, m);
  if (deep) label += QStringLiteral(", deep");
  if (!reading.view->picture_name.empty()) label += QStringLiteral(" - ") + from_utf8(reading.view->picture_name);
  return label;
}

}  // namespace

std::string ViewMenus::default_history_path() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return (dir + QStringLiteral("/view-history")).toStdString();
}

ViewMenus::ViewMenus(QtRuntime& runtime, Session& session, std::string history_path)
    : QObject(runtime.frame()), runtime_(runtime), session_(session), history_path_(std::move(history_path)) {
  {
    std::ifstream in(history_path_, std::ios::binary);
    // A missing or unreadable file leaves the history empty. The whole file is read in binary,
    // without line-ending changes.
    if (in) history_ = ViewHistory::load(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  FrameWindow& frame = runtime.frame_window();
  // File: Open View, Export PNG above Exit; Edit: Copy View, Paste View;
  // View: Back, Forward, Recent; each group apart from the runtime's items.
  open_view_ = new QAction(tr("Open &View..."), this);
  export_png_ = new QAction(tr("Export &PNG..."), this);
  copy_view_ = new QAction(tr("Copy &View"), this);
  paste_view_ = new QAction(tr("&Paste View"), this);
  back_ = new QAction(tr("&Back"), this);
  forward_ = new QAction(tr("&Forward"), this);
  back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  // Also while the parameter dialog, a window of its own, has the focus.
  back_->setShortcutContext(Qt::ApplicationShortcut);
  forward_->setShortcutContext(Qt::ApplicationShortcut);
  // Only the Recent submenu is parented to the frame; the actions belong to this object.
  recent_ = new QMenu(&frame);
  recent_action_ = new QAction(tr("&Recent"), this);
  recent_action_->setMenu(recent_);
  frame.add_item(FrameMenu::file, open_view_);
  frame.add_item(FrameMenu::file, export_png_);
  frame.add_item(FrameMenu::edit, copy_view_);
  frame.add_item(FrameMenu::edit, paste_view_);
  frame.add_item(FrameMenu::view, back_);
  frame.add_item(FrameMenu::view, forward_);
  frame.add_item(FrameMenu::view, recent_action_);
  // They fill the parameter dialog, so they work while it is up.
  for (QAction* a : {open_view_, copy_view_, paste_view_, back_, forward_, recent_action_})
    FrameWindow::keep_usable_in_dialogs(a);

  connect(open_view_, &QAction::triggered, this, &ViewMenus::choose_view_file);
  connect(export_png_, &QAction::triggered, this, &ViewMenus::choose_png_file);
  connect(copy_view_, &QAction::triggered, this, &ViewMenus::copy_view);
  connect(paste_view_, &QAction::triggered, this, &ViewMenus::paste_view);
  connect(back_, &QAction::triggered, this, &ViewMenus::go_back);
  connect(forward_, &QAction::triggered, this, &ViewMenus::go_forward);
  // Recent is rebuilt each time it opens, so it always shows the history as it stands.
  connect(recent_, &QMenu::aboutToShow, this, &ViewMenus::fill_recent);
  for (FrameMenu m : {FrameMenu::file, FrameMenu::edit, FrameMenu::view})
    connect(frame.menu(m), &QMenu::aboutToShow, this, &ViewMenus::update_actions);
  // The signal is emitted on the logic thread. The queued connection makes update_actions run on
  // this object's thread.
  connect(this, &ViewMenus::pictures_changed, this, &ViewMenus::update_actions, Qt::QueuedConnection);

  // The logic thread's side: the shelf and the history, each under its lock.
  shelf_.install(session_);
  // The view is recorded when a picture starts, not when it completes. This runs on the logic
  // thread, so saving the history happens there too.
  session_.on_picture_started = [this](const Session& s) {
    shelf_.picture_started(s);
    record_picture(s);
    emit pictures_changed();
  };
  session_.on_picture_completed = [this](const Session& s) {
    shelf_.picture_completed(s);
    emit pictures_changed();
  };
  update_actions();
}

ViewMenus::~ViewMenus() {
  // After destruction the session must not call lambdas that capture this.
  session_.on_picture_started = nullptr;
  session_.on_picture_completed = nullptr;
  session_.on_palette_rotated = nullptr;
}

ViewHistory ViewMenus::history() const {
  std::lock_guard lock(history_mutex_);
  // Returns a copy taken under the lock, so the caller never shares history_ with the logic
  // thread.
  return history_;
}

void ViewMenus::record_picture(const Session& s) {
  // The text is built before the lock is taken; only recording and saving hold it.
  const std::string text = write_view(s.picture_view, trimmed(s.picture.picture_name));
  std::lock_guard lock(history_mutex_);
  history_.record(text);
  save_history();
}

void ViewMenus::save_history() const {
  // Written whole under another name, then renamed: a crash leaves the old
  // history or the new one.
  static bool reported = false;
  std::error_code ec;
  const std::filesystem::path path(history_path_);
  // If the directory cannot be created, ec stays set, and the rename is then skipped.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const std::string staging = history_path_ + ".part";
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out << history_.save();
    out.flush();
    // A failed write or flush is turned into io_error, so the staging file never replaces the
    // history.
    if (!out) ec = std::make_error_code(std::errc::io_error);
  }
  // rename replaces an existing history file in one step.
  if (!ec) std::filesystem::rename(staging, path, ec);
  if (ec && !reported) {
    reported = true;
    std::fprintf(stderr, "zenoplot: the view history cannot be saved in %s: %s\n", history_path_.c_str(),
                 ec.message().c_str());
  }
}

// The shelf is queried without the history lock; only the history needs it.
void ViewMenus::update_actions() {
  export_png_->setEnabled(shelf_.has_picture());
  copy_view_->setEnabled(shelf_.view_text().has_value());
  std::lock_guard lock(history_mutex_);
  back_->setEnabled(history_.can_go_back());
  forward_->setEnabled(history_.can_go_forward());
  recent_action_->setEnabled(!history_.views().empty());
}

void ViewMenus::fill_recent() {
  // clear() deletes the actions the menu owns, including those added below on its last opening.
  recent_->clear();
  std::vector<std::string> views;
  {
    std::lock_guard lock(history_mutex_);
    views = history_.recent(recent_count);
  }
  for (int i = 0; i < static_cast<int>(views.size()); ++i) {
    QAction* a = recent_->addAction(recent_label(i + 1, views[static_cast<std::size_t>(i)]));
    // Only the position is captured. open_recent looks it up again when the item is clicked.
    connect(a, &QAction::triggered, this, [this, i] { open_recent(i); });
  }
}

void ViewMenus::report(const QString& title, const QString& text, bool failure) {
  last_message_ = text;
  // The box is opened without blocking and deletes itself when closed. last_message_ keeps its
  // text either way.
  auto* box = new QMessageBox(failure ? QMessageBox::Warning : QMessageBox::Information, title, text,
                              QMessageBox::Ok, runtime_.frame());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool ViewMenus::enter(const ViewReading& reading, const QString& origin) {
  if (!reading.view) {
    report(tr("Open View"), origin + QStringLiteral(": ") + from_utf8(reading.error), true);
    return false;
  }
  // The view is copied into the lambda because the dialog edit may run later, when the next dialog
  // opens.
  const CaseParameters view = reading.view->params;
  const auto edit = [view](Dialog& dialog) { enter_view(dialog, view); };
  // A deep view turns Deep Zoom on, with the view's iteration limit, as the
  // View menu's items would.
  InteractionState& state = session_.interaction;
  // Remembered before Deep Zoom is switched on, because the re-check dialog below is needed only
  // when Deep Zoom was off.
  const bool deep_zoom_was_on = state.deep_zoom.load();
  if (view.deep.enabled) {
    set_deep_zoom(state, true);
    state.deep_iteration_limit.store(view.deep.iteration_limit);
  }
  const bool shown = runtime_.edit_dialog(edit);
  // The dialog on the screen was filled with Deep Zoom off: its OK reads
  // the view as a standard one and brings a magnification past the ceiling
  // back to it, asking for a re-check; the dialog of that re-check, filled
  // with Deep Zoom on, shows the view again with every digit.
  if (shown && !deep_zoom_was_on && runs_deep_engine(view)) runtime_.edit_next_dialog(edit);
  // shown decides whether the view is already in the dialog or waits for the next one.
  QString note = shown ? tr("The view from %1 is in the dialog: OK computes it.").arg(origin)
                       : tr("The view from %1 goes into the dialog when it opens.").arg(origin);
  last_message_ = note;
  runtime_.frame()->statusBar()->showMessage(note, status_message_ms);
  // The warnings come after the status note, in an information box, not a warning box.
  if (!reading.warnings.empty()) {
    QString warnings = origin + QStringLiteral(":");
    for (const std::string& w : reading.warnings) warnings += QStringLiteral("\n") + from_utf8(w);
    report(tr("Open View"), warnings, false);
  }
  return true;
}

void ViewMenus::choose_view_file() {
  const QString path = QFileDialog::getOpenFileName(
      runtime_.frame(), tr("Open View"), from_utf8(shelf_.directory()),
      tr("Views and pictures (*.zeno *.png *.PNG);;All files (*)"));
  // A cancelled file dialog returns an empty path, and nothing happens.
  if (!path.isEmpty()) open_view_file(path);
}

bool ViewMenus::open_view_file(const QString& path) { return enter(read_view_file(path.toStdString()), path); }

bool ViewMenus::paste_view() {
  const QString text = QGuiApplication::clipboard()->text();
  return enter(read_view(text.toStdString()), tr("the clipboard"));
}

void ViewMenus::copy_view() {
  // Does nothing while there is no view to copy.
  if (const std::optional<std::string> text = shelf_.view_text()) QGuiApplication::clipboard()->setText(from_utf8(*text));
}

void ViewMenus::choose_png_file() {
  const std::string name = shelf_.picture_name();
  // Suggests the shelf's directory with the name png_name_for gives the last picture.
  const QString suggestion = from_utf8(shelf_.directory() + "/" + png_name_for(name));
  const QString path =
      QFileDialog::getSaveFileName(runtime_.frame(), tr("Export PNG"), suggestion, tr("PNG pictures (*.png *.PNG)"));
  if (!path.isEmpty()) export_png(path);
}

bool ViewMenus::export_png(const QString& path) {
  try {
    // false means there is no completed picture. A failure to write arrives as a FileError.
    if (!shelf_.export_png(path.toStdString())) {
      report(tr("Export PNG"), tr("There is no completed picture to export."), true);
      return false;
    }
  } catch (const FileError& e) {
    report(tr("Export PNG"), QString::fromUtf8(e.what()), true);
    return false;
  }
  last_message_ = tr("Exported %1").arg(path);
  runtime_.frame()->statusBar()->showMessage(last_message_, status_message_ms);
  return true;
}

bool ViewMenus::go_back() { return step_through_history(&ViewHistory::back); }

bool ViewMenus::go_forward() { return step_through_history(&ViewHistory::forward); }

// The lock is released before update_actions, which takes history_mutex_ itself; std::mutex is not
// recursive.
bool ViewMenus::step_through_history(std::optional<std::string> (ViewHistory::*step)()) {
  std::optional<std::string> text;
  {
    std::lock_guard lock(history_mutex_);
    text = (history_.*step)();
  }
  update_actions();
  // When the history has no step in that direction, the result is false and no message is shown.
  return text && enter(read_view(*text), tr("the history"));
}

bool ViewMenus::open_recent(int index) {
  std::vector<std::string> views;
  {
    std::lock_guard lock(history_mutex_);
    views = history_.recent(recent_count);
  }
  // The index may be stale if pictures were recorded since the menu opened, so it is checked
  // against the list as it is now.
  if (index < 0 || index >= static_cast<int>(views.size())) return false;
  return enter(read_view(views[static_cast<std::size_t>(index)]), tr("the recent views"));
}

}  // namespace zeno
