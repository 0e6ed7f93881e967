#include "gfx/fastdib.h"
void TFastDIB::SetPen(int32_t, int32_t, COLORREF) {}
void TFastDIB::SetBrush(int32_t, int32_t, COLORREF) {}
void TFastDIB::FillRect(const TRect&) {}
void TFastDIB::MoveTo(int32_t, int32_t) {}
void TFastDIB::LineTo(int32_t, int32_t) {}
