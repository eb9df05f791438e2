#pragma once
// The unit windows on screen: one child window of the frame per surface,
// holding a scroll area and the surface's view; and the presentation of what
// the logic thread drew, turned into each surface's shown image at most
// every present_delay_ms, so that drawing never waits for a repaint.
//
// Everything here but request_present() runs on the user-interface thread.

#include <QObject>

#include <atomic>
#include <memory>
#include <string>

namespace zeno {

class FrameWindow;
class LogicThread;
class TaskBridge;
class UnitWindow;
class UnitWindows;
struct Surface;

// How long drawn pixels may wait before they are shown.
inline constexpr int present_delay_ms = 20;

class ViewPresenter : public QObject {
  Q_OBJECT

 public:
  ViewPresenter(FrameWindow& frame, UnitWindows& windows, LogicThread& logic, TaskBridge& tasks);

  // Any thread: what was drawn is shown within present_delay_ms.
  void request_present();

  // Makes the child window of a new surface and shows it.
  void create_view(const std::shared_ptr<Surface>& s, const std::string& title);
  // Shows a surface's new size and title: the child window as large as the
  // picture at one to one, as far as the frame has room.
  void update_view(const std::shared_ptr<Surface>& s, const std::string& title);
  void destroy_view(const std::shared_ptr<Surface>& s);
  void activate_view(const std::shared_ptr<Surface>& s);

  // Turns every pending change of every surface into its shown image now.
  void present_all();
  // View > Fit to Window (true) or Actual Size (false), for every window.
  void set_fit(bool fit);
  // Edit > Copy: the active window's picture as shown, to the clipboard.
  void copy_active_picture();

  // The child window holding a view, or nullptr.
  static UnitWindow* unit_window(QWidget* view);

 signals:
  // From the views: a mouse event (a MouseEvent) in picture pixels, a key.
  void mouse(int unit, int event, int key_state, int x, int y);
  void key_typed(int unit);

 private:
  void present(Surface& s);

  FrameWindow& frame_;
  UnitWindows& windows_;
  LogicThread& logic_;
  TaskBridge& tasks_;
  std::atomic<bool> present_requested_{false};
  bool fit_ = false;
};

}  // namespace zeno
