/*
 * Keeps an INI file in memory as a list of sections made of raw lines, read once by the
 * constructor and written back whole after each change. The first section has no header and holds
 * the lines before the first header; every later section begins with its header line. Lines keep
 * their original text, so comments, blank lines and layout survive a rewrite, and a line counts as
 * a key only when a non-empty name stands before its first '='. Lookups trim names and compare
 * them ignoring case, and the first matching section and key win. Every writing method saves at
 * once and throws IniFileError when the file cannot be written.
 */
#include "ui/inifile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ui {

namespace {

// Only spaces and tabs are removed; CR and LF never reach here, because SplitLines has already
// removed them.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Sections and keys are names like a file's: the same regardless of case.
bool SameName(const std::string& a, const std::string& b) { return platform::SameNameIgnoringCase(a, b); }

// A line break inside a name or value would start a new line in the file and could
// forge sections or keys; it is written as a space instead.
std::string OneLine(std::string s) {
  // Example: "a\nb" is written as "a b".
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Example: "a\r\n\r\nb" gives the lines "a", "" and "b", with eol set to "\r\n"; eol takes the
// first break seen and is left unchanged when the text has none.
std::vector<std::string> SplitLines(const std::string& text, std::string& eol) {
  std::vector<std::string> lines;
  std::string current;
  bool eol_seen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      std::string brk(1, c);
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        brk = "\r\n";
        ++i;
      }
      if (!eol_seen) {
        eol = brk;
        eol_seen = true;
      }
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // A final line without a break is kept, but no empty line is added after a trailing break, so a
  // file's closing newline does not grow into a blank line on each save.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

bool IsSectionHeader(const std::string& trimmed) { return !trimmed.empty() && trimmed[0] == '['; }

// Example: "[ Main ]" has its last ']' at index 7 and gives "Main"; with no ']' at all, everything
// after '[' is taken.
std::string SectionName(const std::string& trimmed) {
  const size_t close = trimmed.rfind(']');
  const std::string inner = close == std::string::npos || close == 0 ? trimmed.substr(1) : trimmed.substr(1, close - 1);
  return Trim(inner);
}

// Only the first '=' separates, so "a=b=c" has the value "b=c".
std::string RawValue(const std::string& raw) {
  const size_t eq = raw.find('=');
  return eq == std::string::npos ? std::string() : raw.substr(eq + 1);
}

}  // namespace

// Accepts an optional sign and then decimal, '$' hex or '0x' hex digits; example: "-0x10" yields
// -16, and " 42 " yields 42.
bool ParseIniInteger(const std::string& text, int& out) {
  const std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Text with no digits, such as "", "-" or "$", is rejected.
  if (i >= t.size()) return false;
  long long value = 0;
  for (; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    int digit;
    if (std::isdigit(c)) digit = c - '0';
    else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
    else return false;
    value = value * base + digit;
    // Capping just above the 32-bit range keeps the long long from overflowing on long input such
    // as forty digits.
    if (value > 0x100000000LL) return false;
  }
  if (negative) value = -value;
  // Hex may spell a negative number as its 32-bit pattern ("$FFFFFFFF" is -1).
  if (base == 16 && !negative && value > INT_MAX && value <= 0xFFFFFFFFLL) value -= 0x100000000LL;
  // Example: "-$80000000" yields INT_MIN, while "3000000000" in decimal is rejected.
  if (value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

// The headerless first section always exists, even when the file is missing, which leaves it
// empty; the file is read in binary so that CR bytes reach SplitLines unchanged.
TIniFile::TIniFile(std::string file_name) : file_name_(std::move(file_name)) {
  sections_.push_back(Section{});
  std::ifstream in(platform::PathFromUtf8(file_name_), std::ios::binary);
  if (!in) return;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  for (auto& raw : SplitLines(buffer.str(), eol_)) {
    const std::string trimmed = Trim(raw);
    if (IsSectionHeader(trimmed)) {
      Section s;
      s.name = SectionName(trimmed);
      s.has_header = true;
      s.lines.push_back(Line{raw, {}, false});
      sections_.push_back(std::move(s));
      continue;
    }
    Line line{raw, {}, false};
    const size_t eq = raw.find('=');
    // Lines that start with ';' are comments and never keys, even when they contain '='.
    if (!trimmed.empty() && trimmed[0] != ';' && eq != std::string::npos) {
      line.key = Trim(raw.substr(0, eq));
      line.is_key = !line.key.empty();
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

const TIniFile::Section* TIniFile::FindSection(const std::string& name) const {
  const std::string n = Trim(name);
  for (const auto& s : sections_)
    if (s.has_header && SameName(s.name, n)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const std::string& name) {
  // Shares the search with the const overload, so both find the same section.
  return const_cast<Section*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

const TIniFile::Line* TIniFile::FindKey(const Section& s, const std::string& key) {
  const std::string k = Trim(key);
  for (const auto& line : s.lines)
    if (line.is_key && SameName(line.key, k)) return &line;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const Section* s = FindSection(section);
  const Line* line = s ? FindKey(*s, key) : nullptr;
  if (!line) return def;
  std::string v = Trim(RawValue(line->raw));
  // One pair of matching quotes is removed: "'x'" gives x, while "'x\"" is left as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  int v;
  // An absent key reads as "", which fails to parse, so a missing value and an unparsable one both
  // return def.
  return ParseIniInteger(ReadString(section, key, std::string()), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any non-zero integer is true; text such as "true" is not an integer and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string sname = OneLine(Trim(section));
  const std::string kname = OneLine(Trim(key));
  // An empty section or key name writes nothing and leaves the file untouched.
  if (sname.empty() || kname.empty()) return;
  const std::string text = kname + "=" + OneLine(value);
  Section* s = FindSection(sname);
  if (!s) {
    Section fresh;
    fresh.name = sname;
    fresh.has_header = true;
    // A new section is appended at the end of the file, after every blank line there.
    fresh.lines.push_back(Line{"[" + sname + "]", {}, false});
    sections_.push_back(std::move(fresh));
    s = &sections_.back();
  }
  for (auto& line : s->lines)
    if (line.is_key && SameName(line.key, kname)) {
      // The whole line is replaced, so any spacing around '=' goes; only the first matching key
      // changes, and duplicates keep their old values.
      line.raw = text;
      Save();
      return;
    }
  // After the section's last non-blank line, so blank separators stay before the next one.
  size_t at = s->lines.size();
  while (at > 1 && Trim(s->lines[at - 1].raw).empty()) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), Line{text, kname, true});
  Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Repeated sections are listed once, under the spelling of their first occurrence.
std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) {
    if (!s.has_header) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, s.name);
    if (!seen) names.push_back(s.name);
  }
  return names;
}

// Only the first section of that name is listed, as it is for reading.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  const Section* s = FindSection(section);
  if (!s) return keys;
  for (const auto& line : s->lines) {
    if (!line.is_key) continue;
    bool seen = false;
    for (const auto& k : keys) seen = seen || SameName(k, line.key);
    if (!seen) keys.push_back(line.key);
  }
  return keys;
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const Section* s = FindSection(section);
  return s && FindKey(*s, key);
}

void TIniFile::EraseSection(const std::string& section) {
  const std::string n = Trim(section);
  const size_t before = sections_.size();
  // Walking back from the end keeps the lower indexes valid while erasing, and stops before the
  // headerless section at index 0; every section of that name is removed.
  for (size_t i = sections_.size(); i-- > 1;)
    if (sections_[i].has_header && SameName(sections_[i].name, n))
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
  // The file is saved only when something was actually removed.
  if (sections_.size() != before) Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Section* s = FindSection(section);
  if (!s) return;
  const std::string k = Trim(key);
  // Only the first matching key is removed; a duplicate key of the same name becomes visible in
  // its place.
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
    if (it->is_key && SameName(it->key, k)) {
      s->lines.erase(it);
      Save();
      return;
    }
}

void TIniFile::UpdateFile() { Save(); }

// Every line, the last one included, ends with the line break that was read from the file.
std::string TIniFile::Text() const {
  std::string out;
  for (const auto& s : sections_)
    for (const auto& line : s.lines) {
      out += line.raw;
      out += eol_;
    }
  return out;
}

// The new text goes to a temporary file beside the old one, which it replaces only once
// written completely: a full disk or a crash never leaves a half-written file.
void TIniFile::Save() {
  // A failed write throws after the in-memory change, so the object keeps the new state even when
  // the file does not.
  if (!platform::ReplaceFileContents(file_name_, Text())) throw IniFileError("Unable to write to " + file_name_);
}

}  // namespace ui
