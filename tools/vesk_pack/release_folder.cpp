/*
 * Manages the release output folder: inspecting what an earlier run left there, reading and
 * writing the manifest, and moving a release from a staging folder beside it into place.
 * InspectOutputFolder produces a FolderState (exists, empty, parsed manifest), and MoveInto later
 * uses it to choose between renaming the whole staging folder and moving file by file.
 * StagingFolder registers its own path and each tracked file as partial paths so a termination
 * signal removes them, and forgets them again once they are moved or deleted. The expected order
 * is: construct, Track each file before creating it, then MoveInto; the destructor removes
 * whatever is still staged.
 */
#include "release_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "ace/partial_files.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/writable_file.h"

namespace vesk::pack {
namespace fs = std::filesystem;

namespace {
// ParseManifest requires this exact first line, so any file in that place that ManifestText did
// not write counts as damaged.
constexpr const char* kManifestHeading = "# vesk-pack: the files of the release in this folder";

// Windows also reads '\\' as a separator and "C:name" as a name on another drive.
constexpr const char* kNotInPlainNames =
#ifdef _WIN32
    "/\\:";
#else
    "/";
#endif

// A file of the earlier release that the new one no longer has; one already gone is
// fine, a folder in its place is not removed.
bool RemoveEarlierFile(const std::string& path, std::string& why) {
  // symlink_status is used so that a link is removed itself rather than followed, and a missing
  // name is reported as success.
  std::error_code ec;
  const fs::path name = platform::PathFromUtf8(path);
  const fs::file_status status = fs::symlink_status(name, ec);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) {
    why = "a folder has its name";
    return false;
  }
  if (fs::remove(name, ec)) return true;
  why = ec.message();
  return false;
}
}  // namespace

// The caller must check `error` as well as the returned state. symlink_status means a link to a
// folder counts as "not a folder". A folder with no manifest leaves `manifest` empty; MakePlan
// then rejects it unless it is also empty.
FolderState InspectOutputFolder(const fs::path& dir, std::string& error) {
  FolderState state;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) return state;
  state.exists = true;
  if (!fs::is_directory(status)) {
    error = platform::Utf8FromPath(dir) + " exists and is not a folder";
    return state;
  }
  state.empty = fs::is_empty(dir, ec);
  if (ec) {
    error = "cannot read " + platform::Utf8FromPath(dir) + ": " + ec.message();
    return state;
  }
  // A missing manifest simply fails to open, leaving `manifest` as nullopt with no error.
  std::ifstream in(dir / kManifestName, std::ios::binary);
  if (in) {
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    state.manifest = ParseManifest(text);
    if (!state.manifest)
      error = platform::Utf8FromPath(dir / kManifestName) + " is damaged; move the folder's files away first";
  }
  return state;
}

// For example, {"Game.ace", "Install.bin"} gives the heading line, then "Game.ace\n" and
// "Install.bin\n"; the manifest never lists itself.
std::string ManifestText(const std::vector<std::string>& names) {
  std::string text = std::string(kManifestHeading) + "\n";
  for (const std::string& n : names) text += n + "\n";
  return text;
}

// Returns nullopt on a wrong heading or any bad line, and an empty list when only the heading is
// present.
std::optional<std::vector<std::string>> ParseManifest(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestHeading) return std::nullopt;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    // Only plain names: a manifest must never point outside its folder.
    if (line.empty() || line == "." || line == ".." || line.find_first_of(kNotInPlainNames) != std::string::npos)
      return std::nullopt;
    names.push_back(line);
  }
  return names;
}

StagingFolder::StagingFolder(const fs::path& outDir) {
  // A trailing separator leaves no filename after normalising ("/x/out/"), so the parent
  // ("/x/out") is used to name and place the staging folder.
  fs::path absolute = fs::absolute(outDir).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  std::error_code ec;
  // Errors are ignored here; MakeUniqueFolder reports its own if the parent still cannot be used.
  fs::create_directories(absolute.parent_path(), ec);
  // For an output folder "out" the prefix is ".out.vesk-pack-", a hidden name in the same parent.
  const std::string prefix = "." + platform::Utf8FromPath(absolute.filename()) + ".vesk-pack-";
  // Signals are held so the folder cannot exist without yet being registered for removal.
  const ace::TerminationSignalsHeld held;
  std::string why;
  // Not a private folder: the release folder it becomes is an ordinary one.
  const std::string made = platform::MakeUniqueFolder(platform::Utf8FromPath(absolute.parent_path()), prefix, why);
  if (made.empty()) {
    error_ = "cannot create a staging folder beside " + platform::Utf8FromPath(outDir) + ": " + why;
    return;
  }
  path_ = platform::PathFromUtf8(made);
  ace::RegisterPartialPath(made, true);
}

StagingFolder::~StagingFolder() { RemoveAll(); }

void StagingFolder::Track(const std::string& name) {
  tracked_.push_back(platform::Utf8FromPath(path_ / platform::PathFromUtf8(name)));
  ace::RegisterPartialPath(tracked_.back());
}

// Clearing path_ makes a second call, including the one from the destructor, do nothing.
void StagingFolder::RemoveAll() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  for (const std::string& t : tracked_) ace::ForgetPartialPath(t);
  ace::ForgetPartialPath(platform::Utf8FromPath(path_));
  path_.clear();
}

bool StagingFolder::MoveInto(const fs::path& outDir, const FolderState& before, std::string& error) {
  const ace::TerminationSignalsHeld held;
  std::string why;
  auto fail = [&](const std::string& what) {
    error = what + ": " + why;
    return false;
  };
  const std::string out = platform::Utf8FromPath(outDir);
  auto inStaging = [&](const std::string& name) {
    return platform::Utf8FromPath(path_ / platform::PathFromUtf8(name));
  };
  auto released = [&](const std::string& name) {
    return platform::Utf8FromPath(outDir / platform::PathFromUtf8(name));
  };
  // A new or empty output folder is replaced in one rename, so there is no half-moved state to
  // clean up.
  if (!before.exists || before.empty) {
    // The move replaces an empty folder; the release appears at once.
    if (!platform::MoveFolder(platform::Utf8FromPath(path_), out, why))
      return fail("cannot rename " + platform::Utf8FromPath(path_) + " to " + out);
    // After the rename the staged paths belong to the release, so they must no longer be removed
    // on a signal or by the destructor.
    for (const std::string& t : tracked_) ace::ForgetPartialPath(t);
    ace::ForgetPartialPath(platform::Utf8FromPath(path_));
    tracked_.clear();
    path_.clear();
    return true;
  }
  // Names are collected first because the loop below moves files out of the folder being listed.
  std::set<std::string> staged;
  for (const fs::directory_entry& e : fs::directory_iterator(path_))
    staged.insert(platform::Utf8FromPath(e.path().filename()));
  // The manifest goes last: until it is in place the old one still lists
  // every file an interrupted move may have left.
  for (const std::string& name : staged) {
    if (name == kManifestName) continue;
    if (!platform::MoveReplacing(inStaging(name), released(name), why))
      return fail("cannot move " + name + " into " + out);
  }
  // Files listed by the earlier manifest that the new release does not stage are deleted; with no
  // earlier manifest nothing is removed.
  for (const std::string& old : before.manifest.value_or(std::vector<std::string>{})) {
    if (!staged.count(old) && !RemoveEarlierFile(released(old), why)) {
      return fail("cannot remove " + released(old) + " of the earlier release");
    }
  }
  if (!platform::MoveReplacing(inStaging(kManifestName), released(kManifestName), why))
    return fail("cannot write the manifest");
  // By now only the emptied staging folder remains; this removes it and drops its registrations.
  RemoveAll();
  return true;
}

}  // namespace vesk::pack
