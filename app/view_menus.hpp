#pragma once
// The window's menu items that share views and pictures and bring them back:
//
//   File > Open View...     a .zeno file or a PNG ZenoPlot wrote, into the dialog
//   File > Export PNG...    the last completed picture with its view
//   Edit > Copy View        the last picture's view as text on the clipboard
//   Edit > Paste View       a view text from the clipboard into the dialog
//   View > Back, Forward    the views of the pictures computed (Alt+Left, Alt+Right)
//   View > Recent           the last ten different views
//
// A deep view turns View > Deep Zoom on, with its iteration limit.
// A view goes into the parameter dialog as if the user had entered it
// (enter_view, through the runtime's dialog edit), so the case loop meets
// it exactly as it meets typed values: with no dialog up it waits for the
// next one, and OK validates it. The pictures and views come from the logic
// thread through the session's picture hooks into a PictureShelf and the
// history, each under its own lock; nothing here touches the session
// otherwise. The history is saved in the user's configuration directory
// after every picture and read again at the next start.

#include <QObject>
#include <QString>

#include <mutex>
#include <optional>
#include <string>

#include "driver/picture_shelf.hpp"
#include "driver/session.hpp"
#include "driver/view_file.hpp"
#include "driver/view_history.hpp"

class QAction;
class QMenu;

namespace zeno {

class QtRuntime;

class ViewMenus : public QObject {
  Q_OBJECT

 public:
  // Adds the items to the runtime's frame and sets the session's picture
  // hooks. `history_path`: where the history is kept (default_history_path()
  // in the program). User-interface thread, before the program starts.
  ViewMenus(QtRuntime& runtime, Session& session, std::string history_path);
  ~ViewMenus() override;

  // <configuration directory>/view-history (QStandardPaths).
  static std::string default_history_path();

  // What the items do, without the file dialogs: true when the view or the
  // picture got where it was going. Failures are reported in a message box.
  bool open_view_file(const QString& path);
  bool paste_view();
  bool export_png(const QString& path);
  void copy_view();
  bool go_back();
  bool go_forward();
  bool open_recent(int index);  // 0: the newest

  QAction* open_view_action() const { return open_view_; }
  QAction* export_png_action() const { return export_png_; }
  QAction* copy_view_action() const { return copy_view_; }
  QAction* paste_view_action() const { return paste_view_; }
  QAction* back_action() const { return back_; }
  QAction* forward_action() const { return forward_; }
  QMenu* recent_menu() const { return recent_; }

  // The last message shown (for the tests), and the history as it stands.
  QString last_message() const { return last_message_; }
  ViewHistory history() const;

 signals:
  // A picture started or completed on the logic thread (queued here).
  void pictures_changed();

 private:
  void choose_view_file();
  void choose_png_file();
  void update_actions();
  void fill_recent();
  // Puts the view into the dialog; `origin` names where it came from.
  bool enter(const ViewReading& reading, const QString& origin);
  // Back or forward (`step`) in the history, and into the dialog.
  bool step_through_history(std::optional<std::string> (ViewHistory::*step)());
  void record_picture(const Session& s);
  void save_history() const;  // with history_mutex_ held
  void report(const QString& title, const QString& text, bool failure);

  QtRuntime& runtime_;
  Session& session_;
  PictureShelf shelf_;
  const std::string history_path_;
  mutable std::mutex history_mutex_;
  ViewHistory history_;

  QAction* open_view_ = nullptr;
  QAction* export_png_ = nullptr;
  QAction* copy_view_ = nullptr;
  QAction* paste_view_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  QMenu* recent_ = nullptr;
  QAction* recent_action_ = nullptr;  // View > Recent, opening recent_
  QString last_message_;
};

}  // namespace zeno
