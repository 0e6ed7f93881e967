// vesk-pack: builds a release folder for the installer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ace/writer/archive_writer.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "progress_meter.h"
#include "release_packer.h"
#include "signal_cleanup.h"
#include "state/package_password.h"
#include "terminal_text.h"

#ifndef VESK_VERSION
// Printed by --version when the build does not define VESK_VERSION.
#define VESK_VERSION "unknown"
#endif

namespace fs = std::filesystem;
using vesk::cli::Printable;

namespace {

// These values match the exit statuses listed at the end of kUsage.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* kUsage =
    "usage: vesk-pack --out DIR --archive NAME [options] FILES_OR_FOLDERS...\n"
    "  --out DIR            release folder to write: a new or empty folder, or one\n"
    "                       holding a release vesk-pack made (its files are replaced)\n"
    "  --archive NAME       main archive NAME.ace (volumes NAME.c00, NAME.c01, ...);\n"
    "                       a trailing .ace is accepted\n"
    "  --name TEXT          release name shown by the installer (install.ini AppName)\n"
    "  --folder TEXT        default install folder name (DefFolder)\n"
    "  --intro TEXT         intro text (IntroText)\n"
    "  --nfo FILE           NFO text, copied as vesk.nfo\n"
    "  --music FILE         tracker module (.mod) played by the installer\n"
    "  --volume-size SIZE   split the main archive into volumes (K, M, G suffixes)\n"
    "  --crack FILE         put FILE (or a folder) into crack.ace (repeat for more)\n"
    "  --quality LEVEL      store, fastest, fast, normal (default), good, best, or 0..5\n"
    "  --solid              solid main archive\n"
    "  --threads N          compress on N threads (default: one per core; the\n"
    "                       archives are the same whatever N is)\n"
    "  --installer FILE     installer program to copy (default: the one installed\n"
    "                       with vesk-pack, or built with it)\n"
    "  --no-installer       do not copy the installer program\n"
    "  --dry-run            build and check everything, print what would be written,\n"
    "                       leave the output folder untouched\n"
    "  -q, --quiet          only errors\n"
    "  --help               this text      --version  the program's version\n"
    "\n"
    "Every input, the NFO, the module, the installer and every output name are\n"
    "checked before anything is written; links, FIFOs and unreadable files in the\n"
    "inputs are errors, and so is an output folder inside an input. The release is\n"
    "built in a staging folder beside the output, every archive is read back, and\n"
    "only then are the files moved into place; on an error or a signal the staging\n"
    "folder is removed and the output folder stays as it was. A manifest\n"
    "(.vesk-pack-manifest) lists the files written, so that a rebuild replaces\n"
    "exactly them and leaves no stale archive, volume, NFO or crack.ace behind.\n"
    "The same inputs give the same bytes: archive times are the newest input time,\n"
    "clamped to SOURCE_DATE_EPOCH when set (times are local: fix TZ as well to get\n"
    "the same bytes on another machine). Unix permission bits are stored.\n"
    "\n"
    "Exit status: 0 built, 1 not built (nothing changed), 2 usage error,\n"
    "128+n after signal n.\n";

// Returns kExitUsage so main can end with `return UsageError(...)`; the message goes through
// Printable before reaching stderr.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "vesk-pack: %s\n(vesk-pack --help shows the usage)\n", Printable(message).c_str());
  return kExitUsage;
}

#ifdef _WIN32
constexpr const char* kInstallerName = "Install.exe";
#else
constexpr const char* kInstallerName = "Install";
#endif

// The installer that goes with this tool, found from where this executable is, so that
// an installed tree works wherever it was put: the installed layout's folder for it,
// then the same folder as this tool (the Windows programs side by side). The build
// records where its own installer is; that counts only for the vesk-pack of that build,
// never for an installed copy, which would otherwise ship a build folder's program.
fs::path DefaultInstaller(const std::string& argv0) {
  // One error_code is shared by the calls below, so any failure just makes a candidate not count.
  std::error_code ec;
  // When the executable's path is unknown, argv[0] made absolute against the current folder is
  // used instead.
  const std::string executable = platform::ExecutablePath();
  const fs::path self =
      executable.empty() ? fs::absolute(platform::PathFromUtf8(argv0), ec) : platform::PathFromUtf8(executable);
  const fs::path folder = self.parent_path();
  std::vector<fs::path> candidates;
#ifdef VESK_INSTALLER_FROM_BIN
  // The installed layout's location is tried before the tool's own folder.
  candidates.push_back(folder / VESK_INSTALLER_FROM_BIN / kInstallerName);
#endif
  candidates.push_back(folder / kInstallerName);
#if defined(VESK_INSTALLER_PATH) && defined(VESK_PACK_BUILD_DIR)
  // The build's installer is added only when this executable sits in that exact build folder; an
  // installed copy elsewhere never picks it up.
  if (fs::equivalent(folder, VESK_PACK_BUILD_DIR, ec)) candidates.push_back(VESK_INSTALLER_PATH);
#endif
  // The first candidate that is a regular file wins; none gives an empty path, for which main
  // prints a note.
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal();
  }
  return {};
}

// Stages as lines, bytes as a bar with rate and time left on a terminal.
class ConsoleProgress final : public vesk::pack::PackProgress {
 public:
  // Quiet disables both the bar and the stage lines.
  explicit ConsoleProgress(bool quiet) : quiet_(quiet) {
    if (quiet) meter_.Disable();
  }
  // The bar is cleared before the line so they do not mix; started_ is reset so the next Bytes
  // starts a fresh bar with that stage's total.
  void Stage(const std::string& text) override {
    meter_.Clear();
    if (!quiet_) std::fprintf(stderr, "%s\n", Printable(text).c_str());
    stage_ = text;
    started_ = false;
  }
  // The first Bytes after a stage starts the meter with that stage's total; later calls only
  // update it.
  void Bytes(uint64_t done, uint64_t total) override {
    if (!started_) meter_.Start(total);
    started_ = true;
    meter_.Update(done, Printable(stage_));
  }
  // Clears a leftover bar before main prints the result or the error.
  void Finish() { meter_.Clear(); }

 private:
  bool quiet_;
  bool started_ = false;
  std::string stage_;
  vesk::cli::ProgressMeter meter_;
};

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes each output line appear as soon as it is complete, even when stdout is a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Installed before any staging file can exist, so a signal at any point removes them.
  vesk::cli::CleanUpOnTerminationSignals();
  platform::UseUtf8Console();
  const std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
  // argc now counts the UTF-8 arguments, so the loop bounds match `args`.
  argc = int(args.size());
  vesk::pack::PackOptions options;
  options.packagePassword = kPackagePassword;
  bool copyInstaller = true;
  bool quiet = false;
  // Becomes false after "--"; from then on every argument is a file, even if it starts with '-'.
  bool switches = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = args[size_t(i)];
    // Arguments that do not start with '-', a lone "-", and empty arguments are all taken as files
    // or folders.
    if (!switches || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(platform::PathFromUtf8(arg));
      continue;
    }
    if (arg == "--") {
      switches = false;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (arg == "--version") {
      std::printf("vesk-pack %s\n", VESK_VERSION);
      return kExitOk;
    } else if (arg == "--solid") {
      options.solid = true;
    } else if (arg == "--no-installer") {
      copyInstaller = false;
    } else if (arg == "--dry-run") {
      options.dryRun = true;
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else {
      // Switches not handled above that take a value; any other dash argument is a usage error.
      static const char* const kWithValue[] = {"--out",       "--archive",     "--name",    "--folder",
                                               "--intro",     "--nfo",         "--music",   "--crack",
                                               "--installer", "--volume-size", "--quality", "--threads"};
      if (std::find_if(std::begin(kWithValue), std::end(kWithValue), [&](const char* s) { return arg == s; }) ==
          std::end(kWithValue)) {
        return UsageError("unknown switch '" + arg + "'");
      }
      // The next argument is always taken as the value, even if it starts with '-'.
      if (i + 1 >= argc) return UsageError("switch '" + arg + "' needs a value");
      const std::string& text = args[size_t(++i)];
      const char* v = text.c_str();
      if (arg == "--out") options.outDir = platform::PathFromUtf8(text);
      else if (arg == "--archive") options.archiveName = v;
      else if (arg == "--name") options.releaseName = v;
      else if (arg == "--folder") options.defaultFolder = v;
      else if (arg == "--intro") options.introText = v;
      else if (arg == "--nfo") options.nfo = platform::PathFromUtf8(text);
      else if (arg == "--music") options.music = platform::PathFromUtf8(text);
      else if (arg == "--crack") options.crackFiles.push_back(platform::PathFromUtf8(text));
      else if (arg == "--installer") options.installer = platform::PathFromUtf8(text);
      else if (arg == "--volume-size") {
        // ParseByteSize accepts K, M and G suffixes; a size below kMinVolumeSize is refused.
        const auto size = vesk::ace::ParseByteSize(v);
        if (!size || *size < vesk::ace::kMinVolumeSize) {
          return UsageError("switch '--volume-size': bad size '" + std::string(v) + "' (at least 1024 bytes)");
        }
        options.volumeSize = *size;
      } else if (arg == "--threads") {
        char* end = nullptr;
        const unsigned long n = std::strtoul(v, &end, 10);
        // The first character must be a digit, which rejects leading spaces and signs that strtoul
        // would accept ("-1" would wrap to a huge value). *end rejects trailing text such as "4x".
        if (*v < '0' || *v > '9' || *end != '\0' || n < 1 || n > 256) {
          return UsageError("switch '--threads': bad count '" + std::string(v) + "' (1 to 256)");
        }
        options.threads = static_cast<unsigned>(n);
      } else {
        // --quality is the only with-value switch left by this point.
        const auto quality = vesk::ace::ParseQuality(v);
        if (!quality) return UsageError("switch '--quality': unknown level '" + std::string(v) + "'");
        options.quality = *quality;
      }
    }
  }
  if (options.outDir.empty()) return UsageError("no output folder: give --out DIR");
  if (options.archiveName.empty()) return UsageError("no archive name: give --archive NAME");
  if (options.files.empty()) return UsageError("no files or folders to pack");
  // ArchiveBaseName strips a trailing ".ace", so "--archive Game.ace" gives "Game" as the default
  // release name and folder.
  const std::string base = vesk::pack::ArchiveBaseName(options.archiveName);
  if (options.releaseName.empty()) options.releaseName = base;
  if (options.defaultFolder.empty()) options.defaultFolder = base;
  // The default installer is looked up only when copying is wanted and none was given; if none is
  // found the release is built without one.
  if (copyInstaller && options.installer.empty()) {
    options.installer = DefaultInstaller(args[0]);
    if (options.installer.empty()) std::fprintf(stderr, "vesk-pack: note: no installer program found to copy\n");
  }
  // A warning only; the module is still packed.
  if (!options.music.empty() && options.music.extension() != ".mod" && options.music.extension() != ".MOD") {
    std::fprintf(stderr, "vesk-pack: warning: the installer only plays modules named *.mod\n");
  }

  ConsoleProgress progress(quiet);
  // PackRelease catches failures itself and reports them in result.ok and result.error.
  const vesk::pack::PackResult result = vesk::pack::PackRelease(options, progress);
  progress.Finish();
  if (!result.ok) {
    std::fprintf(stderr, "vesk-pack: %s\n", Printable(result.error, true).c_str());
    return kExitFailed;
  }
  // A dry run prints its list even with --quiet, since that list is its only output.
  if (!quiet || options.dryRun) {
    if (options.dryRun) std::printf("dry run: would write\n");
    // Sizes are right-aligned in a 12-character column.
    for (const auto& f : result.written) {
      std::printf("%12llu  %s\n", static_cast<unsigned long long>(f.size),
                  Printable(platform::Utf8FromPath(f.path)).c_str());
    }
    std::printf("%s: %d volume(s), every archive read back OK\n", options.dryRun ? "release checked" : "release built",
                result.disks);
  }
  return kExitOk;
}
