// A release folder built with the archive writer: a multi-volume main archive, an
// optional "crack.ace", an NFO and an optional private package.
#pragma once

#include "installer_fixture.h"

namespace installer_test {

class ReleaseTest : public InstallerTest {
 protected:
  void SetUp() override;

  // game.ace in volumes of volumeSize bytes (0: one file), crack.ace when asked.
  void MakeRelease(bool withCrack, uint64_t volumeSize = 12000, const std::string& password = "");
  void MakeNfo(const std::string& name);
  // Install.bin holding the entries, encrypted with the password.
  void MakePackage(const std::vector<ArchiveEntry>& entries, const std::string& password);
  // Every entry is in the folder with exactly its bytes.
  void ExpectInstalled(const std::string& folder, const std::vector<ArchiveEntry>& entries);

  std::string dest;  // a destination below scratch that does not exist yet
  std::vector<ArchiveEntry> gameFiles;
  std::vector<ArchiveEntry> crackFiles;
  std::vector<std::string> volumes;
};

}  // namespace installer_test
