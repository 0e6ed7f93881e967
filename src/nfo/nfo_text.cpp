#include "nfo/nfo_text.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "nfo/code_page_437.h"

namespace nfo {

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character of the well-formed sequence at `at` (its length is `length`).
char32_t DecodeAt(std::string_view s, size_t at, size_t length) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[at + k]); };
  if (length == 1) return byte(0);
  char32_t c = byte(0) & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
  return c;
}

// Whether the `length` bytes at `at` form one well-formed character.
bool WellFormedAt(std::string_view s, size_t at, size_t length) {
  if (at + length > s.size()) return false;
  for (size_t k = 1; k < length; ++k)
    if (!IsContinuation(static_cast<uint8_t>(s[at + k]))) return false;
  const char32_t c = DecodeAt(s, at, length);
  const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length]) return false;              // overlong
  if (c >= 0xD800 && c <= 0xDFFF) return false;        // surrogate
  return c <= 0x10FFFF;
}

// Appends one line with its tabs expanded, keeping at most kMaxLineColumns.
void AddExpandedLine(TNfoText& text, std::string_view line, std::string& scratch) {
  scratch.clear();
  for (const char c : line) {
    if (scratch.size() >= kMaxLineColumns) break;
    if (c == '\t') {
      const size_t next = (scratch.size() / kTabWidth + 1) * kTabWidth;
      scratch.append(std::min(next, kMaxLineColumns) - scratch.size(), ' ');
    } else {
      scratch.push_back(c);
    }
  }
  text.AddLine(scratch);
}

}  // namespace

TNfoText::TNfoText(const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines) AddLine(line);
}

std::string_view TNfoText::Line(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  const size_t i = static_cast<size_t>(Index);
  return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - starts_[i]);
}

void TNfoText::AddLine(std::string_view Cp437) {
  if (bytes_.size() + Cp437.size() > std::numeric_limits<uint32_t>::max())
    throw std::length_error("NFO text too large");
  bytes_.append(Cp437);
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
}

bool IsPlainAscii(std::string_view Bytes) {
  for (const char c : Bytes)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view Bytes) {
  for (size_t i = 0; i < Bytes.size();) {
    const size_t length = SequenceLength(static_cast<uint8_t>(Bytes[i]));
    if (length == 0 || !WellFormedAt(Bytes, i, length)) return false;
    i += length;
  }
  return true;
}

size_t CutUtf8Tail(std::string_view Bytes) {
  // A cut sequence is a lead byte and fewer continuation bytes than it asks for.
  for (size_t back = 1; back <= 3 && back <= Bytes.size(); ++back) {
    const auto b = static_cast<uint8_t>(Bytes[Bytes.size() - back]);
    if (IsContinuation(b)) continue;
    const size_t length = SequenceLength(b);
    return length > back ? back : 0;
  }
  return 0;
}

std::string Cp437FromUtf8(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  size_t i = 0;
  if (Utf8.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < Utf8.size()) {
    size_t length = SequenceLength(static_cast<uint8_t>(Utf8[i]));
    // Callers hand in valid UTF-8; a stray byte still takes exactly one cell.
    if (length == 0 || !WellFormedAt(Utf8, i, length)) {
      out.push_back(static_cast<char>(kNoGlyph));
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(Cp437FromUnicode(DecodeAt(Utf8, i, length))));
    i += length;
  }
  return out;
}

TNfoText SplitNfoText(std::string_view Bytes, bool Cut) {
  std::string converted;
  if (!IsPlainAscii(Bytes)) {
    const std::string_view whole = Cut ? Bytes.substr(0, Bytes.size() - CutUtf8Tail(Bytes)) : Bytes;
    if (IsValidUtf8(whole)) {
      converted = Cp437FromUtf8(whole);
      Bytes = converted;
    }
  }
  TNfoText text;
  text.SetTruncated(Cut);
  std::string scratch;
  size_t start = 0;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const char c = Bytes[i];
    if (c != '\n' && c != '\r') continue;
    AddExpandedLine(text, Bytes.substr(start, i - start), scratch);
    if (c == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts; a line end at the very end
  // opens no further line.
  if (start < Bytes.size()) AddExpandedLine(text, Bytes.substr(start), scratch);
  return text;
}

TNfoText LoadNfoFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return {};
  // One byte more than is kept tells whether the file goes on.
  std::string bytes(kMaxNfoBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<size_t>(in.gcount());
  const bool cut = got > kMaxNfoBytes;
  bytes.resize(cut ? kMaxNfoBytes : got);
  return SplitNfoText(bytes, cut);
}

}  // namespace nfo
