#include "gfx/fastdib.h"
bool TFastDIB::LoadFromFile(const std::string&) { return false; }
bool TFastDIB::LoadFromMemory(const uint8_t*, size_t) { return false; }
