// INI files with the semantics of the platform's profile functions:
//   - section and key names compare without regard to case (ASCII); the first section
//     or key of a name wins when a name repeats;
//   - names and values are trimmed of spaces and tabs; a value in matching single or
//     double quotes loses them; lines starting with ';' are comments;
//   - ReadInteger takes decimal or hex ("0x1F", "$1F") with an optional sign; anything
//     else (or a value outside 32 bits) gives the default; ReadBool is ReadInteger != 0;
//   - WriteBool writes 1 or 0; a written key replaces the value in place or is added at
//     the end of its section, a new section goes to the end of the file;
//   - every write goes to disk at once (lines keep their CR LF or LF style).
// Lines that are neither sections, keys nor comments are kept as they are.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

// Raised when a write cannot reach the file ("Unable to write to <file>").
class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads the file if it exists; a missing file reads as empty.
  explicit TIniFile(std::string file_name);

  const std::string& FileName() const { return file_name_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Section names in file order (each name once).
  std::vector<std::string> ReadSections() const;
  // Key names of a section in file order (each name once).
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);
  // Writes the file now (writes already do; kept for callers that flush explicitly).
  void UpdateFile();

  // The file's text as it would be written.
  std::string Text() const;

 private:
  struct Line {
    std::string raw;
    std::string key;  // trimmed key name when the line is "key=value", else empty
    bool is_key = false;
  };
  struct Section {
    std::string name;  // empty for the lines before the first section
    bool has_header = false;
    std::vector<Line> lines;
  };

  const Section* FindSection(const std::string& name) const;
  Section* FindSection(const std::string& name);
  static const Line* FindKey(const Section& s, const std::string& key);
  void Save();

  std::string file_name_;
  std::string eol_ = "\n";
  std::vector<Section> sections_;
};

// Parses an integer the way ReadInteger does; false when the text is not one.
bool ParseIniInteger(const std::string& text, int& out);

}  // namespace ui
