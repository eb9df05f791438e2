// zenoplot-render: one picture without a window.
//
// Reads the case from the command line (render_options.hpp; anything out of
// bounds is refused with exit status 2 before anything is written), starts
// the pixel workers, then runs the same one-case sequence as the interactive
// program on the null window runtime, which draws nothing: picture name,
// palette, picture file, view, run log, rows. Prints the picture file's path.
//
// The picture is written into an unnamed file and takes its name only once
// its last row is written, so however the process ends no ZENOPIC name holds
// a partial picture. A picture that got its name is never deleted because of
// a later failure (of the run log's last lines, say): the run ends with exit
// status 1 and a message naming what failed. A file that cannot be created
// or written before that gives exit status 1 and leaves no picture behind.
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE stop the picture after its
// current row; what was written of it goes, and the exit status is 128 + the
// signal's number.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/ending_signals.hpp"
#include "app/render_options.hpp"
#include "driver/case.hpp"
#include "driver/session.hpp"
#include "engine/fpu.hpp"
#include "platform/null_runtime.hpp"

namespace {

using namespace zeno;

constexpr const char* program_name = "zenoplot-render";

constexpr int exit_done = 0;
constexpr int exit_file_error = 1;
constexpr int exit_bad_input = 2;

// One line on standard error, the message's control characters escaped.
void report(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name, printable(message).c_str());
}

// --- ending signals ---

// The first ending signal received; the render loop stops after its row.
std::atomic<int> ending_signal{0};

extern "C" void on_ending_signal(int signo) {
  int none = 0;
  ending_signal.compare_exchange_strong(none, signo);
}

void catch_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  for (const int signo : ending_signals) ::sigaction(signo, &action, nullptr);
}

// --- progress on a terminal ---

std::string clock_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

class ProgressBar {
 public:
  ProgressBar() : start_(std::chrono::steady_clock::now()), last_(start_) {}

  void update(int rows_done, int rows_total) {
    const auto now = std::chrono::steady_clock::now();
    if (rows_done < rows_total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double fraction = rows_total > 0 ? static_cast<double>(rows_done) / rows_total : 1.0;
    const int filled = static_cast<int>(fraction * bar_width);
    const std::string rest = rows_done > 0 ? clock_text(elapsed * (rows_total - rows_done) / rows_done) : "?";
    std::fprintf(stderr, "\r[%s%s] %d/%d rows %3d%%  elapsed %s  left %s  ", std::string(filled, '#').c_str(),
                 std::string(bar_width - filled, '.').c_str(), rows_done, rows_total,
                 static_cast<int>(fraction * 100.0), clock_text(elapsed).c_str(), rest.c_str());
    if (rows_done == rows_total) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  static constexpr int bar_width = 30;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

// --- the end of a run ---

// Closes the run log and the picture file: a picture that got its name is
// kept, anything else of it goes. A failure of this is reported too; the
// run log is never truncated.
void close_files(Session& s) {
  try {
    close_program_files(s);
  } catch (const FileError& e) {
    report(e.what());
  }
}

// A failure while computing: what was written of an unnamed picture goes,
// a picture that already has its name stays.
int failed(Session& s, const std::string& message) {
  const bool kept = s.picture.published;
  close_files(s);
  report(kept ? message + " (the picture " + s.picture.path + " is complete and kept)" : message);
  return exit_file_error;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_extended_precision();

  auto request = std::make_unique<RenderRequest>();
  if (const int ended = read_command_line(argc, argv, *request); ended >= 0) return ended;
  if (::chdir(request->directory.c_str()) != 0) {
    report("--directory " + request->directory + ": " + std::strerror(errno));
    return exit_bad_input;
  }
  catch_ending_signals();

  auto session = std::make_unique<Session>();
  Session& s = *session;
  s.params = request->params;
  s.threads = request->threads;
  s.picture.publication = Publication::when_complete;

  // The workers first, so that a failure to start them leaves nothing behind.
  try {
    s.workers.start_threads(worker_count(s.threads));
  } catch (const WorkerStartError& e) {
    report("--threads " + request->threads_text + ": " + e.what());
    return exit_file_error;
  }
  if (const int signo = ending_signal.load()) return 128 + signo;

  NullRuntime runtime;
  install_runtime(&runtime);
  ProgressBar progress;
  const bool show_progress = !request->quiet && ::isatty(STDERR_FILENO);
  s.on_row_done = [&](int done, int total) {
    if (ending_signal.load() != 0) s.interaction.stop_requested.store(true);
    if (show_progress) progress.update(done, total);
  };

  try {
    compute_picture(s);
  } catch (const std::exception& e) {
    return failed(s, e.what());
  }
  if (!s.loop.picture_complete) {
    const int signo = ending_signal.load();
    close_files(s);
    report(std::string("stopped by ") + ending_signal_name(signo) + "; no picture kept");
    return 128 + signo;
  }
  // The picture has its name: a signal from now on comes too late to undo it.
  try {
    close_program_files(s);
  } catch (const FileError& e) {
    return failed(s, e.what());
  }
  if (std::printf("%s\n", s.picture.path.c_str()) < 0 || std::fflush(stdout) != 0) {
    report(std::string("standard output: cannot write the picture's path: ") + std::strerror(errno) + " (the picture " +
           s.picture.path + " is complete and kept)");
    return exit_file_error;
  }
  return exit_done;
}
