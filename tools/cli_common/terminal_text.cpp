/*
 * Escapes text bound for a terminal. Printable ASCII and well-formed UTF-8 pass unchanged; each
 * other byte becomes a named or \xHH escape. Printable walks the text one byte or one sequence at
 * a time, and Utf8Length decides whether a multi-byte sequence is valid.
 */
#include "terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace vesk::cli {
namespace {

void AppendHex(std::string& out, unsigned char c) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out += buf;
}

// Length of the valid UTF-8 sequence at `i`, 0 if there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t n = 0;
  uint32_t min = 0, cp = 0;
  // Lead bytes C0 and C1, continuation bytes and anything above F4 are rejected at once; min then
  // catches overlong three- and four-byte forms.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and surrogates fail here; for example E0 80 80 decodes to
  // 0, which is below min 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls, escaped like C0
  return n;
}

}  // namespace

std::string Printable(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t n = Utf8Length(text, i)) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    // With keepLineBreaks, tab and line feed pass raw, but carriage return is still escaped.
    if (keepLineBreaks && (c == '\n' || c == '\t')) out += static_cast<char>(c);
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == 0x1B) out += "\\e";
    else AppendHex(out, c);
    ++i;
  }
  return out;
}

std::string DisplayName(std::string_view stored) {
  std::string name(stored);
  for (char& c : name) {
    // Backslash separators become '/' before escaping, so a stored a\b.txt shows as a/b.txt.
    if (c == '\\') c = '/';
  }
  return Printable(name);
}

}  // namespace vesk::cli
