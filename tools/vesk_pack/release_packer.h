#pragma once

// Builds a release folder for the installer: the main archive (optionally in
// volumes), an optional crack archive, the installer's private package
// "Install.bin" (install.ini and the music module, encrypted with the package
// password), the NFO and the installer program. Every archive is read back
// with the extraction engine before the release counts as built.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk::pack {

struct PackOptions {
  std::filesystem::path outDir;
  std::string archiveName;      // base name of the main archive: "rel" writes rel.ace
  std::string releaseName;      // install.ini AppName
  std::string defaultFolder;    // install.ini DefFolder
  std::string introText;        // install.ini IntroText
  std::filesystem::path nfo;    // copied as vesk.nfo; empty: none
  std::filesystem::path music;  // tracker module put into Install.bin; empty: none
  uint64_t volumeSize = 0;      // 0: one file
  int quality = 3;
  bool solid = false;
  unsigned threads = 0;                           // compression threads; 0: one per core
  std::vector<std::filesystem::path> crackFiles;  // crack.ace; empty: none
  std::vector<std::filesystem::path> files;       // the release itself
  std::filesystem::path installer;                // the installer program to copy; empty: none
  std::string packagePassword;
  bool dryRun = false;  // build and check in a staging folder, then discard
};

// What the packer reports while it works.
class PackProgress {
 public:
  virtual ~PackProgress() = default;
  virtual void Stage(const std::string& text) {}
  // Bytes of the current archive's input done so far, of `total`.
  virtual void Bytes(uint64_t done, uint64_t total) {}
};

struct WrittenFile {
  std::filesystem::path path;  // in outDir (also for a dry run)
  uint64_t size = 0;
};

struct PackResult {
  bool ok = false;
  std::string error;
  std::vector<WrittenFile> written;  // every file put into outDir, the manifest last
  int disks = 0;                     // volumes of the main archive
};

// "rel", "rel.ace" and "rel.ACE" all name the archive rel.ace.
std::string ArchiveBaseName(const std::string& given);

// Checks everything first (inputs, installer, name clashes, the output
// folder), then builds the release in a staging folder beside the output,
// reads every archive back and moves the files into place. The output folder
// must be new, empty, or hold an earlier release made by this program (its
// manifest); exactly the files of that release are replaced or removed. The
// same inputs give the same bytes; archive and file times are the inputs'
// newest time, clamped to SOURCE_DATE_EPOCH when that is set.
PackResult PackRelease(const PackOptions& options, PackProgress& progress);

// The text of install.ini: section "Vesk" with AceName, IntroText, AppName,
// DefFolder and Disks, one key per line.
std::string MakeInstallIni(const std::string& aceName, const std::string& introText, const std::string& appName,
                           const std::string& defFolder, int disks);

}  // namespace vesk::pack
