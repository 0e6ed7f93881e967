// A list of text lines. LoadFromFile splits on CR, LF or CR LF (each pair once); a final
// line without a line break counts, a trailing break adds no empty line. Bytes are kept
// as they are (no encoding is assumed; zero bytes stay in their line).
#pragma once

#include <string>
#include <vector>

namespace ui {

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(lines_.size()); }
  // Line `i`; an index outside the list gives an empty line.
  const std::string& Strings(int i) const;
  void SetStrings(int i, std::string s);  // ignored outside the list
  const std::vector<std::string>& Lines() const { return lines_; }
  int Add(std::string s);  // returns the new line's index
  void Insert(int i, std::string s);
  void Delete(int i);
  void Clear() { lines_.clear(); }
  int IndexOf(const std::string& s) const;  // exact match, -1 if absent

  // Replaces the lines by those of the text.
  void SetText(const std::string& text);
  // The lines joined, each followed by `eol`.
  std::string Text(const std::string& eol = "\n") const;

  // False (and the list left empty) when the file cannot be read.
  bool LoadFromFile(const std::string& file_name);
  // False when the file cannot be written completely.
  bool SaveToFile(const std::string& file_name, const std::string& eol = "\n") const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace ui
