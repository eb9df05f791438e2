#include "driver/run_log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver/deep_zoom.hpp"
#include "driver/format.hpp"
#include "driver/picture_file.hpp"

namespace zeno {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::size_t title_buffer_length = 128;

// Holds an exclusive lock on the open log while a group of lines goes in,
// so that other programs appending to the same log (which take the same
// lock) never see, nor undo, half of it. Where locks are not available the
// append goes ahead without one.
class AppendLock {
 public:
  explicit AppendLock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~AppendLock() { ::flock(fd_, LOCK_UN); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  int fd_;
};

// What the log needs to end its last line: nothing when it ends with a line
// feed (or is empty, or cannot be read: opened write-only), the line feed
// after a carriage return, else a whole line end.
std::string_view unfinished_line_end(int fd, off_t size) {
  if (size == 0) return {};
  char last = 0;
  if (::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return {};
  return last == '\r' ? line_end.substr(1) : line_end;
}

// Appends whole lines or nothing: a log left without a line end (by a crash
// or a full disk) gets one first, so lines never run together; and a write
// that cannot complete is undone, leaving the file exactly as it was.
void append(RunLog& log, const std::string& lines) {
  if (log.fd < 0) throw FileError(log.path + ": the run log is not open");
  const AppendLock lock(log.fd);
  struct stat st;
  if (::fstat(log.fd, &st) != 0) throw file_error(log.path, "cannot write the run log", errno);
  const std::string text = std::string(unfinished_line_end(log.fd, st.st_size)) + lines;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(log.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      if (done > 0) {
        while (::ftruncate(log.fd, st.st_size) != 0 && errno == EINTR) {
        }
      }
      throw file_error(log.path, "cannot write the run log", err);
    }
    done += static_cast<std::size_t>(n);
  }
}

FileError log_refused(const std::string& path, const char* what) {
  return FileError(path + ": not written: " + what +
                   "; the run log is only written as a regular file of the output directory");
}

}  // namespace

void open_run_log(RunLog& log) {
  if (log.fd >= 0) return;
  log.path = path_in_current_directory(run_log_name);
  // Without following a link, and without blocking on a special file.
  // Read as well, to see how the log ends; write-only where reading is not allowed.
  constexpr int flags = O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(run_log_name, O_RDWR | flags, 0666);
  if (fd < 0 && errno == EACCES) fd = ::open(run_log_name, O_WRONLY | flags, 0666);
  if (fd < 0) {
    if (errno == ELOOP) throw log_refused(log.path, "it is a symbolic link");
    throw file_error(log.path, "cannot open the run log", errno);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw file_error(log.path, "cannot open the run log", err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw log_refused(log.path, "it is not a regular file");
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  log.fd = fd;
}

std::string case_lines(const std::string& picture_name, const CaseParameters& params, const ViewSetup& view) {
  std::string text;
  text += " Output file is ";
  text += blank_padded(picture_name, picture_name_length);
  text += ".  Screen mode is ";
  text.append(params.screen_mode_code.data(), 2);
  text += ", algorithm ";
  text.append(params.algorithm_code.data(), 2);
  text += line_end;

  text += " Center:";
  text += fixed_layout(params.center_x, 17, 13);
  text += fixed_layout(params.center_y, 17, 13);
  text += line_end;

  // A deep picture's magnification and limit may be wider than the
  // standard fields: more exponent digits, more digits of the limit.
  const bool deep = runs_deep_engine(params);
  text += " Magnification ";
  text += deep ? general_layout(decimal_digits(params.deep.magnification), 14, 5, GeneralStyle::run_log)
               : general_layout(params.magnification, 14, 5, GeneralStyle::run_log);
  text += ",   Maximum Iterations per point";
  text += deep ? integer_layout_widened(view.iteration_limit, 6) : integer_layout(view.iteration_limit, 6);
  text += line_end;

  if (deep) {
    // Everything needed to compute the picture again.
    text += " Deep view: center x = " + params.deep.center_x + ", center y = " + params.deep.center_y +
            ", magnification = " + params.deep.magnification +
            ", iterations = " + std::to_string(view.iteration_limit);
    text += line_end;
  }
  return text;
}

std::string timing_lines(int64_t iteration_total, int32_t hours, int32_t minutes, float seconds) {
  std::string text;
  text += " Total iterations =";
  text += integer_layout_widened(iteration_total, 11);
  text += ",   Execution time";
  text += integer_layout(hours, 4);
  text += ":";
  text += integer_layout(minutes, 2);
  text += ":";
  text += fixed_layout(seconds, 4, 1);
  text += line_end;
  text += line_end;
  return text;
}

void write_case_lines(RunLog& log, const std::string& picture_name, const CaseParameters& params,
                      const ViewSetup& view) {
  append(log, case_lines(picture_name, params, view));
}

void write_timing_line(RunLog& log, int64_t iteration_total, int32_t hours, int32_t minutes, float seconds) {
  append(log, timing_lines(iteration_total, hours, minutes, seconds));
  close_run_log(log);
}

void close_run_log(RunLog& log) {
  if (log.fd < 0) return;
  const int closed = ::close(log.fd);
  const int err = errno;
  log.fd = -1;
  if (closed != 0 && err != EINTR) throw file_error(log.path, "cannot close the run log", err);
}

std::string picture_window_title(const CaseParameters& params) {
  std::string title = "Mandelbrot Set at (";
  title += fixed_layout(params.center_x, 15, 12);
  title += ",";
  title += fixed_layout(params.center_y, 15, 12);
  title += "), x";
  title += runs_deep_engine(params)
               ? general_layout(decimal_digits(params.deep.magnification), 11, 3, GeneralStyle::title)
               : general_layout(params.magnification, 11, 3, GeneralStyle::title);
  if (title.size() > title_buffer_length) title.resize(title_buffer_length);
  return std::string(trimmed(title));
}

}  // namespace zeno
