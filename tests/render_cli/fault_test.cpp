// zenoplot-render under faults, one case per row, each in a scratch
// directory of its own: the disk full at the picture's header, at a row and
// at the timing line; every ending signal in the middle of a picture; links
// and special files where the picture or the run log would go; long values
// and values with control characters; the bounds of --threads.
//
// Every case checks the exit status, the message (one line, nothing but
// visible characters) and what is on disk: the old run log is a byte prefix
// of the new one and only whole lines follow it; no file under a picture
// name holds less than its header claims; no hidden or partial file is
// left; nothing outside the directory changes.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../driver/test_support.hpp"
#include "renderer_process.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What a run leaves in the directory besides what the case put there.
enum class Left {
  nothing,            // the directory exactly as before
  case_lines,         // the case's three lines appended; no picture
  picture_no_timing,  // the complete picture and its three case lines, no timing line
  everything,         // the complete picture and all five lines
};

// A scratch directory (on a small tmpfs when a case needs a full disk) and
// a directory elsewhere holding a file that must never change.
class Scene {
 public:
  Scene() { test::write_text(elsewhere_ / "precious", "precious"); }
  ~Scene() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const fs::path& dir() const { return dir_.path(); }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  fs::path precious() const { return elsewhere_ / "precious"; }

  // A tmpfs of `kib` KiB on the directory; false, with the reason, when
  // none can be mounted here (that needs root).
  bool mount_tmpfs(int kib, std::string& why) {
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = "cannot mount a small tmpfs for a full disk here (needs root): " + std::string(std::strerror(errno));
      return false;
    }
    mounted_ = true;
    return true;
  }

  // Fills the file system with a filler file until `pages` of its blocks are free.
  void leave_free_blocks(unsigned long pages) {
    struct statvfs fs_info {};
    ASSERT_EQ(::statvfs(dir().c_str(), &fs_info), 0);
    ASSERT_GE(fs_info.f_bavail, pages);
    test::write_text(dir_ / filler_name, std::string((fs_info.f_bavail - pages) * fs_info.f_frsize, '\0'));
    ASSERT_EQ(::statvfs(dir().c_str(), &fs_info), 0);
    ASSERT_EQ(fs_info.f_bavail, pages);
  }

  unsigned long block_size() const {
    struct statvfs fs_info {};
    ::statvfs(dir().c_str(), &fs_info);
    return fs_info.f_frsize;
  }

  // The run log of earlier runs, `size` bytes of whole lines (or as given).
  void write_old_log(std::size_t size = old_log_size) {
    std::string text;
    while (text.size() < size) text += " Center:  -.7454298994000   .1145833363688\r\n";
    text.resize(size - 2);
    text += "\r\n";
    test::write_text(dir_ / "ZENOPLOT.TXT", text);
  }

  // The 36 names ZENOPIC0.BMP .. ZENOPICZ.BMP taken by small files.
  void take_every_name() const {
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
      test::write_text(dir_ / (std::string("ZENOPIC") + c + ".BMP"), "x");
  }

  // Entries other than the filler.
  std::set<std::string> names() const {
    std::set<std::string> out = dir_.names();
    out.erase(filler_name);
    return out;
  }

  static constexpr const char* filler_name = "filler";
  // With the three case lines (about 180 bytes) the log stays within its
  // first 4 KiB block; the timing lines need a second one.
  static constexpr std::size_t old_log_size = 3887;

 private:
  TempDir dir_;
  TempDir elsewhere_;
  bool mounted_ = false;
};

bool no_preparation(Scene&, std::string&) { return true; }

struct FaultCase {
  std::string name;
  std::vector<std::string> args{};
  // Puts files in place; false (and why) skips the case.
  std::function<bool(Scene&, std::string& why)> prepare = no_preparation;
  int status = 0;
  std::vector<std::string> said{};  // parts of the message; "{dir}" stands for the directory
  Left left = Left::nothing;
  int signal = 0;                 // sent in the middle of the picture
  test::RunOptions limits{};
  std::string logged{};           // a part of the new lines, when it matters
};

inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A 640 x 480 picture in 16 colours fills 153920 bytes.
constexpr unsigned long small_picture_bytes = 153920;
const std::vector<std::string> small_picture{"--size", "640x480", "--colors", "16"};
// Many seconds of work: deep in the boundary at the iteration ceiling.
const std::vector<std::string> long_picture{"--size", "1280x1024", "--magnification", "1e6"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A tmpfs of 400 KiB holding the old run log, filled until `free_bytes` (in
// whole blocks, rounded up) are left.
std::function<bool(Scene&, std::string&)> full_disk_leaving(unsigned long free_bytes) {
  return [free_bytes](Scene& scene, std::string& why) {
    if (!scene.mount_tmpfs(400, why)) return false;
    scene.write_old_log();
    const unsigned long block = scene.block_size();
    scene.leave_free_blocks((free_bytes + block - 1) / block);
    return true;
  };
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<FaultCase> fault_cases() {
  const std::string zeros_126(126, '0');
  std::vector<FaultCase> cases{
      // --- the disk fills up ---
      {.name = "full_disk_at_the_header",
       .args = small_picture,
       .prepare = full_disk_leaving(0),
       .status = 1,
       .said = {"{dir}/ZENOPIC0.BMP: cannot write the picture header: No space left on device"},
       .left = Left::nothing},
      {.name = "full_disk_at_a_row",
       .args = small_picture,
       .prepare = full_disk_leaving(small_picture_bytes / 2),
       .status = 1,
       .said = {"{dir}/ZENOPIC0.BMP: cannot write a picture row: No space left on device"},
       .left = Left::case_lines},
      // The picture fits, its timing lines do not: the picture stays.
      {.name = "full_disk_at_the_timing_line",
       .args = small_picture,
       .prepare = full_disk_leaving(small_picture_bytes),
       .status = 1,
       .said = {"{dir}/ZENOPLOT.TXT: cannot write the run log: No space left on device",
                "(the picture {dir}/ZENOPIC0.BMP is complete and kept)"},
       .left = Left::picture_no_timing},
      {.name = "file_size_limit_at_a_row",
       .status = 1,
       .said = {"{dir}/ZENOPIC0.BMP: cannot write a picture row: File too large"},
       .left = Left::case_lines,
       .limits = {.file_size_limit = 100000}},  // the 800 x 600 picture needs 481600 bytes
      // A log torn by an earlier crash gets its line ended first.
      {.name = "torn_run_log",
       .args = small_picture,
       .prepare =
           [](Scene& scene, std::string&) {
             test::write_text(scene / "ZENOPLOT.TXT", " Output file is ZENOPIC0.BMP.\r\n Total iterations =    ");
             return true;
           },
       .left = Left::everything},

      // --- links and special files ---
      {.name = "symbolic_link_as_last_resort",
       .args = small_picture,
       .prepare =
           [](Scene& scene, std::string&) {
             scene.take_every_name();
             fs::create_symlink(scene.precious(), scene / "ZENOPIC_.BMP");
             return true;
           },
       .status = 1,
       .said = {"{dir}/ZENOPIC_.BMP: not overwritten: it is a symbolic link"}},
      {.name = "named_pipe_as_last_resort",
       .args = small_picture,
       .prepare =
           [](Scene& scene, std::string&) {
             scene.take_every_name();
             return ::mkfifo((scene / "ZENOPIC_.BMP").c_str(), 0644) == 0;
           },
       .status = 1,
       .said = {"{dir}/ZENOPIC_.BMP: not overwritten: it is not a regular file"}},
      {.name = "symbolic_link_as_run_log",
       .args = small_picture,
       .prepare =
           [](Scene& scene, std::string&) {
             fs::create_symlink(scene.precious(), scene / "ZENOPLOT.TXT");
             return true;
           },
       .status = 1,
       .said = {"{dir}/ZENOPLOT.TXT: not written: it is a symbolic link"}},

      // --- values read whole ---
      {.name = "long_magnification_with_its_exponent_past_128",
       .args = {"--magnification", "1." + zeros_126 + "5e999"},
       .status = 2,
       .said = {"--magnification 1." + zeros_126 + "5e999: allowed: a number from 0.125"}},
      {.name = "long_centre_with_its_exponent_past_128",
       .args = {"--center-x", "0." + zeros_126 + "5e999"},
       .status = 2,
       .said = {"--center-x 0." + zeros_126 + "5e999: allowed: a number from -2 to 0.75"}},
      {.name = "long_centre_with_text_past_128",
       .args = {"--center-x", "-0.5" + std::string(124, '0') + "x"},
       .status = 2,
       .said = {"x: allowed: a number from -2 to 0.75"}},
      {.name = "long_centre_read_whole",
       .args = with(small_picture, {"--center-x", "-0.5" + std::string(300, '0') + "1"}),
       .left = Left::everything,
       .logged = " Center:  -.5000000000000"},

      // --- control characters: one line, shown escaped ---
      {.name = "newline_in_a_value",
       .args = {"--center-x", "0.5\n"},
       .status = 2,
       .said = {"--center-x 0.5\\n: allowed: a number from -2 to 0.75"}},
      {.name = "carriage_return_and_escape_in_a_value",
       .args = {"--size", "\r\x1b[2Kbig"},
       .status = 2,
       .said = {"--size \\r\\x1b[2Kbig: allowed: 640x480"}},
      {.name = "c1_control_in_a_value",
       .args = {"--colors", "\xc2\x9b" "31m"},
       .status = 2,
       .said = {"--colors \\u009b31m: allowed: 16 or 236"}},
      {.name = "control_characters_in_an_unknown_option",
       .args = {"--\x1b]0;title\x07"},
       .status = 2,
       .said = {"--\\x1b]0;title\\x07"}},
      {.name = "newline_in_the_directory",
       .args = {"--directory", "/nonexistent\nzeno"},
       .status = 2,
       .said = {"--directory /nonexistent\\nzeno: allowed: an existing directory"}},

      // --- pixel workers ---
      {.name = "threads_above_256",
       .args = {"--threads", "257"},
       .status = 2,
       .said = {"--threads 257: allowed: 0 (one per hardware thread) to 256"}},
      {.name = "threads_at_the_top_of_32_bits", .args = {"--threads", "2147483647"}, .status = 2,
       .said = {"--threads 2147483647: allowed"}},
      {.name = "threads_beyond_32_bits", .args = {"--threads", "99999999999"}, .status = 2,
       .said = {"--threads 99999999999: allowed"}},
      {.name = "threads_negative", .args = {"--threads", "-1"}, .status = 2, .said = {"--threads -1: allowed"}},
      {.name = "threads_not_whole", .args = {"--threads", "1.5"}, .status = 2, .said = {"--threads 1.5: allowed"}},
      {.name = "threads_256", .args = with(small_picture, {"--threads", "256"}), .left = Left::everything},
      // Every new thread would need a stack larger than the address space.
      {.name = "worker_cannot_start",
       .args = {"--threads", "4"},
       .prepare =
           [](Scene&, std::string& why) {
#if defined(__SANITIZE_THREAD__)
             why = "ThreadSanitizer cannot start under a stack limit that changes the memory layout";
             return false;
#else
             static_cast<void>(why);
             return true;
#endif
           },
       .status = 1,
       .said = {"--threads 4: cannot start pixel worker 1 of 4: Resource temporarily unavailable"},
       .limits = {.stack_limit = rlim_t{1} << 50}},
  };
  for (const auto& [signo, name] : {std::pair{SIGINT, "int"}, std::pair{SIGTERM, "term"}, std::pair{SIGHUP, "hup"},
                                    std::pair{SIGQUIT, "quit"}, std::pair{SIGPIPE, "pipe"}})
    cases.push_back({.name = std::string("signal_") + name,
                     .args = long_picture,
                     .status = 128 + signo,
                     .said = {"stopped by SIG" + upper(name) + "; no picture kept"},
                     .left = Left::case_lines,
                     .signal = signo});
  return cases;
}

std::string with_dir(std::string text, const fs::path& dir) {
  const std::string mark = "{dir}";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), dir.string());
  return text;
}

// The run log's content when it is a regular file, else nothing.
std::optional<std::string> regular_log(const Scene& scene) {
  const fs::path log = scene / "ZENOPLOT.TXT";
  if (!fs::is_regular_file(fs::symlink_status(log))) return std::nullopt;
  return test::read_text(log);
}

bool is_log_line(const std::string& line) {
  return line.rfind(" Output file is ZENOPIC", 0) == 0 || line.rfind(" Center:", 0) == 0 ||
         line.rfind(" Magnification ", 0) == 0 || test::is_timing_line(line) || line.empty();
}

// Waits until the case's lines are in the log: the picture's rows are being
// computed then.
void wait_for_case_lines(const Scene& scene, std::size_t old_size) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const auto log = regular_log(scene);
    if (log && test::crlf_lines(log->substr(std::min(old_size, log->size()))).size() >= 3) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the case's lines never came";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

class RendererUnderFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RendererUnderFaults, LosesNothingAndTouchesNothingOutside) {
  const FaultCase& c = GetParam();
  Scene scene;
  std::string why;
  if (!c.prepare(scene, why)) GTEST_SKIP() << why;
  if (!fs::exists(fs::symlink_status(scene / "ZENOPLOT.TXT"))) scene.write_old_log();
  const std::optional<std::string> old_log = regular_log(scene);
  const std::set<std::string> names_before = scene.names();

  TempDir io;
  const pid_t pid = test::start_renderer(with(c.args, {"--quiet"}), scene.dir(), io.path(), c.limits);
  if (c.signal != 0) {
    wait_for_case_lines(scene, old_log ? old_log->size() : 0);
    ::kill(pid, c.signal);
  }
  const test::RunResult r = test::finish_renderer(pid, io.path());

  // Status and message.
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status == 0) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    for (std::size_t k = 0; k + 1 < r.err.size(); ++k)
      ASSERT_TRUE(static_cast<unsigned char>(r.err[k]) >= 0x20 && r.err[k] != 0x7F) << "raw control character at "
                                                                                      << k << ": " << r.err;
    for (const std::string& part : c.said)
      EXPECT_NE(r.err.find(with_dir(part, scene.dir())), std::string::npos) << "no \"" << part << "\" in " << r.err;
  }

  // The run log: the old one, then whole lines only.
  std::vector<std::string> lines;
  if (old_log) {
    const std::optional<std::string> log = regular_log(scene);
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(log->compare(0, old_log->size(), *old_log), 0) << "the old run log changed";
    std::string added = log->substr(old_log->size());
    if (!added.empty() && !old_log->empty() && old_log->back() != '\n') {
      ASSERT_EQ(added.rfind("\r\n", 0), 0u) << "a torn line was not ended";
      added.erase(0, 2);
    }
    if (!added.empty()) {
      EXPECT_EQ(added.substr(added.size() - 2), "\r\n") << "torn line at the end";
    }
    lines = test::crlf_lines(added);
    for (const std::string& line : lines) EXPECT_TRUE(is_log_line(line)) << "not a whole log line: " << line;
    if (!c.logged.empty()) {
      EXPECT_NE(added.find(c.logged), std::string::npos) << added;
    }
  }
  const std::size_t want_lines = c.left == Left::nothing ? 0 : c.left == Left::everything ? 5 : 3;
  if (old_log) {
    EXPECT_EQ(lines.size(), want_lines);
  }

  // The files: no partial picture, nothing hidden, nothing left over.
  std::set<std::string> added_names;
  for (const std::string& name : scene.names()) {
    EXPECT_NE(name[0], '.') << "hidden file left: " << name;
    if (names_before.count(name) == 0) added_names.insert(name);
  }
  for (const std::string& name : names_before) EXPECT_TRUE(scene.names().count(name)) << name << " went";
  if (c.left == Left::picture_no_timing || c.left == Left::everything) {
    ASSERT_EQ(added_names.size(), 1u);
    const std::string picture = *added_names.begin();
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].substr(16, 12), picture);
    }
    const auto bytes = test::read_bytes(scene / picture);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(test::Bmp::parse(bytes).file_size_field, bytes.size()) << picture << " is not whole";
    if (c.status == 0) {
      EXPECT_EQ(r.out, (scene / picture).string() + "\n");
    }
  } else {
    EXPECT_TRUE(added_names.empty()) << *added_names.begin() << " left";
  }
  EXPECT_EQ(test::read_text(scene.precious()), "precious");
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererUnderFaults, ::testing::ValuesIn(fault_cases()),
                         test::ParamName());

}  // namespace
}  // namespace zeno
