/*
 * Builds the QApplication, a QtRuntime with its frame window and the program's logic thread, then
 * runs the event loop. Two signal handlers decide when the loop ends and with which exit code.
 * After the loop, the logic thread is stopped and joined, and the runtime is uninstalled before it
 * goes out of scope.
 */
#include "platform/qt/qt_program.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "platform/qt/qt_runtime.hpp"

namespace zeno {

int run_qt_program(int& argc, char** argv, std::function<void()> program_entry,
                   std::function<void()> at_shutdown, std::function<void()> before_start) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZenoPlot"));
  // The program's end, not the last window, ends the application.
  QApplication::setQuitOnLastWindowClosed(false);

  QtRuntime runtime;
  install_runtime(&runtime);

  int exit_code = 0;
  bool finished = false;
  // The loop stays up when the program wrote lines and the frame is still shown, so the lines stay
  // readable; the closing of the frame then quits with the stored code.
  QObject::connect(&runtime, &QtRuntime::program_finished, &app, [&](int code) {
    exit_code = code;
    finished = true;
    if (!(runtime.wrote_lines() && runtime.frame()->isVisible())) QApplication::exit(code);
  });
  QObject::connect(&runtime, &QtRuntime::frame_closed, &app, [&] {
    // A close before the program has finished only requests shutdown (in the runtime's close
    // handler); the quit then comes from program_finished, when the frame is no longer visible.
    if (finished) QApplication::exit(exit_code);
  });

  QMainWindow* frame = runtime.frame();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) frame->resize(screen->availableGeometry().size());
  frame->showMaximized();
  if (before_start) before_start();
  runtime.start_program(std::move(program_entry), std::move(at_shutdown));
  QApplication::exec();

  // However the loop ended, the logic thread ends before the runtime goes.
  runtime.request_shutdown();
  runtime.join_program();
  // Uninstalled before `runtime` is destroyed at the end of this scope, so nothing reaches a
  // runtime that is gone.
  install_runtime(nullptr);
  return exit_code;
}

}  // namespace zeno
