#include "installer/release_discovery.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "installer/release_files.h"
#include "installer/support_libraries.h"
#include "music/music.h"
#include "platform/file_names.h"
#include "platform/paths.h"
#include "state/front_end_state.h"
#include "state/package_password.h"
#include "state/release_state.h"
#include "ui/dialogs.h"
#include "ui/inifile.h"
#include "ui/stringlist.h"

bool PlayPackageMusic = true;

std::function<void(int ExitCode)> EndProgram = [](int ExitCode) {
  // Nothing else will run the normal shutdown, so the work folder goes here.
  CleanupInstaller();
  std::exit(ExitCode);
};

namespace {

using namespace installer;

constexpr const char* kPackageName = "Install.bin";
constexpr const char* kConfigName = "install.ini";
constexpr const char* kConfigSection = "Vesk";
constexpr const char* kNfoName = "vesk.nfo";
constexpr const char* kCrackName = "crack.ace";
constexpr int kNfoNameLine = 16;  // the 17th line names the release

void DeleteIgnoringFailure(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(platform::PathFromUtf8(path), ec);
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Unpacks the private package into the work folder. An error inside the package is
// the package's alone: a cancel or archive error reported while it is read must not
// cancel the installation the user starts later, so the cancel flag is put back.
bool UnpackPackage() {
  const auto package = platform::FindPathIgnoringCase(platform::JoinPath(ProgramDir, kPackageName));
  if (!package || !platform::IsFile(*package)) return true;
  const bool cancel_before = CancelInstall;
  const int32_t result = ExtractArchive(*package, WorkDir, kPackagePassword, false);
  CancelInstall = cancel_before;
  return result == 0;
}

void ReadConfiguration(const std::string& folder) {
  const auto config = platform::FindPathIgnoringCase(platform::JoinPath(folder, kConfigName));
  if (!config || !platform::IsFile(*config)) return;
  {
    const ui::TIniFile ini(*config);
    AceName = ini.ReadString(kConfigSection, "AceName", AceName);
    IntroText = ini.ReadString(kConfigSection, "IntroText", IntroText);
    AppName = ini.ReadString(kConfigSection, "AppName", AppName);
    DefFolder = ini.ReadString(kConfigSection, "DefFolder", DefFolder);
    Disks = ini.ReadInteger(kConfigSection, "Disks", Disks);
  }
  DeleteIgnoringFailure(*config);
}

void FindModule(const std::string& folder) {
  for (const std::string& name : platform::FolderEntries(folder)) {
    const std::string path = platform::JoinPath(folder, name);
    if (platform::EndsWithIgnoringCase(name, ".mod") && platform::IsFile(path)) {
      ModFile = path;
      return;
    }
  }
}

void StartPackageMusic() {
  if (ModFile.empty()) return;
  if (PlayPackageMusic) StartMusic();
  // The player holds its own copy of the module by now.
  DeleteIgnoringFailure(ModFile);
}

// The first "*.ace" of the program folder that is not "crack.ace"; "crack.ace" only
// when it is the only one.
std::string FindMainArchive() {
  std::string crack;
  for (const std::string& name : platform::FolderEntries(ProgramDir)) {
    if (!platform::EndsWithIgnoringCase(name, ".ace")) continue;
    if (!platform::SameNameIgnoringCase(name, kCrackName)) return name;
    if (crack.empty()) crack = name;
  }
  return crack;
}

std::string WithoutExtension(const std::string& archive_name) {
  return archive_name.size() > 4 ? archive_name.substr(0, archive_name.size() - 4) : std::string();
}

// The default folder is one folder made inside the destination: a name given with a
// folder ("CD1\GAME", either separator) offers its last part, never a name holding a
// separator.
std::string AsFolderName(const std::string& name) {
  const std::string native = WithNativeSeparators(name);
  const auto slash = native.find_last_of(kPathSeparator);
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

bool ConfigurationComplete() { return Disks != 0 && !AppName.empty() && !DefFolder.empty() && !AceName.empty(); }

void SearchReleaseFolder() {
  if (AceName.empty()) AceName = FindMainArchive();
  if (DefFolder.empty()) DefFolder = WithoutExtension(AsFolderName(AceName));
  if (const auto nfo = platform::FindPathIgnoringCase(platform::JoinPath(ProgramDir, kNfoName));
      nfo && platform::IsFile(*nfo)) {
    if (AppName.empty()) AppName = ReleaseNameFromNfo(*nfo);
  }
  if (Disks == 0) Disks = CountVolumes(AceName);
  VolumesTotal = Disks;
}

void Refuse() {
  RunEnabled = false;
  ui::ShowPlain(kRefusalText, kApplicationTitle);
  if (EndProgram) EndProgram(0);
}

}  // namespace

void PrepareInstaller() {
  MusicOn = kSwitchOn;
  SetupLibraries();
  DiscoverRelease();
}

void DiscoverRelease() {
  ProgramDir = platform::WithTrailingSeparator(AppDir);
  AceName.clear();
  AppName.clear();
  DefFolder.clear();
  Disks = 0;

  // Without a private work folder the package has nowhere safe to go.
  if (!WorkDir.empty() && UnpackPackage()) {
    const std::string folder = platform::WithTrailingSeparator(WorkDir);
    ReadConfiguration(folder);
    FindModule(folder);
    StartPackageMusic();
  }

  if (ConfigurationComplete()) {
    DefFolder = AsFolderName(DefFolder);
    VolumesTotal = Disks;
    return;
  }
  SearchReleaseFolder();
  DefFolder = AsFolderName(DefFolder);
  if (AppName.empty() && DefFolder.empty() && Disks == 0) Refuse();
}

int32_t CountVolumes(const std::string& ArchiveName) {
  // A configured name may reach into a folder of the release ("CD1\\game.ace"); its
  // volumes lie beside it there, in the folder the install run reads it from.
  const std::string base = WithNativeSeparators(WithoutExtension(ArchiveName));
  const size_t slash = base.rfind(kPathSeparator);
  const std::string folder =
      slash == std::string::npos ? ProgramDir : ResolvePathNoCase(ProgramDir, base.substr(0, slash));
  const std::string prefix = slash == std::string::npos ? base : base.substr(slash + 1);
  // An archive without a base name has no volumes; matching a bare ".*" would count
  // the folder's hidden files instead.
  if (prefix.empty()) return 0;
  int32_t count = 0;
  for (const std::string& name : platform::FolderEntries(folder))
    if (platform::StartsWithIgnoringCase(name, prefix + ".")) ++count;
  return count;
}

std::string ReleaseNameFromNfo(const std::string& NfoPath) {
  ui::TStringList lines;
  if (!lines.LoadFromFile(NfoPath) || lines.Count() <= kNfoNameLine) return {};
  return Trimmed(lines.Strings(kNfoNameLine));
}
