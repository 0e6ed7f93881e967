/*
 * Builds JSON string literals from byte strings, and hex dumps of raw bytes. JsonString walks the
 * input one well-formed UTF-8 sequence at a time, escaping quotes, backslashes and control
 * characters, replaces each invalid byte with U+FFFD and can report whether any replacement
 * happened.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

namespace vesk::cli {
namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0: no overlong forms,
// no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(std::string_view s, size_t at, uint32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length;
  uint32_t min;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1Fu, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0Fu, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence running past the end is invalid, so its lead byte alone is replaced and scanning
  // resumes at the next byte.
  if (at + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Rejects overlong forms: C0 AF decodes to 0x2F, below the two-byte minimum 0x80, so the result
  // is 0.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool NeedsEscape(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string JsonString(std::string_view text, bool* replaced) {
  std::string out = "\"";
  bool anyReplaced = false;
  for (size_t at = 0; at < text.size();) {
    uint32_t code = 0;
    const size_t length = Utf8SequenceLength(text, at, code);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      anyReplaced = true;
      ++at;
      continue;
    }
    if (code == '"') {
      out += "\\\"";
    } else if (code == '\\') {
      out += "\\\\";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\r') {
      out += "\\r";
    } else if (NeedsEscape(code)) {
      char escape[8];
      // Every code reaching here is at most 0x2029, so four hex digits fit and the 8-byte buffer
      // holds the six characters plus NUL.
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
      out += escape;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  if (replaced) *replaced = anyReplaced;
  return out + "\"";
}

std::string HexBytes(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += digits[static_cast<uint8_t>(c) >> 4];
    out += digits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

}  // namespace vesk::cli
