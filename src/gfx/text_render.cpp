#include "gfx/fastdib.h"
class TFontFace {};
void TFastDIB::SetFont(const std::string&, int32_t) {}
void TFastDIB::TextOut(int32_t, int32_t, const std::string&) {}
void TFastDIB::TextExtent(const std::string&, int32_t& W, int32_t& H) { W = H = 0; }
