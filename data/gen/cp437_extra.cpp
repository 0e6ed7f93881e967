#include "cp437_extra.h"

namespace cp437extra {

namespace {

struct Drawn {
  int code;
  uint8_t rows[16];
};

// The console font's faces are square; these two are round, as the faces of
// the classic text-mode screens were.
constexpr Drawn kDrawn[] = {
    // 1: white smiling face (outline)
    {1, {0x00, 0x00, 0x3C, 0x42, 0x81, 0xA5, 0x81, 0x81, 0xA5, 0x99, 0x42, 0x3C, 0x00, 0x00, 0x00, 0x00}},
    // 2: black smiling face (filled)
    {2, {0x00, 0x00, 0x3C, 0x7E, 0xFF, 0xDB, 0xFF, 0xFF, 0xDB, 0xE7, 0x7E, 0x3C, 0x00, 0x00, 0x00, 0x00}},
};

}  // namespace

const uint8_t* Glyph(int code) {
  for (const Drawn& d : kDrawn)
    if (d.code == code) return d.rows;
  return nullptr;
}

}  // namespace cp437extra
