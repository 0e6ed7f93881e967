/*
 * Decodes JPEG data with libjpeg into TFastDIB surfaces and holds the switch that decides whether
 * files may be loaded. LoadJpgMemory sets up one Decode record whose error manager jumps back
 * instead of ending the process and whose progress hook caps the scan count. It then runs
 * ReadHeader and DecodeRows, each arming its own setjmp, and destroys the decompressor on every
 * path once it was created. LoadJpgFile reads the whole file and passes it on only while
 * JpegLibraryLoaded is set, which LoadJpegLibrary sets unless DecoderSwitchedOff reports the
 * decoder off.
 */
#include "gfx/jpeg/jpeg_loader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "platform/paths.h"

// Checked by LoadJpgFile only; LoadJpgMemory decodes regardless.
bool JpegLibraryLoaded = false;
const char* const JpegMissingCaption = "IJL15.DLL";

namespace {

bool decoder_missing = false;

bool DecoderSwitchedOff() {
  if (decoder_missing) return true;
  // Only the exact value "1" counts; "10" or "true" leave the decoder on.
  const char* env = std::getenv("VESK_NO_JPEG");
  return env != nullptr && env[0] == '1' && env[1] == '\0';
}

// libjpeg reports fatal errors through error_exit, whose default ends the
// process; ours jumps back to the decode step that armed the trap.
struct ErrorTrap {
  // Must stay the first member: cinfo->err points at it and JumpOnError casts that pointer back to
  // the whole ErrorTrap.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1); }

// Messages are not printed, but libjpeg still counts warnings in num_warnings, which LoadJpgMemory
// checks.
void Silence(j_common_ptr) {}

struct ScanGuard {
  // First member for the same reason as in ErrorTrap: cinfo->progress is cast back to ScanGuard.
  jpeg_progress_mgr manager;
  int32_t max_scans;
};

void CheckScanCount(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* guard = reinterpret_cast<ScanGuard*>(cinfo->progress);
  // With max_scans 1000, reaching scan 1001 takes the fatal-error jump, so DecodeRows returns
  // false with the rows decoded so far.
  if (d->input_scan_number > guard->max_scans) JumpOnError(cinfo);
}

// Everything a decode needs, kept in one plain record so the steps that may
// jump hold no objects with destructors.
struct Decode {
  // cinfo.err and cinfo.progress point into trap and guard of this same record, so it must not
  // move while decoding.
  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  ScanGuard guard;
};

// Reads the header; false when it is unreadable.
bool ReadHeader(Decode& d, const uint8_t* data, size_t length) {
  // A nonzero return means a jump arrived from libjpeg, for example on a truncated header.
  if (setjmp(d.trap.jump)) return false;
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(length));
  // TRUE demands an image, so a tables-only stream counts as unreadable.
  return jpeg_read_header(&d.cinfo, TRUE) == JPEG_HEADER_OK;
}

// Converts one CMYK line (as stored by the common editors: inverted) to B, G, R.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    // Without the Adobe marker samples are taken as plain ink amounts and flipped, so both cases
    // continue in the form where 255 means no ink.
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Each channel is scaled by k: y 255 with k 128 gives 128; k 0 gives black.
    bgr[0] = static_cast<uint8_t>(y * k / 255);
    bgr[1] = static_cast<uint8_t>(m * k / 255);
    bgr[2] = static_cast<uint8_t>(c * k / 255);
  }
}

// Decodes the rows into the sized surface, top line into the top display row.
// Rows not reached keep their zero bytes. False when decoding stopped early.
bool DecodeRows(Decode& d, TFastDIB& surface, uint8_t* cmyk_line) {
  // A jump during start or any scanline lands here; rows already written stay in the surface.
  if (setjmp(d.trap.jump)) return false;
  jpeg_start_decompress(&d.cinfo);
  const JDIMENSION height = d.cinfo.output_height;
  const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
  const bool inverted = d.cinfo.saw_Adobe_marker;
  while (d.cinfo.output_scanline < height) {
    const JDIMENSION y = d.cinfo.output_scanline;
    // The surface is bottom-up: for a height of 4, scanline 0 goes to Rows[3].
    uint8_t* row = surface.Rows[size_t(surface.AbsHeight) - 1 - y];
    // CMYK lines decode into the 4-byte scratch line and are converted into the row; grey and BGR
    // lines decode straight into the row, whose pixel size matches.
    JSAMPROW target = cmyk ? cmyk_line : row;
    if (jpeg_read_scanlines(&d.cinfo, &target, 1) != 1) return false;
    if (cmyk) CmykToBgr(cmyk_line, row, d.cinfo.output_width, inverted);
  }
  // Reached only when every row arrived; the caller's jpeg_destroy_decompress cleans up either
  // way.
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

TJpegLimits& JpegLimits() {
  // Created on first call; fields changed by callers apply to every later decode.
  static TJpegLimits limits;
  return limits;
}

bool LoadJpegLibrary(const std::string&) {
  // On failure the flag keeps its previous value.
  if (DecoderSwitchedOff()) return false;
  JpegLibraryLoaded = true;
  return true;
}

void UnloadJpegLibrary() { JpegLibraryLoaded = false; }

void SetJpegDecoderMissing(bool Missing) { decoder_missing = Missing; }

std::string JpegMissingMessage() {
  return "the intel jpeg library is missing..\r\n"
         "this program requires the file ijl15.dll in order to\r\n"
         "load it's JPEG resources. you can download it at\r\n"
         "https://libjpeg-turbo.org/\r\n"
         "https://packages.debian.org/stable/libjpeg62-turbo";
}

bool LoadJpgMemory(TFastDIB& Surface, const uint8_t* Data, size_t Length) {
  // Returns false without touching Surface.
  if (Data == nullptr || Length == 0) return false;
  // Value-initialisation zeroes every field, jump buffers included, before libjpeg sees them.
  Decode d{};
  d.cinfo.err = jpeg_std_error(&d.trap.manager);
  d.trap.manager.error_exit = JumpOnError;
  d.trap.manager.output_message = Silence;
  jpeg_create_decompress(&d.cinfo);
  // Set after jpeg_create_decompress, which clears all of cinfo except err.
  d.guard.manager.progress_monitor = CheckScanCount;
  d.guard.max_scans = JpegLimits().MaxScans;
  d.cinfo.progress = &d.guard.manager;

  bool complete = false;
  if (ReadHeader(d, Data, Length)) {
    const int64_t width = d.cinfo.image_width;
    const int64_t height = d.cinfo.image_height;
    // The product is 64-bit, so 65535 by 65535 cannot overflow; with the default limit 8192 by
    // 8192 passes and 8193 by 8192 is refused, leaving Surface untouched.
    if (width > 0 && height > 0 && width * height <= JpegLimits().MaxPixels) {
      const bool grey = d.cinfo.num_components == 1;
      if (grey) {
        d.cinfo.out_color_space = JCS_GRAYSCALE;
      } else if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) {
        // libjpeg converts YCCK to CMYK itself; CmykToBgr finishes the step to BGR.
        d.cinfo.out_color_space = JCS_CMYK;
      } else {
        d.cinfo.out_color_space = JCS_EXT_BGR;
      }
      // Sized before decoding, so a picture that stops early keeps its full size.
      Surface.SetSize(int32_t(width), int32_t(height), grey ? 8 : 24);
      if (grey) Surface.FillColors(0, 255, {{0, 0, 0}, {255, 255, 255}});
      // Width times 4 bytes for CMYK, empty otherwise, when DecodeRows never uses it.
      std::vector<uint8_t> cmyk_line(d.cinfo.out_color_space == JCS_CMYK ? size_t(width) * 4 : 0);
      // A warning from data libjpeg recovered from also gives false, though the picture stays.
      complete = DecodeRows(d, Surface, cmyk_line.data()) && d.trap.manager.num_warnings == 0;
    }
  }
  jpeg_destroy_decompress(&d.cinfo);
  return complete;
}

void LoadJpgFile(TFastDIB& Surface, const std::string& FileName, uint8_t) {
  if (!JpegLibraryLoaded) return;
  std::ifstream in(platform::PathFromUtf8(FileName), std::ios::binary);
  if (!in) return;
  // An empty or unreadable-through file gives length 0, which LoadJpgMemory rejects.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadJpgMemory(Surface, data.data(), data.size());
}
