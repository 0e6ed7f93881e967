#pragma once

// The files of the demo release: a small made-up application ("Starfield
// Painter") with text documents, a program image, an asset pack, pictures and
// an empty folder; its registration patch (what crack.ace carries); and the
// release's NFO in code page 437. Everything comes from a fixed seed, so two
// runs write the same bytes and a test can compare an install with the source.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk::demo {

// Release name (install.ini AppName and line 17 of the NFO), the folder the
// application lives in, and the main archive's base name.
inline constexpr const char* kReleaseName = "Starfield Painter v2.4 - Vesk Demo Release";
inline constexpr const char* kAppFolder = "StarfieldPainter";
inline constexpr const char* kArchiveName = "sfp24";
inline constexpr const char* kIntroText = "Paint your own night sky.";

struct DemoOptions {
  // Size of the asset pack in KiB: nearly incompressible, so it sets how big
  // the archive gets (the default gives three volumes of 768 KiB).
  uint32_t assetKiB = 1536;
};

// Writes into `out`:
//   app/StarfieldPainter/...    the release's files, packed into the main archive
//   crack/StarfieldPainter/...  the patch, packed into crack.ace (replaces the
//                               program image and adds a note)
//   vesk.nfo                    the NFO, code page 437, release name on line 17
// Throws std::runtime_error when a file cannot be written.
void WriteDemoFiles(const std::filesystem::path& out, const DemoOptions& options = {});

// The NFO's bytes (code page 437, CR LF line ends).
std::string MakeNfo();

// Converts the UTF-8 art of the NFO to code page 437. Only the characters the
// art uses are known; any other non-ASCII character throws std::invalid_argument.
std::string ToCodePage437(const std::string& utf8);

}  // namespace vesk::demo
