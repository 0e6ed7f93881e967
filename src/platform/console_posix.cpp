/*
 * Turns terminal echo off and installs POSIX signal handlers that either end the process after
 * cleanup or only record the request. EchoOff saves the terminal settings in a global, so
 * OnTerminationSignal can restore them. After that, the handler puts the default action back and
 * raises the signal again, so the process ends as that signal would end it.
 */
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/console.h"
#include "platform/termination_signals.h"

namespace platform {

namespace {

// The terminal's settings before echo went off, for the handler to put back.
termios gSavedTerminal{};
// Atomic because a signal handler may read these at any moment.
std::atomic<bool> gEchoIsOff{false};
std::atomic<void (*)() noexcept> gCleanup{nullptr};
volatile std::sig_atomic_t* gRequestFlag = nullptr;

int FileDescriptor(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: break;
  }
  return STDERR_FILENO;
}

void OnTerminationSignal(int signal) {
  if (auto cleanup = gCleanup.load()) cleanup();
  if (gEchoIsOff.load()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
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
  // The signal is blocked while its own handler runs; unblocking it lets raise deliver it at once.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached only if the default action did not end the process; the status is still 128 plus the
  // number, e.g. 130 for SIGINT (2).
  _exit(128 + signal);
}

void OnRecordedSignal(int signal) {
  // Keeps the first request; later signals leave the stored number as it is.
  if (gRequestFlag && *gRequestFlag == 0) *gRequestFlag = signal;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(FileDescriptor(stream)) != 0; }

EchoOff::EchoOff() {
  termios settings{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return;
  // The flag is down while the saved settings change, so a handler that fires in between does not
  // restore a half-written copy.
  gEchoIsOff.store(false);
  gSavedTerminal = settings;
  gEchoIsOff.store(true);
  settings.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  active_ = true;
}

EchoOff::~EchoOff() {
  if (!active_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
  gEchoIsOff.store(false);
}

void UseUtf8Console() {}

void UseStarterConsole() {}

void BinaryStandardOutput() {}

void EndCleanlyOnTermination(void (*cleanup)() noexcept) {
  gCleanup.store(cleanup);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  // Every termination signal waits while one handler runs.
  action.sa_mask = TerminationSignals();
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    // A signal ignored by whoever started us (nohup, background jobs) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void RecordTerminationRequests(volatile std::sig_atomic_t& flag) {
  gRequestFlag = &flag;
  struct sigaction action {};
  action.sa_handler = &OnRecordedSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

}  // namespace platform
