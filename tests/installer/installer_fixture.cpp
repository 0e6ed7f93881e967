/*
 * Shared machinery for the installer tests: temporary folders, test-data lookup, deterministic
 * noise bytes and archive building through the archive writer. SetUp resets program and UI state,
 * installs the recording dialog backend, routes headless event pumps through the pumps counter and
 * the optional onPump hook, and points AppDir and ProgramDir at a fresh release folder. TearDown
 * undoes these in reverse order and deletes both folders. EndProgram only records its code in
 * endedWith.
 */
#include "installer_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace installer_test {

std::string MakeTempFolder(const std::string& tag) {
  const std::string folder = platform::MakePrivateFolder(platform::Utf8FromPath(fs::temp_directory_path()),
                                                         "vesk-installer-test-" + tag + "-");
  // An empty result means MakePrivateFolder failed, and no test should run without its folder.
  if (folder.empty()) throw std::runtime_error("cannot make a temporary folder");
  return folder;
}

std::string TestArchivePath(const std::string& relative) {
  return platform::Utf8FromPath(vesk_testdata::CheckedAceArchives() / platform::PathFromUtf8(relative));
}

void CopyTestArchive(const std::string& relative, const fs::path& to) {
  fs::copy_file(TestArchivePath(relative), to, fs::copy_options::overwrite_existing);
}

std::string NoiseBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // The seed is mixed once by multiplication, then each byte takes the top 8 bits of the next step
  // of a linear congruential sequence, so the same seed always yields the same bytes.
  uint32_t state = seed * 2654435761u + 1;
  for (char& b : bytes) {
    state = state * 134775813u + 1;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::vector<std::string> BuildArchive(const fs::path& path, const std::vector<ArchiveEntry>& entries,
                                      const vesk::ace::WriterOptions& options) {
  // A test that builds an archive again replaces the whole set of that name;
  // the writer leaves alone volumes it does not know to be the old set's.
  std::error_code ec;
  for (int i = 0; i < 100; ++i) {
    fs::path volume = path;
    // This removes .c00 through .c99 beside the archive; for example, i = 7 gives ".c07" and i =
    // 42 gives ".c42". A missing file only sets ec.
    volume.replace_extension(".c" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    fs::remove(volume, ec);
  }
  vesk::ace::ArchiveWriter writer;
  // A fixed timestamp keeps the archives built from the same entries identical between runs.
  const uint32_t time = vesk::ace::DosTimeFromUnix(1700000000);
  bool ok = writer.Create(path.string(), options);
  for (const ArchiveEntry& e : entries) {
    // The && chain stops calling the writer after the first failure, and writer.Error() then
    // explains it.
    ok = ok && writer.BeginFile(e.name, time) && writer.Write(e.bytes.data(), e.bytes.size()) && writer.EndFile();
  }
  ok = ok && writer.Close();
  if (!ok) throw std::runtime_error("cannot write " + path.string() + ": " + writer.Error());
  return writer.Volumes();
}

void InstallerTest::SetUp() {
  ResetProgramState();
  ui::Application.Reset();
  ui::SetDialogBackend(&dialogs);
  // The count rises before the hook runs, so a hook testing pumps == 2 sees the current pump.
  ui::Application.HeadlessPump = [this] {
    ++pumps;
    if (onPump) onPump();
  };
  release = MakeTempFolder("release");
  scratch = MakeTempFolder("scratch");
  AppDir = release + "/";
  ProgramDir = AppDir;
  EndProgram = [this](int code) { endedWith = code; };
}

void InstallerTest::TearDown() {
  CleanupInstaller();
  ui::SetDialogBackend(nullptr);
  ui::Application.Reset();
  // The error_code form keeps teardown from throwing when a folder is already gone.
  std::error_code ec;
  fs::remove_all(release, ec);
  fs::remove_all(scratch, ec);
}

}  // namespace installer_test
