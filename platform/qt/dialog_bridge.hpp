#pragma once
// A modal dialog run from the logic thread.
//
// dlg_modal is called on the logic thread, but the dialog's widgets live on
// the user-interface thread. One showing of a dialog is a session: the
// widgets get a copy of the model's values; every click and the closing come
// back to the logic thread as events carrying the widgets' values, and the
// program's click routines run there, on the model. What a routine changed
// is shown in the widgets again. While a dialog is up the frame takes no
// other input (it can still be closed, which ends the dialog).

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "platform/dialog.hpp"

namespace zeno {

class FrameWindow;
class LogicThread;
class TaskBridge;
struct DialogSession;

class DialogBridge : public QObject {
  Q_OBJECT

 public:
  DialogBridge(FrameWindow& frame, LogicThread& logic, TaskBridge& tasks);
  ~DialogBridge() override;

  // Logic thread: shows `dialog` and returns the id of the push button that
  // closed it, 2 for a dismissal, -1 when it cannot be shown. Throws
  // ProgramShutdown when the program has to end meanwhile.
  int run_modal(Dialog& dialog);
  // User-interface thread: takes every dialog off the screen (the program
  // is ending).
  void close_all();
  // User-interface thread: changes what the dialog on the screen shows, as
  // the user's typing and clicks would: `edit` gets the widgets' values and
  // changes them. The logic thread reads them, like everything the user
  // entered, with the next click or the closing; no click routine runs.
  // With no dialog up the edit waits for the next one to open (a later edit
  // replaces it). True when a dialog was up.
  bool edit_dialog(std::function<void(Dialog&)> edit);
  // User-interface thread: `edit` waits for the next dialog to open, even
  // when one is up now (a later edit replaces it).
  void edit_next_dialog(std::function<void(Dialog&)> edit);

 private:
  void open_dialog(const std::shared_ptr<DialogSession>& session, const Dialog& model);
  void close_dialog(const std::shared_ptr<DialogSession>& session);
  void push_event(const std::shared_ptr<DialogSession>& session, int kind, int id);

  FrameWindow& frame_;
  LogicThread& logic_;
  TaskBridge& tasks_;
  std::vector<std::shared_ptr<DialogSession>> dialogs_;  // user-interface thread
  std::function<void(Dialog&)> pending_edit_;            // user-interface thread
};

}  // namespace zeno
