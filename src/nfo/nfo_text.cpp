#include "nfo/nfo_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "nfo/code_page_437.h"
#include "platform/paths.h"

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
  if (c < smallest[length]) return false;        // overlong
  if (c >= 0xD800 && c <= 0xDFFF) return false;  // surrogate
  return c <= 0x10FFFF;
}

// Calls Cell(code, tab) for every character of one line: a byte each for code
// page 437, the code that shows it for UTF-8; tab tells a real tab from the
// symbol that shares its code.
template <class Cell>
void ForEachCharacter(std::string_view line, bool utf8, Cell&& cell) {
  for (size_t i = 0; i < line.size();) {
    const size_t length = utf8 ? SequenceLength(static_cast<uint8_t>(line[i])) : 1;
    // Callers hand in valid UTF-8; a stray byte still takes exactly one cell.
    if (length == 0 || (length > 1 && !WellFormedAt(line, i, length))) {
      cell(kNoGlyph, false);
      ++i;
      continue;
    }
    if (length == 1) cell(static_cast<uint8_t>(line[i]), line[i] == '\t');
    else cell(Cp437FromUnicode(DecodeAt(line, i, length)), false);
    i += length;
  }
}

// Appends one line with its tabs expanded, keeping at most kMaxLineColumns.
// Tabs are expanded here, after the line was split and before its characters
// become codes: the font draws codes 9, 10 and 13 as symbols, and a converted
// symbol must neither break the line nor move to a tab stop.
void AddExpandedLine(TNfoText& text, std::string_view line, bool utf8, std::string& scratch) {
  scratch.clear();
  ForEachCharacter(line, utf8, [&](uint8_t code, bool tab) {
    if (scratch.size() >= kMaxLineColumns) return;
    if (tab) {
      const size_t next = (scratch.size() / kTabWidth + 1) * kTabWidth;
      scratch.append(std::min(next, kMaxLineColumns) - scratch.size(), ' ');
    } else {
      scratch.push_back(static_cast<char>(code));
    }
  });
  text.AddLine(scratch);
}

// Whether the bytes are a UTF-8 file to convert: valid UTF-8 and not plain
// ASCII. The part of a character cut off by the end of the read does not count.
bool IsUtf8File(std::string_view bytes, bool cut) {
  if (IsPlainAscii(bytes)) return false;
  return IsValidUtf8(cut ? bytes.substr(0, bytes.size() - CutUtf8Tail(bytes)) : bytes);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
  if (!Cp437.empty()) bytes_.append(Cp437);
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
}

void TNfoText::Reserve(size_t Lines, size_t Bytes) {
  starts_.reserve(Lines + 1);
  bytes_.reserve(Bytes);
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
  if (Utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark) Utf8.remove_prefix(kByteOrderMark.size());
  std::string out;
  out.reserve(Utf8.size());
  ForEachCharacter(Utf8, true, [&](uint8_t code, bool) { out.push_back(static_cast<char>(code)); });
  return out;
}

TNfoText SplitNfoText(std::string_view Bytes, bool Cut) {
  const bool utf8 = IsUtf8File(Bytes, Cut);
  if (utf8) {
    if (Cut) Bytes.remove_suffix(CutUtf8Tail(Bytes));
    if (Bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) Bytes.remove_prefix(kByteOrderMark.size());
  }
  TNfoText text;
  text.SetTruncated(Cut);
  // Every line but the last ends at a CR or an LF: their count bounds the lines.
  const auto ends = std::count_if(Bytes.begin(), Bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
  text.Reserve(static_cast<size_t>(ends) + 1, Bytes.size());
  std::string scratch;
  size_t start = 0;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const char c = Bytes[i];
    if (c != '\n' && c != '\r') continue;
    AddExpandedLine(text, Bytes.substr(start, i - start), utf8, scratch);
    if (c == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts; a line end at the very end
  // opens no further line.
  if (start < Bytes.size()) AddExpandedLine(text, Bytes.substr(start), utf8, scratch);
  return text;
}

TNfoText LoadNfoFile(const std::string& Path) {
  std::ifstream in(platform::PathFromUtf8(Path), std::ios::binary);
  if (!in) return {};
  // Read in pieces, so a small file costs little; one byte more than is kept
  // tells whether the file goes on.
  constexpr size_t kPiece = size_t{1} << 16;
  std::string bytes;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(platform::PathFromUtf8(Path), ec);
  if (!ec) bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(size, kMaxNfoBytes) + 1));
  while (bytes.size() <= kMaxNfoBytes) {
    const size_t have = bytes.size();
    const size_t want = std::min(kPiece, kMaxNfoBytes + 1 - have);
    bytes.resize(have + want);
    in.read(bytes.data() + have, static_cast<std::streamsize>(want));
    const auto got = static_cast<size_t>(in.gcount());
    bytes.resize(have + got);
    if (got < want) break;
  }
  const bool cut = bytes.size() > kMaxNfoBytes;
  if (cut) bytes.resize(kMaxNfoBytes);
  return SplitNfoText(bytes, cut);
}

}  // namespace nfo
