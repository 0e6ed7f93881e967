// The release's NFO as the viewer shows it: lines of code page 437 bytes, one
// byte per character cell of the console font.
//
// An NFO is code page 437 art by tradition, so its bytes are kept as they
// are. A file that an editor of today saved as UTF-8 (valid UTF-8 and not
// plain ASCII) is converted, so its box drawing and accents still find their
// glyphs. Lines end at CR LF, LF or CR; tabs stop every 8 columns.
//
// Whatever the file holds, the result is bounded: only the start of the file
// is read, and only the start of each line is kept, both far beyond what a
// page of the viewer shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nfo {

// How much of the file is read; the rest is not looked at.
inline constexpr size_t kMaxNfoBytes = 4u << 20;
// Columns kept of a line (after tab expansion); the viewer shows 77.
inline constexpr size_t kMaxLineColumns = 1024;
inline constexpr size_t kTabWidth = 8;

class TNfoText {
 public:
  TNfoText() = default;
  // Lines given as code page 437 bytes, kept as they are (tests, callers that
  // read the file themselves).
  explicit TNfoText(const std::vector<std::string>& Lines);

  int32_t Count() const { return static_cast<int32_t>(starts_.size()) - 1; }
  bool Empty() const { return Count() == 0; }
  // Line `Index` (0-based); empty outside 0..Count() - 1.
  std::string_view Line(int32_t Index) const;
  // Whether the file went on past what was read.
  bool Truncated() const { return truncated_; }

  void AddLine(std::string_view Cp437);
  // Room for that many lines and bytes, so a file of millions of short lines
  // is not copied over and over as it grows.
  void Reserve(size_t Lines, size_t Bytes);
  void SetTruncated(bool v) { truncated_ = v; }

 private:
  // All lines back to back; line i is bytes_[starts_[i], starts_[i + 1]).
  std::string bytes_;
  std::vector<uint32_t> starts_{0};
  bool truncated_ = false;
};

// True when every byte is below 0x80.
bool IsPlainAscii(std::string_view Bytes);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view Bytes);
// The number of bytes at the end of Bytes that start a UTF-8 sequence the
// text stops in the middle of (0 when it ends on a whole character).
size_t CutUtf8Tail(std::string_view Bytes);
// Valid UTF-8 converted to code page 437: each character becomes the code
// that shows it, or '?' (one cell per character). A byte order mark at the
// start is dropped.
std::string Cp437FromUtf8(std::string_view Utf8);

// The lines of a file's bytes. `Cut` says the bytes are the start of a longer
// file (a UTF-8 character may then be cut off at the end; it is dropped).
TNfoText SplitNfoText(std::string_view Bytes, bool Cut = false);

// Reads at most kMaxNfoBytes of the file and splits them. A file that cannot
// be read gives no lines.
TNfoText LoadNfoFile(const std::string& Path);

}  // namespace nfo
