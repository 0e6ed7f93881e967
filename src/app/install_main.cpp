// The program Install: started from a release folder, it opens the shaped main
// window with the live scene, the hidden settings window, and installs the release.
//
// Setting VESK_TRACE=1 prints start-up and frame-rate figures on standard output
// (measurements only; the program keeps no log).
#include <glib-unix.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/games_link.h"
#include "app/viewport.h"
#include "app/viewport_window.h"
#include "bump/bump_form.h"
#include "installer/install_run.h"
#include "installer/unattended_install.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/native_window.h"
#include "ui/timer.h"

// Last: Xlib's macros (None, Status, ...) clash with names above.
#include <X11/Xlib.h>

namespace {

const auto kStarted = std::chrono::steady_clock::now();

bool Tracing() {
  const char* v = std::getenv("VESK_TRACE");
  return v && *v == '1';
}

void Trace(const std::string& line) {
  if (!Tracing()) return;
  std::printf("%s cpu-ms %ld\n", line.c_str(), static_cast<long>(std::clock() * 1000L / CLOCKS_PER_SEC));
  std::fflush(stdout);
}

long MillisecondsSinceStart() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kStarted).count());
}

std::string ExecutableFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// SIGINT, SIGTERM and SIGHUP end the program the normal way, so that the work folder
// and the unpacked files go with it. GLib delivers them as ordinary events.
// The signal that ended the program, if any: the exit status is then 128 + its number,
// so a caller can tell a killed installer from one that finished.
int EndSignal = 0;

gboolean OnEndSignal(gpointer Signal) {
  if (EndSignal == 0) EndSignal = GPOINTER_TO_INT(Signal);
  RequestCancel();
  if (Viewport) Viewport->Close();
  // Also when the main window was closing already: terminating answers any message box
  // that is open, so the handler that asked can unwind instead of waiting for the user.
  ui::Application.Terminate();
  return G_SOURCE_CONTINUE;
}

void RemoveWorkFolder() {
  if (WorkDir.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(WorkDir, ignored);
}

// The display can go away under the program (the session ends, the X server dies).
// GDK's own handler then ends the process on the spot, past the normal shutdown; the
// work folder must not outlive the program that way either.
int OnDisplayLost(Display*) {
  RemoveWorkFolder();
  std::_Exit(1);
}

constexpr const char* kUsage =
    "Usage: Install [--unattended [--dest DIR] [--overwrite]]\n"
    "\n"
    "Installs the release in the folder this program is in.\n"
    "\n"
    "Without options it opens the installer's window: choose the destination folder,\n"
    "watch the progress, play a game meanwhile.\n"
    "\n"
    "  --unattended   install without a window or music, reporting progress and every\n"
    "                 message as lines on standard output. Where the window would ask,\n"
    "                 the careful answer is taken: a missing volume or a damaged\n"
    "                 archive stops the installation, files that exist are kept, and\n"
    "                 encrypted entries are tried with the package password only.\n"
    "  --dest DIR     the folder to install into (default: your home folder)\n"
    "  --overwrite    replace files that exist already\n"
    "  --help         show this text\n"
    "\n"
    "Exit status of --unattended: 0 installed, 1 an error stopped the installation or\n"
    "files were kept, 2 nothing to install or a usage error, 128 + N ended by signal N.\n";

struct CommandLine {
  bool Help = false;
  bool Unattended = false;
  UnattendedOptions Options;
  std::string Error;  // a usage error, naming the argument
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool dest_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.Help = true;
    } else if (arg == "--unattended") {
      line.Unattended = true;
    } else if (arg == "--overwrite") {
      line.Options.Overwrite = true;
    } else if (arg == "--dest" || arg.rfind("--dest=", 0) == 0) {
      if (arg == "--dest") {
        if (i + 1 >= argc) {
          line.Error = "--dest needs a folder";
          return line;
        }
        line.Options.Destination = argv[++i];
      } else {
        line.Options.Destination = arg.substr(7);
      }
      dest_given = true;
      if (line.Options.Destination.empty()) line.Error = "--dest needs a folder";
    } else {
      line.Error = "unknown option '" + arg + "'";
      return line;
    }
  }
  if (line.Error.empty() && !line.Unattended && (dest_given || line.Options.Overwrite))
    line.Error = "--dest and --overwrite go with --unattended";
  if (line.Options.Destination.empty()) {
    const char* home = std::getenv("HOME");
    line.Options.Destination = home && *home ? home : "/";
  }
  return line;
}

volatile std::sig_atomic_t UnattendedStopSignal = 0;

void OnUnattendedSignal(int Signal) {
  if (UnattendedStopSignal == 0) UnattendedStopSignal = Signal;
}

int RunUnattendedInstall(const UnattendedOptions& Options, const char* argv0) {
  struct sigaction action {};
  action.sa_handler = &OnUnattendedSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  std::atexit(&RemoveWorkFolder);
  AppDir = ExecutableFolder(argv0);
  const int status = RunUnattended(Options, std::cout, UnattendedStopSignal);
  std::cout.flush();
  WorkDir.clear();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.Error.empty()) {
    std::fprintf(stderr, "Install: %s\n%s", line.Error.c_str(), kUsage);
    return kUnattendedRefused;
  }
  if (line.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.Unattended) return RunUnattendedInstall(line.Options, argv[0]);

  // Every picture is drawn with cairo; without this GDK probes OpenGL at start to pick
  // visuals, which on machines without a GPU driver loads a software rasteriser of
  // some 45 MB for nothing. A value set by the user is kept.
  setenv("GDK_GL", "disable", 0);
  if (!ui::native::Initialize(argc, argv)) {
    std::fprintf(stderr, "Install: no display to open the window on.\n");
    return 1;
  }
  Trace("display-open-ms " + std::to_string(MillisecondsSinceStart()));
  std::atexit(&RemoveWorkFolder);
  XSetIOErrorHandler(&OnDisplayLost);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) g_unix_signal_add(signal, &OnEndSignal, GINT_TO_POINTER(signal));

  ui::Application.SetTitle("Vesk Installer");
  AppDir = ExecutableFolder(argv[0]);

  auto viewport = std::make_unique<TViewport>();
  ui::Application.SetMainForm(viewport.get());
  viewport->DoCreate();
  Trace("main-window-created-ms " + std::to_string(MillisecondsSinceStart()));
  Trace("work-folder " + WorkDir);

  games::TGames games;
  std::unique_ptr<TBumpForm> settings;
  std::unique_ptr<TProgramWindows> windows;
  std::unique_ptr<ui::TTimer> fps_trace;
  if (!ui::Application.Terminated()) {
    settings = std::make_unique<TBumpForm>();
    viewport->AttachBumpForm(*settings);
    AttachGames(games, *viewport, *settings);
    windows = std::make_unique<TProgramWindows>(*viewport, *settings);
    viewport->Links.ShowNfoViewer = [&] { windows->RunNfoViewer(viewport->ProgramFolder); };
    Trace("windows-made-ms " + std::to_string(MillisecondsSinceStart()));
    settings->DoCreate();
    if (!ui::Application.Terminated()) settings->Show();
    Trace("settings-window-created-ms " + std::to_string(MillisecondsSinceStart()));
  }
  if (!ui::Application.Terminated()) {
    bool first_paint = true;
    long paints = 0;
    auto paint = viewport->OnPaint;
    viewport->OnPaint = [&, paint](ui::TObject* sender) {
      paint(sender);
      ++paints;
      if (first_paint) {
        first_paint = false;
        Trace("first-frame-ms " + std::to_string(MillisecondsSinceStart()));
      }
    };
    if (Tracing()) {
      fps_trace = std::make_unique<ui::TTimer>(true, 1000);
      fps_trace->SetOnTimer([&](ui::TObject*) {
        Trace("fps " + std::to_string(settings->Renderer.Fps) + " shown " + std::to_string(paints) + " light " +
              std::to_string(viewport->LightX) + "," + std::to_string(viewport->LightY));
        paints = 0;
      });
    }
    windows->CentreMainWindow(settings->Renderer.ImageDib.Width, settings->Renderer.ImageDib.AbsHeight);
    viewport->Show();
    Trace("main-window-shown-ms " + std::to_string(MillisecondsSinceStart()));
    ui::Application.Run();
  }

  fps_trace.reset();
  if (settings) settings->DoDestroy();
  viewport->DoDestroy();
  WorkDir.clear();  // removed by the shutdown; nothing left for the exit handlers
  windows.reset();
  settings.reset();
  viewport.reset();
  ui::native::Shutdown();
  return EndSignal != 0 ? 128 + EndSignal : 0;
}
