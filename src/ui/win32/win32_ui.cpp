#include "ui/win32/win32_ui.h"

#include "ui/win32/win32_common.h"

// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/timer.h"
#include "ui/win32/idle_loop.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/win32_common.h"
#include "ui/win32/win32_dialogs.h"

namespace ui::win32 {

std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = Utf16FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view wide) { return Utf8FromUtf16(std::u16string(wide.begin(), wide.end())); }

void ShowCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    Application.ShowException(e);
  } catch (...) {
    ShowError("Unknown error");
  }
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HWND DialogOwner() {
  HWND active = GetActiveWindow();
  return active && IsWindowVisible(active) ? active : nullptr;
}

namespace {

// The thread's queue as the loop sees it. Keys of windows that hold controls go through
// the dialog manager first, so Tab and the mnemonics move between those controls.
class ThreadQueue : public MessageQueue {
 public:
  bool DispatchWaiting() override {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
      Application.Terminate();
      return true;
    }
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && GetPropW(root, kDialogKeysProperty) && IsDialogMessageW(root, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
  }
  void WaitForMessage() override { WaitMessage(); }
};

class Win32ApplicationBackend : public ApplicationBackend {
 public:
  Win32ApplicationBackend() : loop_(queue_) {}

  // A handler installed while the loop sleeps gets its first call at once.
  void IdleHandlerChanged(bool installed) override {
    if (!installed) return;
    loop_.EventSeen();
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }

  void ProcessMessages() override { loop_.Pump(); }
  void Run() override { loop_.Run(); }
  void RunUntil(const std::function<bool()>& stop) { loop_.Run(stop); }

  void Terminate() override {
    CloseRunningDialogs();
    // Wakes a loop that sleeps in WaitMessage, so it sees the flag.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }

  bool CursorPos(int& x, int& y) override {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    x = p.x;
    y = p.y;
    return true;
  }

  void EventSeen() { loop_.EventSeen(); }

 private:
  ThreadQueue queue_;
  IdleLoop loop_;
};

// Timers of the thread (no window): the system dispatches their ticks from any message
// loop of the thread, also the modal loops of message boxes and file dialogs.
class Win32TimerScheduler : public TimerScheduler {
 public:
  TimerId Start(unsigned interval_ms, std::function<void()> tick) override {
    const UINT interval = std::max<UINT>(interval_ms, USER_TIMER_MINIMUM);
    const UINT_PTR id = SetTimer(nullptr, 0, interval, &OnTimer);
    if (id == 0) return 0;
    ticks_[id] = std::make_shared<Entry>(Entry{std::move(tick), false});
    return id;
  }

  void Stop(TimerId id) override {
    if (id == 0) return;
    KillTimer(nullptr, static_cast<UINT_PTR>(id));
    ticks_.erase(static_cast<UINT_PTR>(id));
  }

 private:
  struct Entry {
    std::function<void()> tick;
    bool running;
  };
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);

  std::map<UINT_PTR, std::shared_ptr<Entry>> ticks_;
};

std::unique_ptr<Win32ApplicationBackend> g_app;
std::unique_ptr<Win32TimerScheduler> g_timers;
std::unique_ptr<DialogBackend> g_dialogs;
bool g_com_started = false;

void CALLBACK Win32TimerScheduler::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_timers) return;
  auto it = g_timers->ticks_.find(id);
  if (it == g_timers->ticks_.end()) return;
  // Kept alive if the tick stops its own timer. A tick does not run inside itself: a
  // handler that shows a box would otherwise be entered again by the box's own loop.
  const std::shared_ptr<Entry> entry = it->second;
  if (entry->running) return;
  entry->running = true;
  ShowingErrors([&] { entry->tick(); });
  entry->running = false;
  // A tick is an event too: an idle handler that had said Done runs again after it.
  NoteEvent();
}

// ---- requests to end --------------------------------------------------------------

// A hidden top-level window receives them: the session's end is broadcast to top-level
// windows only, and a message posted to a window reaches it from any message loop,
// modal ones included (a thread message would be lost there).
constexpr wchar_t kEndRequestClass[] = L"VeskEndRequests";
constexpr UINT kEndRequestMessage = WM_APP + 0x51;
// The C runtime's number for Ctrl+Break; <csignal> has it only with some runtimes.
constexpr int kSignalBreak = 21;

std::function<void(int)> g_end_request;
std::atomic<HWND> g_end_window{nullptr};

LRESULT CALLBACK EndRequestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kEndRequestMessage:
      if (g_end_request) ShowingErrors([&] { g_end_request(static_cast<int>(wparam)); });
      NoteEvent();
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wparam == FALSE) return 0;
      if (g_end_request) ShowingErrors([&] { g_end_request(SIGTERM); });
      std::exit(128 + SIGTERM);
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// Runs on a thread of the console's; the UI thread does the work.
BOOL WINAPI OnConsoleEndEvent(DWORD event) {
  const HWND window = g_end_window.load();
  if (!window) return FALSE;
  const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? kSignalBreak : SIGTERM;
  PostMessageW(window, kEndRequestMessage, static_cast<WPARAM>(signal), 0);
  // The console's close, the logoff and the shutdown end the process when this returns:
  // wait instead, while the UI thread winds down and ends the process itself.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

HWND MakeEndRequestWindow() {
  WNDCLASSW c{};
  c.lpfnWndProc = &EndRequestProc;
  c.hInstance = Instance();
  c.lpszClassName = kEndRequestClass;
  if (!RegisterClassW(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  return CreateWindowExW(WS_EX_TOOLWINDOW, kEndRequestClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(),
                         nullptr);
}

}  // namespace

void RunNestedLoop(const std::function<bool()>& stop) {
  if (g_app) {
    g_app->RunUntil(stop);
    return;
  }
  MSG msg;
  while (!stop() && !Application.Terminated() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void NoteEvent() {
  if (g_app) g_app->EventSeen();
}

bool Initialize(int&, char**&) {
  if (g_app) return true;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell's folder and file dialogs are COM objects of this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  g_com_started = SUCCEEDED(com);
  g_app = std::make_unique<Win32ApplicationBackend>();
  g_timers = std::make_unique<Win32TimerScheduler>();
  g_dialogs = MakeWin32Dialogs();
  Application.SetBackend(g_app.get());
  SetTimerScheduler(g_timers.get());
  SetDialogBackend(g_dialogs.get());
  return true;
}

void Shutdown() {
  if (!g_app) return;
  if (const HWND window = g_end_window.exchange(nullptr)) {
    SetConsoleCtrlHandler(&OnConsoleEndEvent, FALSE);
    DestroyWindow(window);
  }
  g_end_request = nullptr;
  Application.SetBackend(nullptr);
  SetTimerScheduler(nullptr);
  SetDialogBackend(nullptr);
  g_app.reset();
  g_timers.reset();
  g_dialogs.reset();
  if (g_com_started) CoUninitialize();
  g_com_started = false;
}

bool Initialized() { return g_app != nullptr; }

std::optional<ScreenArea> PrimaryScreenArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const RECT& r = info.rcWork;
  return ScreenArea{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void OnEndRequest(std::function<void(int Signal)> Handler) {
  g_end_request = std::move(Handler);
  if (g_end_window.load() || !g_end_request) return;
  const HWND window = MakeEndRequestWindow();
  if (!window) return;
  g_end_window.store(window);
  SetConsoleCtrlHandler(&OnConsoleEndEvent, TRUE);
}

void OnDisplayLost(void (*)()) {}

}  // namespace ui::win32
