#include "gfx/bitmap64.h"
TBitmap64::TBitmap64(int32_t, int32_t, uint16_t) {}
TBitmap64::~TBitmap64() {}
void TBitmap64::SetBpp(uint16_t) {}
uint8_t* TBitmap64::Scanline(int32_t) const { return nullptr; }
void TBitmap64::SetSize(int32_t, int32_t) {}
void TBitmap64::SetPixel(int32_t, int32_t, uint32_t) {}
uint32_t TBitmap64::GetPixel(int32_t, int32_t) const { return 0; }
bool TBitmap64::LoadFromFile(const std::string&) { return false; }
bool TBitmap64::LoadFromMemory(const uint8_t*, size_t) { return false; }
void TBitmap64::SwapRB() {}
void TBitmap64::SetMasks() {}
