#include "scratch_dir.h"

#include <stdexcept>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

namespace vesk::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // A private folder of its own: tests running side by side (ctest -j) never share one.
  const std::string folder =
      platform::MakePrivateFolder(platform::Utf8FromPath(fs::temp_directory_path()), "vesk-test-");
  if (folder.empty()) throw std::runtime_error("cannot make a scratch folder");
  path_ = platform::PathFromUtf8(folder);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

}  // namespace vesk::test
