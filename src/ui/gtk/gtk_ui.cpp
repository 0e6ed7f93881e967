#include "ui/gtk/gtk_ui.h"

#include <glib-unix.h>
#include <glib.h>
#include <glibmm/exceptionhandler.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/gtk/gtk_dialogs.h"
#include "ui/timer.h"

// Last: Xlib's macros (None, Status, ...) clash with names above.
#include <X11/Xlib.h>

namespace ui::gtk {

namespace {

// An error nobody caught in a handler is shown in the standard error box and the
// program goes on, as the framework did; it must never unwind through GLib's C code.
void ShowCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    Application.ShowException(e);
  } catch (...) {
    ShowError("Unknown error");
  }
}

template <class F>
void ShowingErrors(F&& f) {
  try {
    f();
  } catch (...) {
    ShowCurrentException();
  }
}

// ---- idle, pump, run, terminate ------------------------------------------------

class GtkApplicationBackend : public ApplicationBackend {
 public:
  void TitleChanged(const std::string& title) override { g_set_application_name(title.c_str()); }

  void IdleHandlerChanged(bool installed) override {
    if (installed) Arm();
    else Disarm();
  }

  // Runs the events pending now. The idle handler is held off meanwhile (its source would
  // always be pending and the loop would never end), and the number of rounds is capped
  // so that a source that keeps itself ready cannot hold the caller.
  void ProcessMessages() override {
    Disarm();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (int round = 0; round < 1000 && g_main_context_pending(nullptr); ++round) {
      g_main_context_iteration(nullptr, FALSE);
      if (std::chrono::steady_clock::now() > deadline) break;
    }
    // Idle work resumes when control is back in the main loop; a nested pump disarms it
    // again at once.
    Arm();
  }

  void Run() override {
    while (!Application.Terminated()) g_main_context_iteration(nullptr, TRUE);
  }

  void Terminate() override {
    CloseRunningDialogs();
    g_main_context_wakeup(nullptr);
  }

  bool CursorPos(int& x, int& y) override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return true;
  }

  // An event arrived: the idle handler that had said Done waits no longer.
  void EventSeen() {
    if (Application.OnIdle() && Application.PumpDepth() == 0) Arm();
  }

 private:
  static gboolean OnIdleSource(gpointer self) {
    auto* backend = static_cast<GtkApplicationBackend*>(self);
    const guint me = g_source_get_id(g_main_current_source());
    if (me != backend->idle_id_) return G_SOURCE_REMOVE;  // a source left over from before a pump
    if (Application.PumpDepth() > 0 || !Application.OnIdle() || Application.Terminated()) {
      backend->idle_id_ = 0;
      return G_SOURCE_REMOVE;
    }
    bool done = true;
    ShowingErrors([&] { done = Application.DoIdle(); });
    // The handler may have pumped, which replaces this source by a fresh one.
    if (backend->idle_id_ != me) return G_SOURCE_REMOVE;
    if (done) {
      backend->idle_id_ = 0;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  void Arm() {
    if (idle_id_ != 0 || !Application.OnIdle()) return;
    // Below every source GTK uses, so that drawing, layout and the file chooser's own
    // background work are never starved by continuous rendering.
    idle_id_ = g_idle_add_full(G_PRIORITY_LOW, &OnIdleSource, this, nullptr);
  }

  void Disarm() {
    if (idle_id_ == 0) return;
    g_source_remove(idle_id_);
    idle_id_ = 0;
  }

  guint idle_id_ = 0;
};

// ---- timers -----------------------------------------------------------------------

class GlibTimerScheduler : public TimerScheduler {
 public:
  TimerId Start(unsigned interval_ms, std::function<void()> tick) override {
    auto* data = new std::function<void()>(std::move(tick));
    const guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, interval_ms, &OnTimeout, data, &Free);
    return id;
  }
  void Stop(TimerId id) override {
    if (id != 0) g_source_remove(static_cast<guint>(id));
  }

 private:
  static gboolean OnTimeout(gpointer data);
  static void Free(gpointer data) { delete static_cast<std::function<void()>*>(data); }
};

std::unique_ptr<GtkApplicationBackend> g_app;
std::unique_ptr<GlibTimerScheduler> g_timers;
std::unique_ptr<DialogBackend> g_dialogs;

void OnGdkEvent(GdkEvent* event, gpointer) {
  gtk_main_do_event(event);
  if (g_app) g_app->EventSeen();
}

// A tick is an event too: an idle handler that had said Done runs again after it.
gboolean GlibTimerScheduler::OnTimeout(gpointer data) {
  ShowingErrors([&] { (*static_cast<std::function<void()>*>(data))(); });
  if (g_app) g_app->EventSeen();
  return G_SOURCE_CONTINUE;
}

void PlainGdkEvent(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

std::function<void(int)> g_end_request;

gboolean OnEndSignal(gpointer signal) {
  if (g_end_request) ShowingErrors([&] { g_end_request(GPOINTER_TO_INT(signal)); });
  return G_SOURCE_CONTINUE;
}

void (*g_display_lost_cleanup)() = nullptr;

int OnXDisplayLost(Display*) {
  if (g_display_lost_cleanup) g_display_lost_cleanup();
  std::_Exit(1);
}

}  // namespace

bool Initialize(int& argc, char**& argv) {
  if (g_app) return true;
  // Every picture is drawn with cairo; without this GDK probes OpenGL at start to pick
  // visuals, which on machines without a GPU driver loads a software rasteriser of
  // some 45 MB for nothing. A value set by the user is kept.
  setenv("GDK_GL", "disable", 0);
  if (!gtk_init_check(&argc, &argv)) return false;
  InitGtkmm();
  // Errors escaping gtkmm signal handlers (control widgets, dialogs).
  Glib::add_exception_handler(&ShowCurrentException);
  g_app = std::make_unique<GtkApplicationBackend>();
  g_timers = std::make_unique<GlibTimerScheduler>();
  g_dialogs = MakeGtkDialogs();
  gdk_event_handler_set(&OnGdkEvent, nullptr, nullptr);
  Application.SetBackend(g_app.get());
  SetTimerScheduler(g_timers.get());
  SetDialogBackend(g_dialogs.get());
  if (!Application.Title().empty()) g_app->TitleChanged(Application.Title());
  if (Application.OnIdle()) g_app->IdleHandlerChanged(true);
  return true;
}

void Shutdown() {
  if (!g_app) return;
  g_app->IdleHandlerChanged(false);
  gdk_event_handler_set(&PlainGdkEvent, nullptr, nullptr);
  Application.SetBackend(nullptr);
  SetTimerScheduler(nullptr);
  SetDialogBackend(nullptr);
  g_app.reset();
  g_timers.reset();
  g_dialogs.reset();
}

bool Initialized() { return g_app != nullptr; }

std::optional<ScreenArea> PrimaryScreenArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return ScreenArea{area.x, area.y, area.width, area.height};
}

void OnEndRequest(std::function<void(int Signal)> Handler) {
  g_end_request = std::move(Handler);
  static bool watching = false;
  if (watching || !g_end_request) return;
  watching = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) g_unix_signal_add(signal, &OnEndSignal, GINT_TO_POINTER(signal));
}

void OnDisplayLost(void (*Cleanup)()) {
  g_display_lost_cleanup = Cleanup;
  XSetIOErrorHandler(&OnXDisplayLost);
}

}  // namespace ui::gtk
