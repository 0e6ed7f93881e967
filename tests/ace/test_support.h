#pragma once

// Helpers shared by the archive tests: MD5 of files, fixture paths and a small
// in-memory archive builder for crafted cases (scratch folders and whole-file
// reads and writes come from tests/lib).

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "scratch_dir.h"
#include "testdata.h"

namespace vesk::ace::test {

std::filesystem::path FixtureDir();  // .../testdata/ace

using vesk::test::ReadFile;
using vesk::test::ScratchDir;
using vesk::test::WriteFile;

std::string Md5Hex(const std::vector<uint8_t>& data);

// Every regular file under `root` (relative path -> md5) and every folder.
std::map<std::string, std::string> FilesWithMd5(const std::filesystem::path& root);
std::set<std::string> Folders(const std::filesystem::path& root);
// An md5sum list ("<md5>  <path>" a line) as relative path -> md5.
std::map<std::string, std::string> Md5List(const std::filesystem::path& list);

// Builds archives of stored (optionally encrypted) members for crafted cases.
struct CraftedMember {
  std::string name;
  std::vector<uint8_t> data;
  bool directory = false;
  bool encrypt = false;
  uint16_t extraFlags = 0;
  bool omitAddSize = false;
  int method = 0;               // 0 stored; other values written as given (data used verbatim)
  std::vector<uint8_t> packed;  // used instead of `data` when method != 0
  uint64_t originalSize = 0;    // for method != 0
  uint32_t crcOverride = 0;
  bool useCrcOverride = false;
  uint16_t params = 0x0A;
  bool wide = false;            // type-3 header with 64-bit sizes
  bool recoveryRecord = false;  // write a recovery header with `data` as its block instead
};
CraftedMember StoredFile(const std::string& name, const std::string& text);
CraftedMember Directory(const std::string& name);
std::vector<uint8_t> BuildArchive(const std::vector<CraftedMember>& members, uint16_t mainFlags = 0,
                                  const std::string& password = {});

}  // namespace vesk::ace::test
