// JPEG loading into surfaces. The decoder (libjpeg-turbo) is linked into the
// program, so "loading the library" only decides whether JPEG files can be read;
// the start-up check and its message stay so that a build or run without a
// working decoder stops with a clear word instead of showing empty scenes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/fastdib.h"

// True once LoadJpegLibrary succeeded and until UnloadJpegLibrary.
extern bool JpegLibraryLoaded;

// Makes the decoder available. FileName is accepted for the start-up sequence's
// sake and not used (nothing is loaded from disk). Fails, leaving everything as it
// was, when the decoder has been switched off (SetJpegDecoderMissing, or the
// environment variable VESK_NO_JPEG set to 1), so that the missing-decoder path
// can be exercised.
bool LoadJpegLibrary(const std::string& FileName = {});
void UnloadJpegLibrary();

// Test switch: while set, LoadJpegLibrary fails.
void SetJpegDecoderMissing(bool Missing);

// Caption and text of the error box shown when the decoder is missing (lines
// separated by CR LF).
extern const char* const JpegMissingCaption;
std::string JpegMissingMessage();

// Decodes the JPEG file into Surface: an 8-bit surface with the grey palette for
// a one-channel file, 24 bits (blue, green, red) otherwise; rows in display order
// into the bottom-up surface. Does nothing while JpegLibraryLoaded is false or
// when the file cannot be read. Damaged data leaves the surface usable: sized
// from the header with the picture as far as it decoded, or untouched when even
// the header is unreadable. Option is kept for the callers and has no effect.
void LoadJpgFile(TFastDIB& Surface, const std::string& FileName, uint8_t Option);

// The same from memory. Returns true when the whole picture decoded without an
// error (warnings about damaged data included); also works while the decoder
// is switched off, so tests and tools can decode directly.
bool LoadJpgMemory(TFastDIB& Surface, const uint8_t* Data, size_t Length);

// Guards against pictures that would exhaust memory or time. A header asking for
// more pixels than MaxPixels leaves the surface untouched; a progressive file
// with more than MaxScans scans stops decoding (picture as far as decoded).
struct TJpegLimits {
  int64_t MaxPixels = int64_t{1} << 26;  // 64 megapixels, about 200 MB at 24 bits
  int32_t MaxScans = 1000;
};
TJpegLimits& JpegLimits();
