#include "signal_cleanup.h"

#include <unistd.h>
#include <atomic>
#include <csignal>

#include "ace/partial_files.h"
#include "platform/termination_signals.h"

namespace vesk::cli {
namespace {

termios gTerminal{};
std::atomic<int> gTerminalFd{-1};

void OnTerminationSignal(int signal) {
  ace::RemovePartialPaths();
  const int fd = gTerminalFd.load();
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &gTerminal);
    (void)!write(STDERR_FILENO, "\n", 1);
  }
  // End the way the signal would have ended us: the shell then knows.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void CleanUpOnTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  // Every termination signal waits while one handler runs.
  action.sa_mask = platform::TerminationSignals();
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    // A signal ignored by whoever started us (nohup, background jobs) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void RememberTerminal(int fd, const termios& settings) {
  gTerminalFd.store(-1);
  gTerminal = settings;
  gTerminalFd.store(fd);
}

void ForgetTerminal() { gTerminalFd.store(-1); }

}  // namespace vesk::cli
