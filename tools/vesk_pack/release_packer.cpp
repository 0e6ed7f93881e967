/*
 * Builds an installer release. MakePlan checks every option and walks every input before anything
 * is written. PackInto then writes the main archive (possibly split into volumes), an optional
 * crack.ace, a password-protected Install.bin holding a generated install.ini and optional module,
 * and copies of the NFO and installer into a staging folder. It test-extracts each archive, writes
 * the manifest, and finally moves everything into the output folder. Any step throws Failure;
 * PackRelease turns it into result.error, while the StagingFolder destructor removes the partial
 * release during unwinding. Every archive and generated entry shares the single time computed in
 * the plan.
 */
#include "release_packer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "ace/extract.h"
#include "ace/partial_files.h"
#include "ace/writer/archive_writer.h"
#include "ace/writer/disk_source.h"
#include "platform/file_names.h"
#include "platform/path_details.h"
#include "platform/paths.h"
#include "release_folder.h"

namespace vesk::pack {
namespace fs = std::filesystem;
using namespace vesk::ace;

namespace {

// These fixed output names are claimed in RequireDistinctNames and listed in the manifest when
// written.
constexpr const char* kCrackArchive = "crack.ace";
constexpr const char* kPackage = "Install.bin";
constexpr const char* kIniName = "install.ini";
constexpr const char* kNfoName = "vesk.nfo";

// Thrown by every check and writing step, and caught only in PackRelease.
struct Failure {
  std::string message;
};

// install.ini values are single lines; a line break would start a new key.
bool IsOneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// Everything the release is made of, walked and checked before writing.
struct Plan {
  std::string archiveBase;
  DiskWalk main;
  DiskWalk crack;
  // The SOURCE_DATE_EPOCH value, if set; it clamps both the archive time and each entry's time.
  std::optional<int64_t> epoch;
  uint32_t time = 0;  // archive and generated-file time
  // Used by MoveInto to decide between a whole-folder rename and a file-by-file replacement.
  FolderState folder;
};

// Collects every problem of the walk into one message instead of stopping at the first.
void RequireCleanWalk(const DiskWalk& walk, const char* what) {
  if (walk.problems.empty()) return;
  std::string message = std::string("cannot pack the ") + what + ":";
  for (const DiskProblem& p : walk.problems) message += "\n  " + platform::Utf8FromPath(p.path) + ": " + p.message;
  throw Failure{message};
}

// Links are followed, so a link to a readable regular file is accepted.
void RequireReadableFile(const fs::path& p, const char* what) {
  const std::string name = platform::Utf8FromPath(p);
  platform::PathDetails info;
  std::string why;
  if (platform::DescribePath(name, platform::Links::Follow, info, why) != platform::Described::Yes)
    throw Failure{std::string(what) + " " + name + ": " + why};
  if (info.kind != platform::FileKind::File) throw Failure{std::string(what) + " " + name + ": not a regular file"};
  if (!platform::CanRead(name, why)) throw Failure{std::string(what) + " " + name + ": " + why};
}

// An output folder inside an input would be packed into its own release.
void RequireOutsideInputs(const fs::path& outDir, const std::vector<fs::path>& inputs) {
  // weakly_canonical lets an output folder that does not exist yet still be compared; errors are
  // ignored and leave the path as it is.
  std::error_code ec;
  const fs::path out = fs::weakly_canonical(fs::absolute(outDir), ec);
  for (const fs::path& input : inputs) {
    const fs::path in = fs::weakly_canonical(fs::absolute(input), ec);
    // Comparison is by path components: input /a/src with output /a/src/rel matches all of `in`
    // and fails, while /a/srcx does not. An output equal to an input also fails.
    const auto [inEnd, outIt] = std::mismatch(in.begin(), in.end(), out.begin(), out.end());
    if (inEnd == in.end())
      throw Failure{"the output folder " + platform::Utf8FromPath(outDir) + " is inside the input " +
                    platform::Utf8FromPath(input)};
  }
}

// Output names compared without case: releases travel to file systems that ignore it.
void RequireDistinctNames(const PackOptions& o, const std::string& base) {
  // Keyed by the case-folded name, so "GAME.ACE" and "game.ace" collide.
  std::map<std::string, std::string> names;  // folded name -> what claims it
  auto claim = [&](const std::string& name, const std::string& what) {
    const auto [it, fresh] = names.emplace(platform::FoldedName(name), what);
    if (!fresh) throw Failure{"the " + what + " and the " + it->second + " would both be named " + name};
  };
  claim(base + ".ace", "main archive");
  claim(kPackage, "package");
  claim(kManifestName, "manifest");
  if (!o.crackFiles.empty()) claim(kCrackArchive, "crack archive");
  if (!o.nfo.empty()) claim(kNfoName, "NFO");
  if (!o.installer.empty()) {
    const std::string installer = platform::Utf8FromPath(o.installer.filename());
    claim(installer, "installer");
    // Volume names: base.c00 ... base.c99, base.100 ...
    const std::string lower = platform::FoldedName(installer), stem = platform::FoldedName(base) + ".";
    // With base "Game", stem is "game." (5 chars). An installer named "game.c01" has 8 chars, ends
    // in two digits and has 'c' after the stem, so it is rejected; "game.123" is rejected too.
    if (lower.size() == stem.size() + 3 && lower.starts_with(stem) &&
        std::all_of(lower.end() - 2, lower.end(), ::isdigit) &&
        (lower[stem.size()] == 'c' || std::isdigit(static_cast<unsigned char>(lower[stem.size()])))) {
      throw Failure{"the installer " + installer + " would be taken for a volume of " + base + ".ace"};
    }
  }
}

// Entries that cannot be described and empty paths are skipped; with no entries at all the result
// is 0.
int64_t NewestTime(const std::vector<const DiskWalk*>& walks, const std::vector<fs::path>& files) {
  int64_t newest = 0;
  for (const DiskWalk* w : walks) {
    for (const DiskEntry& e : w->entries) newest = std::max(newest, e.modified);
  }
  for (const fs::path& p : files) {
    platform::PathDetails info;
    std::string why;
    if (!p.empty() && platform::DescribePath(platform::Utf8FromPath(p), platform::Links::Follow, info, why) ==
                          platform::Described::Yes) {
      newest = std::max(newest, info.modified);
    }
  }
  return newest;
}

Plan MakePlan(const PackOptions& o) {
  Plan plan;
  plan.archiveBase = ArchiveBaseName(o.archiveName);
  if (o.outDir.empty()) throw Failure{"no output folder"};
  // The base becomes file names inside the output folder, so separators and dot names are refused.
  if (plan.archiveBase.empty() || plan.archiveBase.find_first_of("/\\") != std::string::npos ||
      plan.archiveBase == "." || plan.archiveBase == "..") {
    throw Failure{"the archive name must be a plain file name"};
  }
  if (o.files.empty()) throw Failure{"no files to pack"};
  if (o.packagePassword.empty()) throw Failure{"no package password"};
  for (const std::string* text : {&o.releaseName, &o.defaultFolder, &o.introText}) {
    if (!IsOneLine(*text)) throw Failure{"release name, folder and intro text must be single lines"};
  }
  // A size of 0 means the archive is not split.
  if (o.volumeSize != 0 && o.volumeSize < kMinVolumeSize) throw Failure{"volumes must be at least 1024 bytes"};
  if (!o.nfo.empty()) RequireReadableFile(o.nfo, "NFO");
  if (!o.music.empty()) RequireReadableFile(o.music, "music module");
  if (!o.installer.empty()) RequireReadableFile(o.installer, "installer");
  plan.main = WalkDiskInputs(o.files);
  RequireCleanWalk(plan.main, "release files");
  if (!o.crackFiles.empty()) {
    plan.crack = WalkDiskInputs(o.crackFiles);
    RequireCleanWalk(plan.crack, "crack files");
  }
  RequireDistinctNames(o, plan.archiveBase);
  std::vector<fs::path> inputs = o.files;
  inputs.insert(inputs.end(), o.crackFiles.begin(), o.crackFiles.end());
  RequireOutsideInputs(o.outDir, inputs);

  std::string error;
  plan.folder = InspectOutputFolder(o.outDir, error);
  if (!error.empty()) throw Failure{error};
  // A non-empty folder is accepted only when it holds a manifest, so only files an earlier run
  // wrote are ever replaced or deleted.
  if (plan.folder.exists && !plan.folder.empty && !plan.folder.manifest) {
    throw Failure{platform::Utf8FromPath(o.outDir) +
                  " holds files but no release made by vesk-pack; choose a new or empty folder"};
  }
  plan.epoch = SourceDateEpoch();
  const int64_t newest = NewestTime({&plan.main, &plan.crack}, {o.nfo, o.music});
  // The newest input time, clamped by the epoch when it is set, becomes the DOS time used for
  // every archive and generated entry.
  plan.time = EntryDosTime(newest, plan.epoch);
  return plan;
}

// Test-extracts an archive (every volume) and checks every file's CRC.
void VerifyArchive(const fs::path& path, const std::optional<std::string>& password, size_t expectedFiles,
                   PackProgress& progress) {
  progress.Stage("checking " + platform::Utf8FromPath(path.filename()));
  ExtractCallbacks callbacks;
  ExtractOptions options;
  options.testOnly = true;
  options.password = password;
  const ExtractSummary summary = Extract(platform::Utf8FromPath(path), options, callbacks);
  // Requires an exact file count as well, so an archive that tests OK but lost an entry still
  // fails.
  if (!summary.ok() || summary.filesOk != expectedFiles) {
    throw Failure{
        "reading back " + platform::Utf8FromPath(path.filename()) + " failed: " +
        (summary.fatalMessage.empty() ? std::to_string(summary.filesFailed) + " bad file(s)" : summary.fatalMessage)};
  }
}

size_t FileCount(const DiskWalk& walk) {
  return static_cast<size_t>(
      std::count_if(walk.entries.begin(), walk.entries.end(), [](const DiskEntry& e) { return !e.folder; }));
}

// Writes an archive into the staging folder and gives it its name there.
std::vector<std::string> WriteArchive(StagingFolder& staging, const std::string& name, const WriterOptions& options,
                                      const DiskWalk& walk, const Plan& plan, PackProgress& progress) {
  progress.Stage("writing " + name);
  uint64_t done = 0;
  ArchiveWriter writer;
  if (!writer.Create(platform::Utf8FromPath(staging.path() / platform::PathFromUtf8(name)), options))
    throw Failure{writer.Error()};
  for (const DiskEntry& entry : walk.entries) {
    std::string message;
    // Each callback adds the bytes just packed and reports the running total against the walk's
    // total.
    const AddResult r = AddDiskEntry(writer, entry, plan.epoch, &message, [&](uint64_t bytes) {
      done += bytes;
      progress.Bytes(done, walk.totalBytes);
    });
    // The inputs were checked; one that went away since spoils the release.
    if (r != AddResult::Added) throw Failure{message};
  }
  // Finish and Commit are checked separately; Commit runs with signals held, and the volumes are
  // tracked inside the same block so no committed volume exists unregistered.
  if (!writer.Finish()) throw Failure{writer.Error()};
  {
    const TerminationSignalsHeld held;
    if (!writer.Commit()) throw Failure{writer.Error()};
    for (const std::string& v : writer.Volumes())
      staging.Track(platform::Utf8FromPath(platform::PathFromUtf8(v).filename()));
  }
  // Reports 100% even when the walk had no bytes to report.
  progress.Bytes(walk.totalBytes, walk.totalBytes);
  return writer.Volumes();
}

void WritePackage(StagingFolder& staging, const PackOptions& o, const Plan& plan, int disks) {
  WriterOptions options;
  options.quality = o.quality;
  options.password = o.packagePassword;
  options.time = plan.time;
  options.unixModes = platform::kHasUnixModes;
  options.threads = o.threads;
  ArchiveWriter writer;
  // `disks` is the number of main archive volumes, written as Disks= for the installer.
  const std::string ini = MakeInstallIni(plan.archiveBase + ".ace", o.introText, o.releaseName, o.defaultFolder, disks);
  bool ok = writer.Create(platform::Utf8FromPath(staging.path() / kPackage), options) &&
            writer.BeginFile(kIniName, plan.time) && writer.Write(ini.data(), ini.size()) && writer.EndFile();
  std::string error;
  if (ok && !o.music.empty()) {
    // The module is walked again here, so one removed or replaced since MakePlan is caught.
    const DiskWalk music = WalkDiskInputs({o.music});
    if (music.entries.size() != 1) throw Failure{"music module " + platform::Utf8FromPath(o.music) + " went away"};
    ok = AddDiskEntry(writer, music.entries.front(), plan.epoch, &error) == AddResult::Added;
  }
  ok = ok && writer.Finish();
  // The AddDiskEntry message is preferred when present, because the writer's own error may not
  // describe that failure.
  if (!ok) throw Failure{error.empty() ? writer.Error() : error};
  const TerminationSignalsHeld held;
  if (!writer.Commit()) throw Failure{writer.Error()};
  staging.Track(kPackage);
}

void CopyInto(StagingFolder& staging, const fs::path& from, const std::string& name, bool executable) {
  // Tracked before copying, so a partial copy interrupted by a signal is removed as well.
  staging.Track(name);
  const fs::path to = staging.path() / platform::PathFromUtf8(name);
  std::error_code ec;
  fs::copy_file(from, to, ec);
  if (ec) throw Failure{"cannot copy " + platform::Utf8FromPath(from) + ": " + ec.message()};
  if (executable) {
    // Adds execute bits for everyone; a failure here is ignored and the copy is kept.
    fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                    ec);
  }
}

void WriteManifest(StagingFolder& staging, const std::vector<std::string>& names) {
  staging.Track(kManifestName);
  std::ofstream out(staging.path() / kManifestName, std::ios::binary);
  out << ManifestText(names);
  out.close();
  // Checked after close so a failed flush is also caught.
  if (!out) throw Failure{"cannot write the manifest"};
}

void PackInto(const PackOptions& o, PackProgress& progress, PackResult& result) {
  const Plan plan = MakePlan(o);
  StagingFolder staging(o.outDir);
  if (!staging.ok()) throw Failure{staging.error()};

  WriterOptions mainOptions;
  mainOptions.quality = o.quality;
  mainOptions.solid = o.solid;
  mainOptions.volumeSize = o.volumeSize;
  mainOptions.time = plan.time;
  mainOptions.unixModes = platform::kHasUnixModes;
  mainOptions.threads = o.threads;
  std::vector<std::string> names;
  for (const std::string& v :
       WriteArchive(staging, plan.archiveBase + ".ace", mainOptions, plan.main, plan, progress)) {
    names.push_back(platform::Utf8FromPath(platform::PathFromUtf8(v).filename()));
  }
  // At this point `names` holds only the main archive's volumes, so its size is the disk count.
  result.disks = static_cast<int>(names.size());
  if (!o.crackFiles.empty()) {
    WriterOptions crackOptions = mainOptions;
    // crack.ace is always a single non-solid file, whatever the main archive options are.
    crackOptions.solid = false;
    crackOptions.volumeSize = 0;
    WriteArchive(staging, kCrackArchive, crackOptions, plan.crack, plan, progress);
    names.push_back(kCrackArchive);
  }
  progress.Stage(std::string("writing ") + kPackage);
  WritePackage(staging, o, plan, result.disks);
  names.push_back(kPackage);
  if (!o.nfo.empty()) {
    CopyInto(staging, o.nfo, kNfoName, false);
    names.push_back(kNfoName);
  }
  if (!o.installer.empty()) {
    const std::string installer = platform::Utf8FromPath(o.installer.filename());
    CopyInto(staging, o.installer, installer, true);
    names.push_back(installer);
  }

  // Nothing counts as built until the engine has read every archive back.
  VerifyArchive(staging.path() / platform::PathFromUtf8(plan.archiveBase + ".ace"), std::nullopt, FileCount(plan.main),
                progress);
  if (!o.crackFiles.empty())
    VerifyArchive(staging.path() / kCrackArchive, std::nullopt, FileCount(plan.crack), progress);
  // Install.bin holds install.ini plus the module when one is given: 1 or 2 files.
  VerifyArchive(staging.path() / kPackage, o.packagePassword, o.music.empty() ? 1 : 2, progress);
  // Written only after every archive has verified, and the manifest does not list itself.
  WriteManifest(staging, names);
  names.push_back(kManifestName);

  for (const std::string& n : names) {
    std::error_code ec;
    const fs::path name = platform::PathFromUtf8(n);
    result.written.push_back({o.outDir / name, fs::file_size(staging.path() / name, ec)});
  }
  // Returning here leaves the staging folder to the destructor, so the output folder is never
  // touched.
  if (o.dryRun) return;  // the staging folder goes with `staging`
  std::string error;
  if (!staging.MoveInto(o.outDir, plan.folder, error)) throw Failure{error};
}

}  // namespace

std::string ArchiveBaseName(const std::string& given) {
  // The size check keeps a bare ".ace" as given. "Game.ACE" becomes "Game", and "Game" stays
  // "Game".
  if (given.size() > 4 && platform::EndsWithIgnoringCase(given, ".ace")) return given.substr(0, given.size() - 4);
  return given;
}

std::string MakeInstallIni(const std::string& aceName, const std::string& introText, const std::string& appName,
                           const std::string& defFolder, int disks) {
  // For example, archive "Game.ace" with 3 volumes gives "[Vesk]", "AceName=Game.ace", IntroText,
  // AppName, DefFolder, then "Disks=3", each on its own line.
  return "[Vesk]\n"
         "AceName=" +
         aceName +
         "\n"
         "IntroText=" +
         introText +
         "\n"
         "AppName=" +
         appName +
         "\n"
         "DefFolder=" +
         defFolder +
         "\n"
         "Disks=" +
         std::to_string(disks) + "\n";
}

// Never throws; on failure `written` is emptied so the caller lists no files as produced.
PackResult PackRelease(const PackOptions& options, PackProgress& progress) {
  PackResult result;
  try {
    PackInto(options, progress, result);
    result.ok = true;
  } catch (const Failure& f) {
    result.error = f.message;
    result.written.clear();
  } catch (const std::exception& e) {
    result.error = e.what();
    result.written.clear();
  }
  return result;
}

}  // namespace vesk::pack
