#pragma once
// Runs zenoplot-render as a user does: a separate process in a directory of
// the test's choosing, its standard output and error caught in files, with
// optional resource limits.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../driver/test_support.hpp"

namespace zeno::test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct RunOptions {
  rlim_t file_size_limit = RLIM_INFINITY;  // writes beyond it fail with EFBIG
  rlim_t stack_limit = 0;                  // nonzero: RLIMIT_STACK, the size of every new thread's stack
};

// Starts the renderer in `cwd`; standard output and error go to files in `io`.
inline pid_t start_renderer(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            const std::filesystem::path& io, RunOptions options = {}) {
  const std::string out = (io / "stdout").string(), err = (io / "stderr").string();
  std::vector<std::string> argv_text{ZENO_RENDER_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) ::_exit(121);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (options.file_size_limit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.stack_limit != 0) {
      rlimit limit{options.stack_limit, options.stack_limit};
      ::setrlimit(RLIMIT_STACK, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  return pid;
}

// Waits for the renderer to end; one that hangs (on a named pipe, say) is
// killed after `limit` and reported as killed by SIGKILL.
inline RunResult finish_renderer(pid_t pid, const std::filesystem::path& io,
                                 std::chrono::seconds limit = std::chrono::seconds(300)) {
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_text(io / "stdout");
  r.err = read_text(io / "stderr");
  return r;
}

inline RunResult run_renderer(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                              RunOptions options = {}) {
  TempDir io;
  return finish_renderer(start_renderer(args, cwd, io.path(), options), io.path());
}

}  // namespace zeno::test
