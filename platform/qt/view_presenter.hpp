#pragma once
// The unit windows on screen: one child window of the frame per surface,
// holding a scroll area and the surface's view; and the presentation of what
// the logic thread drew, turned into each surface's shown image at most once
// per frame of the screen, so that drawing never waits for a repaint.
//
// A child window is as large as its picture, as far as the frame has room;
// a larger picture is shrunk to fit unless View > Actual Size is chosen. The
// default window is on the screen only while something is drawn in it (the
// help page, a line of text).
//
// Everything here but request_present() runs on the user-interface thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

namespace zeno {

class FrameWindow;
class TaskBridge;
class UnitWindow;
class UnitWindows;
struct Surface;

// Colour cycling changes every pixel of a picture with every palette load;
// such frames are shown at most this often (25 a second), however fast the
// loads come: smooth to the eye, and a 1280 x 1024 picture keeps cycling
// below 5 % of a processor.
inline constexpr int palette_frame_interval_ms = 40;
// A shrunk picture is scaled smoothly once its colours have stood still
// this long; while they rotate, the quicker nearest pixel does.
inline constexpr int still_after_ms = 300;

class ViewPresenter : public QObject {
  Q_OBJECT

 public:
  ViewPresenter(FrameWindow& frame, UnitWindows& windows, TaskBridge& tasks);

  // Any thread: what was drawn is shown with the next frame. `palette`: a
  // palette was loaded.
  void request_present(bool palette = false);

  // Makes the child window of a new surface (shown if it has something to
  // show).
  void create_view(const std::shared_ptr<Surface>& s, const std::string& title);
  // Shows a surface's new size and title: the child window as large as the
  // picture, as far as the frame has room.
  void update_view(const std::shared_ptr<Surface>& s, const std::string& title);
  void destroy_view(const std::shared_ptr<Surface>& s);
  void activate_view(const std::shared_ptr<Surface>& s);

  // Turns every pending change of every surface into its shown image now.
  void present_all();
  // View > Fit to Window (true, the default) or Actual Size (false), for
  // every window.
  void set_fit(bool fit);
  bool fit() const { return fit_; }
  // Edit > Copy: the active window's picture as shown, to the clipboard.
  void copy_active_picture();

  // The shortest time between two frames: the screen's refresh interval.
  int frame_interval_ms() const;

  // The child window holding a view, or nullptr.
  static UnitWindow* unit_window(QWidget* view);

 signals:
  // From the views: a mouse event (a MouseEvent) in picture pixels, a key.
  void mouse(int unit, int event, int key_state, int x, int y);
  void key_typed(int unit);

 private:
  void present(Surface& s);
  void schedule_frame();
  // The child window as large as the picture, or as the frame's room allows.
  void fit_window(Surface& s);
  // On the screen while it has something to show.
  void show_if_drawn(Surface& s);

  FrameWindow& frame_;
  UnitWindows& windows_;
  TaskBridge& tasks_;
  std::atomic<bool> present_requested_{false};
  std::atomic<bool> palette_requested_{false};
  QTimer frame_timer_;
  QTimer still_timer_;  // a while after the last palette frame
  QElapsedTimer clock_;
  qint64 last_frame_ms_ = -1000;
  qint64 last_palette_frame_ms_ = -1000;
  bool fit_ = true;
};

}  // namespace zeno
