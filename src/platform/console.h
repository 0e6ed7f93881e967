// The console or terminal the command-line tools talk to, and how they end when the
// user or the system stops them.
#pragma once

#include <csignal>

namespace platform {

enum class StandardStream { Input, Output, Error };

// Whether the stream is an interactive console or terminal (not a file, pipe or the
// null device).
bool IsTerminal(StandardStream stream);

// While one exists, what is typed on a terminal standard input is not echoed (a
// password). The termination handler (below) gives the echo back if the process is
// ended meanwhile. Does nothing when standard input is no terminal.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// Text written to the console is UTF-8 (the program's own encoding). Windows needs
// to be told; elsewhere the terminal already expects it.
void UseUtf8Console();

// Standard output carries bytes as they are (Windows would otherwise turn line
// feeds into CR LF). Before anything is written to it.
void BinaryStandardOutput();

// A windowed program (Windows builds one without a console of its own) that has text
// to show: standard output and error that its starter left unset go to the console it
// was started from, when there is one. Streams redirected to a file or a pipe stay as
// they are. Elsewhere the streams are always there and this does nothing.
void UseStarterConsole();

// When the process is told to end (POSIX: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE;
// Windows: the console's Ctrl+C, Ctrl+Break and close events), runs `cleanup`, gives a
// terminal its echo back, and ends with status 128 + the signal's number (Ctrl+C is
// SIGINT, Ctrl+Break SIGBREAK, closing the console SIGTERM), as a shell expects. On
// POSIX `cleanup` runs in a signal handler and must be async-signal-safe; on Windows
// it runs on the handler's thread while no held step (TerminationSignalsHeld) runs.
// A signal that whoever started the process ignores stays ignored.
void EndCleanlyOnTermination(void (*cleanup)() noexcept);

// For a program that stops at its own pace instead: a request to end (POSIX: SIGINT,
// SIGTERM, SIGHUP; Windows: Ctrl+C, Ctrl+Break, the console's close) only stores its
// signal number in `flag`, the first one kept, for the program to see between steps.
// Windows ends the process as soon as the handler of a console close returns, so that
// handler waits while the program winds down (the system grants it a few seconds).
void RecordTerminationRequests(volatile std::sig_atomic_t& flag);

}  // namespace platform
