// Windows keeps its faces as files in one folder; the families the program asks for
// map to their usual file names there. A family without such a file (or a system
// that keeps its faces elsewhere, as Wine does) is asked of the font mapper, whose
// bytes for the face are the file itself. Faces come as bytes so that no narrow
// path ever reaches FreeType.
#include "gfx/font_file.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

std::filesystem::path FontsFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(buffer) / L"Fonts";
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::vector<std::string> FileNames(const std::string& family) {
  static const std::pair<const char*, const char*> kKnown[] = {{"arial", "arial.ttf"},
                                                               {"tahoma", "tahoma.ttf"},
                                                               {"verdana", "verdana.ttf"},
                                                               {"courier new", "cour.ttf"},
                                                               {"times new roman", "times.ttf"},
                                                               {"segoe ui", "segoeui.ttf"},
                                                               {"ms sans serif", "micross.ttf"},
                                                               {"microsoft sans serif", "micross.ttf"},
                                                               {"lucida console", "lucon.ttf"},
                                                               {"sans-serif", "tahoma.ttf"},
                                                               {"", "tahoma.ttf"}};
  std::vector<std::string> names;
  const std::string key = Lower(family);
  for (const auto& [name, file] : kKnown)
    if (key == name) names.push_back(file);
  return names;
}

std::vector<unsigned char> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> FaceFromMapper(const std::string& family) {
  std::wstring name(LF_FACESIZE, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, family.data(), int(family.size()), name.data(), LF_FACESIZE - 1);
  name.resize(std::max(n, 0));
  if (name.empty()) name = L"Tahoma";
  std::vector<unsigned char> data;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, name.c_str());
  if (dc && font) {
    HGDIOBJ old = SelectObject(dc, font);
    const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      data.resize(size);
      if (GetFontData(dc, 0, 0, data.data(), size) != size) data.clear();
    }
    SelectObject(dc, old);
  }
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  return data;
}

}  // namespace

TFontFile FindFontFile(const std::string& family) {
  TFontFile result;
  const std::filesystem::path folder = FontsFolder();
  for (const std::string& name : FileNames(family)) {
    if (folder.empty()) break;
    result.data = ReadWhole(folder / name);
    if (!result.data.empty()) return result;
  }
  result.data = FaceFromMapper(family);
  return result;
}
