// The program Install: started from a release folder, it opens the shaped main
// window with the live scene, the hidden settings window, and installs the release.
//
// Setting VESK_TRACE=1 prints start-up and frame-rate figures on standard output
// (measurements only; the program keeps no log).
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
#include <string_view>
#include <system_error>
#include <vector>

#include "app/games_link.h"
#include "app/viewport.h"
#include "app/viewport_window.h"
#include "bump/bump_form.h"
#include "installer/install_run.h"
#include "installer/unattended_install.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/native_window.h"
#include "ui/timer.h"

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
  std::string exe = platform::ExecutablePath();
  if (exe.empty()) {
    std::error_code ec;
    exe = platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(argv0), ec));
  }
  std::string folder = platform::Utf8FromPath(platform::PathFromUtf8(exe).parent_path());
  if (folder.empty() || std::string_view(platform::kSeparators).find(folder.back()) == std::string_view::npos)
    folder += platform::kSeparator;
  return folder;
}

// Requests to end from outside (signals, the console, the session) end the program the
// normal way, so that the work folder and the unpacked files go with it.
// The signal that ended the program, if any: the exit status is then 128 + its number,
// so a caller can tell a killed installer from one that finished.
int EndSignal = 0;

void OnEndRequest(int Signal) {
  if (EndSignal == 0) EndSignal = Signal;
  RequestCancel();
  if (Viewport) Viewport->Close();
  // Also when the main window was closing already: terminating answers any message box
  // that is open, so the handler that asked can unwind instead of waiting for the user.
  ui::Application.Terminate();
}

void RemoveWorkFolder() {
  if (WorkDir.empty()) return;
  platform::RemoveTree(WorkDir);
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
    "Exit status of --unattended: 0 installed, 1 an error stopped the installation, a\n"
    "file of any archive (crack.ace too) failed, or files were kept, 2 nothing to\n"
    "install or a usage error, 128 + N ended by signal N.\n";

struct CommandLine {
  bool Help = false;
  bool Unattended = false;
  UnattendedOptions Options;
  std::string Error;  // a usage error, naming the argument
};

CommandLine ParseCommandLine(const std::vector<std::string>& Args) {
  CommandLine line;
  bool dest_given = false;
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    if (arg == "--help" || arg == "-h") {
      line.Help = true;
    } else if (arg == "--unattended") {
      line.Unattended = true;
    } else if (arg == "--overwrite") {
      line.Options.Overwrite = true;
    } else if (arg == "--dest" || arg.rfind("--dest=", 0) == 0) {
      if (arg == "--dest") {
        if (i + 1 >= Args.size()) {
          line.Error = "--dest needs a folder";
          return line;
        }
        line.Options.Destination = Args[++i];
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
  if (line.Options.Destination.empty()) line.Options.Destination = platform::UserFolder();
  return line;
}

volatile std::sig_atomic_t UnattendedStopSignal = 0;

int RunUnattendedInstall(const UnattendedOptions& Options, const char* argv0) {
  platform::RecordTerminationRequests(UnattendedStopSignal);
  platform::UseUtf8Console();  // the lines name files in UTF-8
  std::atexit(&RemoveWorkFolder);
  AppDir = ExecutableFolder(argv0);
  const int status = RunUnattended(Options, std::cout, UnattendedStopSignal);
  std::cout.flush();
  WorkDir.clear();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system: Windows hands argv over in the local code page.
  const CommandLine line = ParseCommandLine(platform::Utf8Arguments(argc, argv));
  // A windowed program on Windows: what it has to say without a window goes to the
  // console it was started from.
  if (!line.Error.empty() || line.Help || line.Unattended) platform::UseStarterConsole();
  if (!line.Error.empty()) {
    std::fprintf(stderr, "Install: %s\n%s", line.Error.c_str(), kUsage);
    return kUnattendedRefused;
  }
  if (line.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.Unattended) return RunUnattendedInstall(line.Options, argv[0]);

  if (!ui::native::Initialize(argc, argv)) {
    std::fprintf(stderr, "Install: no display to open the window on.\n");
    return 1;
  }
  Trace("display-open-ms " + std::to_string(MillisecondsSinceStart()));
  std::atexit(&RemoveWorkFolder);
  // When the display goes, the work folder must not outlive the program either.
  ui::native::OnDisplayLost(&RemoveWorkFolder);
  ui::native::OnEndRequest(&OnEndRequest);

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
