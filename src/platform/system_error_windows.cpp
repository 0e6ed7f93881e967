/*
 * Turns a Windows error code into the system's message as UTF-8 and trims trailing newlines and
 * periods; when the system has no text, "system error " and the number are returned.
 */
#include <windows.h>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace platform {

std::string SystemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", text ? n : 0);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "system error " + std::to_string(code) : Utf8FromPath(message);
}

}  // namespace platform
