#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "platform/console.h"
#include "platform/termination_signals.h"

namespace platform {

namespace {

// The console's input mode before echo went off, for the handler to put back.
std::atomic<DWORD> gSavedMode{0};
std::atomic<bool> gEchoIsOff{false};
std::atomic<void (*)() noexcept> gCleanup{nullptr};
volatile std::sig_atomic_t* gRequestFlag = nullptr;

// The C runtime's number for Ctrl+Break; <csignal> has it only with some runtimes.
constexpr int kSignalBreak = 21;

HANDLE StreamHandle(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: break;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

int SignalOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return kSignalBreak;
    default: return SIGTERM;  // the console closed, the user logged off, the system shuts down
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // A step that must not be cut in half (a rename and forgetting the temporary name)
  // finishes first; the lock stays taken, so the main thread starts no other.
  TerminationLock().lock();
  if (auto cleanup = gCleanup.load()) cleanup();
  if (gEchoIsOff.load()) {
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), gSavedMode.load());
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  }
  // Not ExitProcess: the main thread is still running, and the C runtime's exit work
  // (static destructors, flushing) must not race it.
  TerminateProcess(GetCurrentProcess(), UINT(128 + SignalOfEvent(event)));
  return TRUE;
}

BOOL WINAPI OnRecordedConsoleEvent(DWORD event) {
  if (gRequestFlag && *gRequestFlag == 0) *gRequestFlag = SignalOfEvent(event);
  // Ctrl+C and Ctrl+Break leave the process running. The other events end it when this
  // returns: wait for the main thread to finish instead, which ends the process.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

EchoOff::EchoOff() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  gEchoIsOff.store(false);
  gSavedMode.store(mode);
  gEchoIsOff.store(true);
  SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
  active_ = true;
}

EchoOff::~EchoOff() {
  if (!active_) return;
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), gSavedMode.load());
  gEchoIsOff.store(false);
}

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

void BinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void UseStarterConsole() {
  const auto isSet = [](DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
  };
  const bool outputSet = isSet(STD_OUTPUT_HANDLE);
  const bool errorSet = isSet(STD_ERROR_HANDLE);
  if ((outputSet && errorSet) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!outputSet) std::freopen("CONOUT$", "w", stdout);
  if (!errorSet) std::freopen("CONOUT$", "w", stderr);
  UseUtf8Console();
}

void EndCleanlyOnTermination(void (*cleanup)() noexcept) {
  gCleanup.store(cleanup);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RecordTerminationRequests(volatile std::sig_atomic_t& flag) {
  gRequestFlag = &flag;
  SetConsoleCtrlHandler(OnRecordedConsoleEvent, TRUE);
}

}  // namespace platform
