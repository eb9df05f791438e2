#include "platform/qt/dialog_bridge.hpp"

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <deque>

#include "platform/qt/dialog_view.hpp"
#include "platform/qt/frame_window.hpp"
#include "platform/qt/logic_thread.hpp"
#include "platform/qt/task_bridge.hpp"
#include "platform/runtime.hpp"

namespace zeno {

// One showing of a dialog. The widgets live on the user-interface thread, the
// model and its click routines on the logic thread; they meet in `events`.
struct DialogSession {
  struct Event {
    enum Kind { clicked, closed, failed } kind;
    int id = 0;
    Dialog widgets;     // the widgets' values when it happened
    uint64_t seq = 0;
  };
  std::deque<Event> events;  // under the logic thread's wait lock
  // User-interface thread only.
  QPointer<DialogView> view;
  Dialog shown;              // what the widgets were last built or refreshed from
  uint64_t sent = 0;         // events sent and edits made so far; a refresh for an older one is stale
};

namespace {

// The dialog as the widgets see it: values without the click routines, which
// belong to the logic thread.
Dialog widget_copy(const Dialog& dialog) {
  Dialog copy;
  copy.layout = dialog.layout;
  copy.controls.reserve(dialog.controls.size());
  for (const ControlState& c : dialog.controls) {
    ControlState s;
    s.layout = c.layout;
    s.text = c.text;
    s.checked = c.checked;
    s.items = c.items;
    s.selected = c.selected;
    s.note = c.note;
    copy.controls.push_back(std::move(s));
  }
  return copy;
}

// What the user can change on screen, from the widgets' copy into the model.
void apply_widget_values(Dialog& model, const Dialog& widgets) {
  for (const ControlState& w : widgets.controls) {
    ControlState* c = model.find(w.layout->id);
    if (c == nullptr || c->layout->kind != w.layout->kind) continue;
    switch (c->layout->kind) {
      case ControlKind::radio_button:
      case ControlKind::check_box:
        c->checked = w.checked;
        break;
      case ControlKind::drop_down_list:
        if (w.selected >= 0 && w.selected <= static_cast<int>(c->items.size())) c->selected = w.selected;
        break;
      case ControlKind::edit_box:
        c->text = w.text;
        break;
      default:
        break;
    }
  }
}

}  // namespace

DialogBridge::DialogBridge(FrameWindow& frame, LogicThread& logic, TaskBridge& tasks)
    : frame_(frame), logic_(logic), tasks_(tasks) {}

DialogBridge::~DialogBridge() = default;

int DialogBridge::run_modal(Dialog& dialog) {
  if (dialog.layout == nullptr || logic_.on_ui_thread()) return -1;
  auto session = std::make_shared<DialogSession>();
  tasks_.post([this, session, widgets = widget_copy(dialog)] { open_dialog(session, widgets); });
  // However this ends, the widgets go.
  struct Closer {
    DialogBridge* bridge;
    std::shared_ptr<DialogSession> session;
    ~Closer() {
      bridge->tasks_.post([b = bridge, s = session] { b->close_dialog(s); });
    }
  } closer{this, session};

  for (;;) {
    try {
      logic_.wait_for([&] { return !session->events.empty(); });
    } catch (const ProgramShutdown&) {
      // The program ends with the dialog up (the frame closed): what the
      // user did in it last still reaches the model, so that the program can
      // honour it on its way out (the keep box of a waiting picture).
      logic_.locked([&] {
        for (const DialogSession::Event& e : session->events) apply_widget_values(dialog, e.widgets);
        return 0;
      });
      throw;
    }
    DialogSession::Event event = logic_.locked([&] {
      DialogSession::Event e = std::move(session->events.front());
      session->events.pop_front();
      return e;
    });
    if (event.kind == DialogSession::Event::failed) return -1;
    // What Qt did on screen (the automatic radio buttons and check boxes)
    // is already in the widgets' values; the click routine runs here.
    apply_widget_values(dialog, event.widgets);
    ControlState* control = dialog.find(event.id);
    const bool button = control != nullptr && control->layout->kind == ControlKind::push_button;
    if (control != nullptr && control->on_click && (event.kind == DialogSession::Event::clicked || button)) {
      DialogCallback routine = control->on_click;  // the routine may remake the dialog
      routine(dialog, event.id, dialog_event_click);
    }
    if (event.kind == DialogSession::Event::closed) return event.id;
    tasks_.post([session, widgets = widget_copy(dialog), seq = event.seq] {
      session->shown = widgets;
      // A click made since carries the widgets' newer values; it brings
      // its own refresh.
      if (session->view && session->sent == seq) session->view->refresh_from(widgets);
    });
  }
}

void DialogBridge::open_dialog(const std::shared_ptr<DialogSession>& session, const Dialog& model) {
  if (logic_.shutdown_requested()) {
    push_event(session, DialogSession::Event::failed, -1);
    return;
  }
  // An edit made while no dialog was up shows in this one.
  Dialog shown = model;
  if (pending_edit_) {
    pending_edit_(shown);
    pending_edit_ = nullptr;
  }
  DialogView* view = nullptr;
  try {
    view = new DialogView(shown, &frame_);
  } catch (...) {
    push_event(session, DialogSession::Event::failed, -1);
    return;
  }
  session->view = view;
  session->shown = shown;
  // Not modal to Qt, which would refuse to close the frame while it is up;
  // the frame's menus and windows are blocked instead.
  view->setWindowModality(Qt::NonModal);
  connect(view, &DialogView::clicked, this,
          [this, session](int id) { push_event(session, DialogSession::Event::clicked, id); });
  connect(view, &DialogView::finished_with, this, [this, session](int result) {
    push_event(session, DialogSession::Event::closed, result);
    close_dialog(session);
  });
  dialogs_.push_back(session);
  frame_.block_input(true);
  view->show();
  view->raise();
  view->activateWindow();
}

void DialogBridge::push_event(const std::shared_ptr<DialogSession>& session, int kind, int id) {
  DialogSession::Event event;
  event.kind = static_cast<DialogSession::Event::Kind>(kind);
  event.id = id;
  event.widgets = session->shown;
  if (session->view) session->view->read_into(event.widgets);
  event.seq = ++session->sent;
  logic_.update([&] { session->events.push_back(std::move(event)); });
}

void DialogBridge::close_dialog(const std::shared_ptr<DialogSession>& session) {
  auto it = std::find(dialogs_.begin(), dialogs_.end(), session);
  if (it == dialogs_.end()) return;
  dialogs_.erase(it);
  if (DialogView* view = session->view) {
    session->view = nullptr;
    view->hide();
    view->deleteLater();
  }
  if (dialogs_.empty()) frame_.block_input(false);
}

bool DialogBridge::edit_dialog(std::function<void(Dialog&)> edit) {
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
    const std::shared_ptr<DialogSession>& session = *it;
    if (!session->view) continue;
    Dialog widgets = session->shown;
    session->view->read_into(widgets);
    edit(widgets);
    session->shown = widgets;
    session->view->refresh_from(widgets);
    // A refresh the logic thread prepared before this edit would undo it.
    ++session->sent;
    return true;
  }
  pending_edit_ = std::move(edit);
  return false;
}

void DialogBridge::edit_next_dialog(std::function<void(Dialog&)> edit) { pending_edit_ = std::move(edit); }

void DialogBridge::close_all() {
  for (const auto& session : std::vector(dialogs_)) close_dialog(session);
}

}  // namespace zeno
