/*
 * Unpacks the program's embedded data files into the work folder and removes them again.
 * UnpackedDataFiles takes the run of EmbeddedFiles() that comes before the first window picture.
 * ExtractResources points AppDir at the work folder through DataFolderFor and then writes each
 * file with ExtractFile. DeleteResources removes the same names from whatever AppDir holds at that
 * time.
 */
#include "app/resources.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/paths.h"
#include "state/release_state.h"

namespace {

// The window pictures begin here; everything before it is unpacked.
constexpr std::string_view kFirstWindowPicture = "viewport.bmp";

}  // namespace

std::span<const EmbeddedFile> UnpackedDataFiles() {
  const std::span<const EmbeddedFile> all = EmbeddedFiles();
  size_t count = 0;
  while (count < all.size() && all[count].name != kFirstWindowPicture) ++count;
  return all.first(count);
}

std::string DataFolderFor(const std::string& WorkFolder) {
  if (WorkFolder.empty()) throw std::runtime_error("The work folder for the installer's files could not be made.");
  // Only '/' counts as a trailing separator here: "a/b" becomes "a/b/", and "a/b/" is returned as
  // it is.
  if (WorkFolder.back() == '/') return WorkFolder;
  return WorkFolder + '/';
}

void ExtractFile(const EmbeddedFile& File) {
  const std::string path = AppDir + std::string(File.name);
  std::ofstream out(platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  // Each step runs only while the stream is still good. The flush makes a failed write show before
  // the check, and errno is saved before the message is built.
  if (out) out.write(reinterpret_cast<const char*>(File.bytes.data()), static_cast<std::streamsize>(File.bytes.size()));
  if (out) out.flush();
  if (!out) {
    const int error = errno;
    throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(error));
  }
}

void ExtractResources() {
  // AppDir changes before the first write; if DataFolderFor throws, AppDir keeps its previous
  // value.
  AppDir = DataFolderFor(WorkDir);
  for (const EmbeddedFile& file : UnpackedDataFiles()) ExtractFile(file);
}

void DeleteExtracted(const std::string& FileName) {
  // With the error_code overload, a missing file or a failed removal does not throw.
  std::error_code ignored;
  std::filesystem::remove(platform::PathFromUtf8(AppDir + FileName), ignored);
}

void DeleteResources() {
  for (const EmbeddedFile& file : UnpackedDataFiles()) DeleteExtracted(std::string(file.name));
}
