#pragma once

// The release folder on disk: what an earlier vesk-pack run left there (its
// manifest), and moving a finished release from its staging folder into place.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk::pack {

// Lists the files a release consists of, written last into the folder.
inline constexpr const char* kManifestName = ".vesk-pack-manifest";

// What is in the output folder before a run.
struct FolderState {
  bool exists = false;
  bool empty = false;
  std::optional<std::vector<std::string>> manifest;  // an earlier release made here
};

// Reads the folder; an error when it cannot be used (a file, unreadable).
FolderState InspectOutputFolder(const std::filesystem::path& dir, std::string& error);

std::string ManifestText(const std::vector<std::string>& names);
std::optional<std::vector<std::string>> ParseManifest(const std::string& text);

// A staging folder beside `outDir` (same file system, so renames are atomic),
// registered for removal on a signal, and removed with its contents when the
// object goes unless Release() was called.
class StagingFolder {
 public:
  explicit StagingFolder(const std::filesystem::path& outDir);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

  // A file about to be created in the folder: removed on a signal too.
  void Track(const std::string& name);

  // Moves the staged files into `outDir`: the whole folder when `outDir` is
  // new or empty, else file by file, replacing the files of the earlier
  // release and removing those of its files the new one does not have.
  // Termination signals wait until the move is complete.
  bool MoveInto(const std::filesystem::path& outDir, const FolderState& before, std::string& error);

 private:
  void RemoveAll();

  std::filesystem::path path_;
  std::vector<std::string> tracked_;
  std::string error_;
};

}  // namespace vesk::pack
