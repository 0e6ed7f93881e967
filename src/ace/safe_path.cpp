/*
 * Checks and converts stored entry names before anything is written. SanitizeEntryName splits a
 * name into components and refuses any name that could lead out of the destination, and
 * ResolveUnder joins those components under the destination, checking each parent on disk and
 * creating it when asked. The name helpers turn stored bytes into the displayed name: bytes that
 * already form UTF-8 are kept, and anything else is mapped through code page 850. Refusals come
 * back as a reason in `why`, so a caller reports the name instead of altering it.
 */
#include "ace/safe_path.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "ace/unix_mode.h"
#include "platform/file_system.h"
#include "platform/path_details.h"

namespace vesk::ace {
namespace {

// Builds a message by appending (GCC 12 at -O3 misreports `literal + string`).
std::string Message(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) text.append(p);
  return text;
}

// Only the text before the first dot counts, with trailing spaces dropped and letters upcased, so
// "nul .txt" gives NUL and "com3.log" gives COM3, and both are refused; COM and LPT match only
// with a digit 1 to 9.
bool IsDeviceName(std::string_view part) {
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

// Code page 850, bytes 0x80..0xFF.
constexpr char16_t kCodePage850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A lead byte's high bits give the count of continuation bytes, with 9 marking a byte that
    // cannot start a sequence; leads 0xC0 and 0xC1 are refused because they only begin overlong
    // two-byte forms, and a sequence cut off by the end of the name fails the length test.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (extra == 9 || (extra == 1 && c < 0xC2) || i + extra >= s.size() + (extra ? 0 : 1)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Three bytes at most are written: every value passed in is an ASCII byte or a code page 850
// entry, all below 0x10000.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string OemNameToUtf8(std::string_view stored) {
  if (IsValidUtf8(stored)) return std::string(stored);
  std::string out;
  out.reserve(stored.size() * 2);
  // Once any byte breaks UTF-8, the whole name is read as code page 850, and a byte of 0x80 or
  // above indexes the table at c - 0x80.
  for (unsigned char c : stored) AppendUtf8(out, c < 0x80 ? char32_t(c) : char32_t(kCodePage850[c - 0x80]));
  return out;
}

std::string EntryNameFromStored(std::string_view stored, uint8_t host) {
  const bool unixHost = host == kHostUnix || host == kHostLinux;
  // A Unix host's bytes are kept only where this system also has Unix modes; elsewhere they are
  // decoded like any other host's.
  if (unixHost && platform::kHasUnixModes) return std::string(stored);
  return OemNameToUtf8(stored);
}

std::string NameWithSlashes(std::string_view stored) {
  std::string name(stored);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

bool SanitizeEntryName(std::string_view stored, std::vector<std::string>& parts, std::string& why) {
  parts.clear();
  if (stored.empty()) {
    why = "empty name";
    return false;
  }
  for (unsigned char c : stored) {
    if (c < 0x20 || c == 0x7F) {
      why = "control character in name";
      return false;
    }
  }
  if (stored.front() == '\\' || stored.front() == '/') {
    why = "absolute path";
    return false;
  }
  size_t start = 0;
  // The <= bound lets the text after the last separator be read as a part, and start then passes
  // the size and ends the loop; empty and "." parts are skipped, so a//./b gives a and b.
  while (start <= stored.size()) {
    size_t end = stored.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = stored.size();
    const std::string_view part = stored.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part.find(':') != std::string_view::npos) {
      why = "drive letter or stream name";
      return false;
    }
    if (part == "..") {
      why = "parent folder reference";
      return false;
    }
    if (IsDeviceName(part)) {
      why = "device name";
      return false;
    }
    parts.emplace_back(part);
  }
  if (parts.empty()) {
    why = "name has no file part";
    return false;
  }
  return true;
}

ResolveResult ResolveUnder(const std::string& destination, const std::vector<std::string>& parts, bool createParents,
                           std::string& path, std::string& why, std::vector<std::string>* made) {
  path = destination;
  if (path.empty()) path = ".";
  // Only the components before the last are checked or made; the last is joined and left to the
  // caller. A '/' is added only when the path lacks one, so destination / gives /a.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (path.back() != '/') path += '/';
    path += parts[i];
    if (i + 1 == parts.size()) break;
    const platform::FileKind kind = platform::KindOf(path);
    if (kind != platform::FileKind::Missing) {
      if (kind == platform::FileKind::Link) {
        why = "path goes through a symbolic link";
        return ResolveResult::Refused;
      }
      if (kind != platform::FileKind::Directory) {
        why = Message({"a file blocks the folder ", path});
        return ResolveResult::BlockedByFile;
      }
      continue;
    }
    // Without createParents, a missing parent is passed over and the later components are joined
    // beneath it unchecked.
    if (!createParents) continue;
    std::string error;
    const platform::MakeFolderResult madeHere = platform::MakeFolder(path, error);
    if (madeHere == platform::MakeFolderResult::Failed) {
      why = Message({path, ": ", error});
      return ResolveResult::CannotCreate;
    }
    if (madeHere == platform::MakeFolderResult::Made && made) made->push_back(path);
    // Any result other than Failed is checked again on disk, and only a folder made by this call
    // goes into made.
    if (platform::KindOf(path) != platform::FileKind::Directory) {
      why = Message({"folder ", path, " could not be made"});
      return ResolveResult::CannotCreate;
    }
  }
  return ResolveResult::Ok;
}

}  // namespace vesk::ace
