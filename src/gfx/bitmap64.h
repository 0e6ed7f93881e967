// TBitmap64: a plain pixel buffer with packed rows (no padding), used for the
// bitmap fonts. Row y = 0 is the top of the picture; rows are stored bottom-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TFastDIB;

class TBitmap64 {
 public:
  TBitmap64(int32_t NewWidth, int32_t NewHeight, uint16_t NewBpp);
  ~TBitmap64();
  TBitmap64(const TBitmap64&) = delete;
  TBitmap64& operator=(const TBitmap64&) = delete;

  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BytesPerPixel = 0;
  uint16_t Bpp = 0;  // 8, 15, 16 or 32
  uint8_t* Bits = nullptr;
  uint8_t RShift = 0, GShift = 0, BShift = 0;
  uint32_t RMask = 0, GMask = 0, BMask = 0;
  int32_t RowSize = 0;
  uint32_t TransparentColor = 0;
  bool Transparent = false;
  bool ExternalBits = false;
  uint8_t* Palette = nullptr;

  uint16_t GetBpp() const { return Bpp; }
  void SetBpp(uint16_t NewBpp);
  uint8_t* Scanline(int32_t Row) const;
  void SetSize(int32_t NewWidth, int32_t NewHeight);
  void SetPixel(int32_t X, int32_t Y, uint32_t Value);
  uint32_t GetPixel(int32_t X, int32_t Y) const;
  // Loads a bitmap file converting to the buffer's depth; a missing file changes
  // nothing. Returns false when the file is missing or unusable.
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromMemory(const uint8_t* Data, size_t Length);
  void SwapRB();

 private:
  void SetMasks();
  bool TakePixels(const TFastDIB& Picture);
};
