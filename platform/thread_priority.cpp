#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zeno {

void lower_thread_priority(int steps) {
  // On Linux a nice value belongs to a thread, addressed by its thread id.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int nice_value = ::getpriority(PRIO_PROCESS, tid);
  if (errno != 0) nice_value = 0;  // -1 is also a valid nice value: errno tells
  ::setpriority(PRIO_PROCESS, tid, std::min(nice_value + steps, 19));
}

}  // namespace zeno
