#include "cp437_extra.h"

namespace cp437extra {

namespace {

struct Drawn {
  int code;
  uint8_t rows[16];
};

constexpr Drawn kDrawn[] = {
    {0, {0}},
};

}  // namespace

const uint8_t* Glyph(int code) {
  for (const Drawn& d : kDrawn)
    if (d.code == code && code != 0) return d.rows;
  return nullptr;
}

}  // namespace cp437extra
