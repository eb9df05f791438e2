// Golden pictures: zenoplot-render, run on the command lines of cases.txt,
// writes picture files whose SHA-256 sums and run-log lines are the ones the
// plain sequential loop produced once (README.md). The fast path (three
// workers, the fast kernel, mirror rows) is checked on every run of the
// suite; the plain loop itself (zenoplot-render-plain) in the slow label.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/param_name.hpp"

extern char** environ;

namespace zeno {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  std::string name;
  std::vector<std::string> args;  // after "zenoplot-render"
  std::string sha256;             // of ZENOPIC0.BMP, lower-case hex
  std::vector<std::string> log;   // the case's run-log lines: 1 to 3, 1 to 4 for a deep picture
  std::string total;              // the timing line before ",   Execution time"
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// A deep picture's command line starts with --deep.
bool is_deep(const GoldenCase& c) { return !c.args.empty() && c.args.front() == "--deep"; }

// The text between the first and the last '|' of a "log |...|" line.
std::string between_bars(const std::string& line) {
  const auto first = line.find('|');
  const auto last = line.rfind('|');
  if (first == std::string::npos || last == first) throw std::runtime_error("no |...| in: " + line);
  return line.substr(first + 1, last - first - 1);
}

std::vector<GoldenCase> read_cases() {
  std::ifstream in(ZENO_GOLDEN_CASES);
  std::vector<GoldenCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      cases.push_back(GoldenCase{line.substr(5), {}, {}, {}, {}});
    } else if (cases.empty() || line.empty() || line[0] == '#') {
      continue;
    } else if (line.rfind("command zenoplot-render ", 0) == 0) {
      std::istringstream words(line.substr(24));
      cases.back().args.assign(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    } else if (line.rfind("sha256 ", 0) == 0) {
      cases.back().sha256 = line.substr(7);
    } else if (line.rfind("log ", 0) == 0) {
      cases.back().log.push_back(between_bars(line));
    } else if (line.rfind("total ", 0) == 0) {
      cases.back().total = between_bars(line);
    }
  }
  return cases;
}

const std::vector<GoldenCase>& golden_cases() {
  static const std::vector<GoldenCase> cases = read_cases();
  return cases;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("EVP_Digest failed");
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The run log's lines without their CR LF ends.
std::vector<std::string> log_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + " (no CR LF at the end)");
  return lines;
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "zeno-golden-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs `program` with `args`, standard output thrown away and standard error
// into `stderr_file`; the exit status (128 + signal when killed).
int run(const char* program, std::vector<std::string> args, const fs::path& stderr_file) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Renders the case with `program` into a fresh directory and checks the
// picture file's sum and the run log against the case. Returns the height
// of the picture (0 when there is none).
int32_t check_case(const char* program, const GoldenCase& c, const std::vector<std::string>& extra_args,
                   std::string* stderr_text) {
  ScratchDirectory dir;
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--directory", dir.path().string(), "--quiet"});
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  const fs::path errors = dir.path() / "stderr.txt";
  const int status = run(program, args, errors);
  *stderr_text = read_file(errors);
  EXPECT_EQ(status, 0) << *stderr_text;

  const std::string picture = read_file(dir.path() / "ZENOPIC0.BMP");
  EXPECT_EQ(sha256_hex(picture), c.sha256) << "ZENOPIC0.BMP of " << c.name;

  const std::vector<std::string> lines = log_lines(read_file(dir.path() / "ZENOPLOT.TXT"));
  const std::size_t n = c.log.size();
  EXPECT_EQ(lines.size(), n + 2);
  for (std::size_t i = 0; i < n && i < lines.size(); ++i) EXPECT_EQ(lines[i], c.log[i]) << "line " << i + 1;
  if (lines.size() == n + 2) {
    EXPECT_EQ(lines[n].substr(0, lines[n].find(",   Execution time")), c.total);
    EXPECT_NE(lines[n].find(",   Execution time"), std::string::npos) << lines[n];
    EXPECT_EQ(lines[n + 1], "");
  }

  int32_t height = 0;
  if (picture.size() >= 26) std::memcpy(&height, picture.data() + 22, sizeof height);
  return height;
}

TEST(GoldenCases, AreCompleteAndNamedOnce) {
  const std::vector<GoldenCase>& cases = golden_cases();
  ASSERT_GE(cases.size(), 5u) << "read from " << ZENO_GOLDEN_CASES;
  for (const GoldenCase& c : cases) {
    EXPECT_FALSE(c.args.empty()) << c.name;
    EXPECT_EQ(c.sha256.size(), 64u) << c.name;
    EXPECT_EQ(c.log.size(), is_deep(c) ? 4u : 3u) << c.name;
    EXPECT_EQ(c.total.rfind(" Total iterations =", 0), 0u) << c.name;
    for (const std::string& a : c.args) EXPECT_TRUE(a != "--directory" && a != "--threads") << c.name;
  }
}

// The fast path: the product as it runs, with three workers on any machine.
class FastPath : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FastPath, ThreeWorkersWriteTheGoldenPictureAndRunLog) {
  std::string errors;
  check_case(ZENO_RENDER_EXE, GetParam(), {"--threads", "3"}, &errors);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FastPath, ::testing::ValuesIn(golden_cases()), test::ParamName());

// Every standard view again with --deep: at or below the ceiling deep zoom
// leaves the picture and the run log exactly as they are.
std::vector<GoldenCase> standard_cases_with_deep() {
  std::vector<GoldenCase> cases;
  for (GoldenCase c : golden_cases()) {
    if (is_deep(c)) continue;
    c.args.insert(c.args.begin(), "--deep");
    cases.push_back(std::move(c));
  }
  return cases;
}

class DeepFlag : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DeepFlag, LeavesEveryStandardGoldenPictureAsItIs) {
  std::string errors;
  check_case(ZENO_RENDER_EXE, GetParam(), {"--threads", "3"}, &errors);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DeepFlag, ::testing::ValuesIn(standard_cases_with_deep()), test::ParamName());

// The plain sequential loop, which made the sums: a change that moves it
// shows here even when the fast path moves the same way.
class ReferencePath : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ReferencePath, PlainLoopStillWritesTheGoldenPictureAndRunLog) {
  std::string errors;
  const int32_t height = check_case(ZENO_RENDER_PLAIN_EXE, GetParam(), {}, &errors);
  EXPECT_NE(errors.find("zenoplot-render-plain: " + std::to_string(height) + " rows decided by the plain loop\n"),
            std::string::npos)
      << "the rows did not come from the plain loop: " << errors;
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReferencePath, ::testing::ValuesIn(golden_cases()), test::ParamName());

}  // namespace
}  // namespace zeno
