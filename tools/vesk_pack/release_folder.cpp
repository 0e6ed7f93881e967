#include "release_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "ace/partial_files.h"

namespace vesk::pack {
namespace fs = std::filesystem;

namespace {
constexpr const char* kManifestHeading = "# vesk-pack: the files of the release in this folder";
}

FolderState InspectOutputFolder(const fs::path& dir, std::string& error) {
  FolderState state;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) return state;
  state.exists = true;
  if (!fs::is_directory(status)) {
    error = dir.string() + " exists and is not a folder";
    return state;
  }
  state.empty = fs::is_empty(dir, ec);
  if (ec) {
    error = "cannot read " + dir.string() + ": " + ec.message();
    return state;
  }
  std::ifstream in(dir / kManifestName, std::ios::binary);
  if (in) {
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    state.manifest = ParseManifest(text);
    if (!state.manifest) error = (dir / kManifestName).string() + " is damaged; move the folder's files away first";
  }
  return state;
}

std::string ManifestText(const std::vector<std::string>& names) {
  std::string text = std::string(kManifestHeading) + "\n";
  for (const std::string& n : names) text += n + "\n";
  return text;
}

std::optional<std::vector<std::string>> ParseManifest(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestHeading) return std::nullopt;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    // Only plain names: a manifest must never point outside its folder.
    if (line.empty() || line == "." || line == ".." || line.find('/') != std::string::npos) return std::nullopt;
    names.push_back(line);
  }
  return names;
}

StagingFolder::StagingFolder(const fs::path& outDir) {
  fs::path absolute = fs::absolute(outDir).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  std::error_code ec;
  fs::create_directories(absolute.parent_path(), ec);
  std::string templ = (absolute.parent_path() / ("." + absolute.filename().string() + ".vesk-pack-XXXXXX")).string();
  const ace::TerminationSignalsHeld held;
  if (!mkdtemp(templ.data())) {
    error_ = "cannot create a staging folder beside " + outDir.string() + ": " + std::strerror(errno);
    return;
  }
  path_ = templ;
  ace::RegisterPartialPath(path_.string(), true);
  // mkdtemp keeps it private; the release folder it becomes is an ordinary one.
  const mode_t mask = umask(0);
  umask(mask);
  ::chmod(path_.c_str(), 0777 & ~mask);
}

StagingFolder::~StagingFolder() { RemoveAll(); }

void StagingFolder::Track(const std::string& name) {
  tracked_.push_back((path_ / name).string());
  ace::RegisterPartialPath(tracked_.back());
}

void StagingFolder::RemoveAll() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  for (const std::string& t : tracked_) ace::ForgetPartialPath(t);
  ace::ForgetPartialPath(path_.string());
  path_.clear();
}

bool StagingFolder::MoveInto(const fs::path& outDir, const FolderState& before, std::string& error) {
  const ace::TerminationSignalsHeld held;
  auto fail = [&](const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
  };
  if (!before.exists || before.empty) {
    // rename() replaces an empty folder; the release appears at once.
    if (std::rename(path_.c_str(), outDir.c_str()) != 0)
      return fail("cannot rename " + path_.string() + " to " + outDir.string());
    for (const std::string& t : tracked_) ace::ForgetPartialPath(t);
    ace::ForgetPartialPath(path_.string());
    tracked_.clear();
    path_.clear();
    return true;
  }
  std::set<std::string> staged;
  for (const fs::directory_entry& e : fs::directory_iterator(path_)) staged.insert(e.path().filename().string());
  // The manifest goes last: until it is in place the old one still lists
  // every file an interrupted move may have left.
  for (const std::string& name : staged) {
    if (name == kManifestName) continue;
    if (std::rename((path_ / name).c_str(), (outDir / name).c_str()) != 0)
      return fail("cannot move " + name + " into " + outDir.string());
  }
  for (const std::string& old : before.manifest.value_or(std::vector<std::string>{})) {
    if (!staged.count(old) && ::unlink((outDir / old).c_str()) != 0 && errno != ENOENT) {
      return fail("cannot remove " + (outDir / old).string() + " of the earlier release");
    }
  }
  if (std::rename((path_ / kManifestName).c_str(), (outDir / kManifestName).c_str()) != 0)
    return fail("cannot write the manifest");
  RemoveAll();
  return true;
}

}  // namespace vesk::pack
