#include "ace/partial_files.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace vesk::ace {
namespace {

// A fixed table of heap strings published through atomic pointers: the handler
// only loads pointers, and a slot is emptied before its string is freed, so it
// never reads freed memory in the thread it interrupted.
// Each string starts with 'F' (file) or 'D' (folder), then the path.
constexpr size_t kSlots = 1024;  // volumes of one archive plus a few files
std::array<std::atomic<char*>, kSlots> gSlots;

static_assert(std::atomic<char*>::is_always_lock_free, "the signal handler needs lock-free pointers");

}  // namespace

bool RegisterPartialPath(const std::string& path, bool isFolder) {
  char* copy = static_cast<char*>(std::malloc(path.size() + 2));
  if (!copy) return false;
  copy[0] = isFolder ? 'D' : 'F';
  std::memcpy(copy + 1, path.c_str(), path.size() + 1);
  for (std::atomic<char*>& slot : gSlots) {
    char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) return true;
  }
  std::free(copy);
  return false;
}

void ForgetPartialPath(const std::string& path) {
  for (std::atomic<char*>& slot : gSlots) {
    char* p = slot.load();
    if (p && path == p + 1 && slot.compare_exchange_strong(p, nullptr)) {
      std::free(p);
      return;
    }
  }
}

void RemovePartialPaths() noexcept {
  for (std::atomic<char*>& slot : gSlots) {
    const char* p = slot.load();
    if (p && p[0] == 'F') platform::RemoveFile(p + 1);
  }
  // Deeper folders were usually registered later; a few rounds cover the rest.
  for (int round = 0; round < 4; ++round) {
    for (size_t i = kSlots; i-- > 0;) {
      const char* p = gSlots[i].load();
      if (p && p[0] == 'D') platform::RemoveEmptyFolder(p + 1);
    }
  }
}

}  // namespace vesk::ace
