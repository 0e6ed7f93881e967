// Where the system keeps the face of a font family: fontconfig on Linux, the
// Windows fonts folder on Windows (font_file_fontconfig.cpp, font_file_windows.cpp).
#pragma once

#include <string>
#include <vector>

// A face as a file name or as the file's bytes; both empty when none was found.
struct TFontFile {
  std::string path;  // UTF-8
  std::vector<unsigned char> data;
  int index = 0;  // face within a collection file
};

// A family the system does not know falls back to a plain sans face.
TFontFile FindFontFile(const std::string& family);
