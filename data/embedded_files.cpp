/*
 * Finds an embedded file by name through a linear scan of EmbeddedFiles(), returning the first
 * whose name matches once ASCII letters are folded to lower case.
 */
#include "data/embedded_files.h"

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const EmbeddedFile* FindEmbeddedFile(std::string_view name) {
  for (const EmbeddedFile& file : EmbeddedFiles())
    if (SameNameIgnoringCase(file.name, name)) return &file;
  return nullptr;
}
