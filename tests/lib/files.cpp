/*
 * Whole-file helpers that never throw. The byte versions go through ReadFileText and
 * WriteFileText, so a failed open gives an empty result or no file rather than an error.
 */
#include "files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace vesk::test {

namespace fs = std::filesystem;

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so an unreadable file gives an empty
  // string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  const std::string text = ReadFileText(path);
  return {text.begin(), text.end()};
}

void WriteFileText(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  // The error_code overload keeps a failed folder creation from throwing; the open below then
  // fails and nothing is written.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteFileText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vesk::test
