#pragma once
// The signals that end either program in an orderly way: whatever the
// program was doing, its files are closed (or discarded) first, and the exit
// status is 128 + the signal's number.

#include <csignal>

namespace zeno {

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// "SIGINT", ... for the signals above; "a signal" for any other.
inline const char* ending_signal_name(int signo) {
  switch (signo) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
  }
}

}  // namespace zeno
