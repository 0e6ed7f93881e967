// Text crosses into Win32 as UTF-16 and comes back as UTF-8. Inside the program names and
// captions are UTF-8, but they come from outside (archive names, INI files, the NFO), so
// either direction must survive text that is not well formed: every byte or unit that
// does not belong to a valid sequence becomes U+FFFD, and nothing is dropped silently.
#pragma once

#include <string>
#include <string_view>

namespace ui::win32 {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace ui::win32
