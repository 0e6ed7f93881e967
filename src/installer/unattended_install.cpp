/*
 * Runs an installation with nobody at the window, turning its outcome into an exit status. Boxes
 * become printed lines that get the answer that stops. The headless pump prints progress and turns
 * a stop signal into a cancel request. Kept existing files and failed entries are counted.
 * Settings captures the dialog backend, pump, overwrite policy, failure watch and music flag on
 * entry, and puts them back when RunUnattended returns. A stop signal makes the status 128 plus
 * the signal.
 */
#include "installer/unattended_install.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "installer/extract_callbacks.h"
#include "installer/install_run.h"
#include "installer/release_discovery.h"
#include "installer/support_libraries.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// A box's text on one line: its line breaks become spaces.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CRLF pair counts as one break, and consecutive breaks add only one space. For example,
      // "a\r\n\r\nb" becomes "a b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The boxes as lines. Nobody is there to answer: a question gets the answer that
// stops (Cancel, No), a plain message its OK.
class TerminalDialogs : public ui::DialogBackend {
 public:
  explicit TerminalDialogs(std::ostream& out) : out_(out) {}

  ui::ModalResult ShowMessage(const ui::MessageRequest& request) override {
    out_ << request.Caption << ": " << OneLine(request.Text) << '\n';
    ui::ModalResult answer = ui::ModalResult::OK;
    // Yes/No gets No; any other button set except plain OK gets Cancel.
    if (request.Buttons == ui::MsgButtons::YesNo) {
      out_ << "  (unattended: No)\n";
      answer = ui::ModalResult::No;
    } else if (request.Buttons != ui::MsgButtons::OK) {
      out_ << "  (unattended: Cancel)\n";
      answer = ui::ModalResult::Cancel;
    }
    out_.flush();
    return answer;
  }
  // Input, folder and file requests all answer as if the box were dismissed.
  std::optional<std::string> InputBox(const ui::InputRequest&) override { return std::nullopt; }
  std::optional<std::string> BrowseFolder(const ui::FolderRequest&) override { return std::nullopt; }
  std::optional<std::string> OpenFile(const ui::OpenFileRequest&) override { return std::nullopt; }

 private:
  std::ostream& out_;
};

int32_t Percent(int64_t part, int64_t whole) {
  // A whole of zero or less gives 0, so an unknown size never divides by zero, and the result
  // stays within 0..100. For example, 3 of 8 gives 300 / 8 = 37.
  if (whole <= 0) return 0;
  if (part >= whole) return 100;
  return part <= 0 ? 0 : static_cast<int32_t>(part * 100 / whole);
}

// Progress as a line whenever the volume or a quarter of the current file changes.
class ProgressLines {
 public:
  explicit ProgressLines(std::ostream& out) : out_(out) {}

  void Report() {
    const int64_t volume = VolumesDone;
    // The quarter runs 0..4, for example 60% gives 2. A line is printed only when the quarter or
    // the volume count differs from the last printed one.
    const int32_t quarter = Percent(FileDone, FileSize) / 25;
    if (volume == last_volume_ && quarter == last_quarter_) return;
    last_volume_ = volume;
    last_quarter_ = quarter;
    out_ << "Progress: current file " << Percent(FileDone, FileSize) << "%, overall "
         << Percent(VolumesDone, VolumesTotal) << "%\n";
    out_.flush();
  }

 private:
  std::ostream& out_;
  // -1 differs from any real value, so the first Report always prints.
  int64_t last_volume_ = -1;
  int32_t last_quarter_ = -1;
};

// Puts back what the run changed in the program's services.
class Settings {
 public:
  Settings()
      : dialogs_(&ui::CurrentDialogs()),
        pump_(ui::Application.HeadlessPump),
        policy_(CurrentOverwritePolicy()),
        watch_(CurrentFailureWatch()),
        music_(PlayPackageMusic) {}
  ~Settings() {
    ui::SetDialogBackend(dialogs_);
    ui::Application.HeadlessPump = std::move(pump_);
    CurrentOverwritePolicy() = std::move(policy_);
    CurrentFailureWatch() = std::move(watch_);
    PlayPackageMusic = music_;
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

 private:
  ui::DialogBackend* dialogs_;
  std::function<void()> pump_;
  OverwritePolicy policy_;
  FailureWatch watch_;
  bool music_;
};

}  // namespace

int RunUnattended(const UnattendedOptions& Options, std::ostream& Out, const volatile std::sig_atomic_t& StopSignal) {
  // Declared before everything it restores, so the captured services are put back on every return
  // path.
  const Settings restore;
  TerminalDialogs dialogs(Out);
  ui::SetDialogBackend(&dialogs);
  PlayPackageMusic = false;

  int32_t kept = 0;
  CurrentOverwritePolicy().ReplaceExisting = Options.Overwrite;
  CurrentOverwritePolicy().Written.clear();
  CurrentOverwritePolicy().FileKept = [&](const std::string& name) {
    ++kept;
    Out << "Kept existing file " << name << " (--overwrite replaces it)\n";
  };
  int32_t failed = 0;
  CurrentFailureWatch().FileFailed = [&](const std::string& archive, const std::string& file, const std::string& what) {
    ++failed;
    Out << "Failed: " << file << " in " << archive << " (" << what << ")\n";
  };
  ProgressLines progress(Out);
  // The previous pump is captured and still runs first. The stop check comes before the progress
  // line, so a signal requests the cancel at the next pump.
  ui::Application.HeadlessPump = [&, outer = ui::Application.HeadlessPump] {
    if (outer) outer();
    if (StopSignal != 0) RequestCancel();
    progress.Report();
  };

  // The refusal must not end the process from inside: the status says it.
  auto end_program = std::exchange(EndProgram, nullptr);
  PrepareInstaller();
  EndProgram = std::move(end_program);

  int status = kUnattendedComplete;
  // RunEnabled is false when discovery refused. A signal already seen here skips the install
  // entirely.
  if (!RunEnabled) {
    status = kUnattendedRefused;
  } else if (StopSignal == 0) {
    const std::string folder = InstallFolder(Options.Destination);
    Out << "Installing " << (AppName.empty() ? AceName : AppName) << " into " << folder << '\n';
    Out.flush();
    RunInstall(Options.Destination);
    progress.Report();
    if (InstallState == kInstallComplete && CrackResult() != 0) {
      // Every archive of the release counts here: the window reports a failed crack
      // in its boxes and goes on, but nobody reads those now.
      Out << "Failed: " << CrackArchivePath() << " was not extracted whole\n";
    }
    // Any kept file counts as a failure, so an existing file fails the run unless overwriting was
    // chosen.
    if (InstallState != kInstallComplete || kept != 0 || failed != 0 || CrackResult() != 0) status = kUnattendedFailed;
    // No closing line is printed after a signal; the exit code reports it.
    if (StopSignal == 0) Out << (status == kUnattendedComplete ? "Done.\n" : "The installation did not complete.\n");
  }
  CleanupInstaller();
  Out.flush();
  // For example, signal 2 gives 130, whatever the install status was.
  if (StopSignal != 0) return 128 + StopSignal;
  return status;
}
