// PIC mode of method 2: image rows of interleaved planes, context-modelled
// predictions with Golomb-Rice residuals.

#include "ace/decoder_modes.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::ace {

using namespace decoding;

// The k low bits come first, then a run of 1 bits ended by a 0. The result is low + ones × 2^k, so
// k = 2 with bits 11 then 110 gives 3 + 8 = 11.
uint32_t Decoder::ReadGolombRice(int k) {
  uint32_t value = bits_->Read(k);
  uint32_t ones = 0;
  while (bits_->ReadBit()) {
    if (++ones > kMaxGolombOnes || bits_->overrun()) ThrowCorrupt("Golomb-Rice code too long");
  }
  return value + (ones << k);
}

namespace {

// The class of a difference between neighbours, -4 to 4.
int Gradient(int y) {
  // The bounds mirror around zero, so Gradient(-y) equals -Gradient(y), which lets mirrored
  // contexts share one slot.
  if (y <= -21) return -4;
  if (y <= -7) return -3;
  if (y <= -3) return -2;
  if (y <= -1) return -1;
  if (y == 0) return 0;
  if (y <= 2) return 1;
  if (y <= 6) return 2;
  if (y <= 20) return 3;
  return 4;
}

int ErrorCost(int y) {
  const int s = SignedByte(y);
  // This is the bit length of the signed error folded to unsigned: 0 costs 0, -1 costs 1, and both
  // +1 and -2 cost 2.
  return s < 0 ? BitLength(uint32_t(-2 * s - 1)) : BitLength(uint32_t(2 * s));
}

// Planes after the first may be coded relative to the plane before at the
// same pixel: as a difference (t = 1) or against 11/16 of it (t = 2), both
// offset by 128 so that "no change" sits mid-range.
int Reference(int t, int v, int ref) {
  if (t == 0) return v;
  if (t == 1) return (v - ref + 128) & 0xFF;
  return (v - ((SignedByte(ref) * 11) >> 4) + 128) & 0xFF;
}

}  // namespace

void Decoder::DecodePicRow() {
  PicState& pic = *pic_;
  const int planes = int(pic.planes);
  const int width = int(pic.width);
  uint8_t* prev = pic.prev.data() + planes;
  uint8_t* cur = pic.cur.data() + planes;
  for (int q = 0; q < planes; ++q) {
    int t = 0;
    if (q > 0) {
      t = int(bits_->Read(kPicPredictorBits));
      if (t == 3) ThrowCorrupt("invalid PIC plane predictor");
    }
    auto& contexts = pic.contexts[q == 0 ? 0 : 1];
    // Neighbours outside the row start at 0, or at the mid value 128 when the plane is coded
    // relative to the one before.
    int a = t == 0 ? 0 : 128, b = a, c = a, x = a;
    int d = Reference(t, prev[q], prev[q - 1]);
    for (int col = q; col < width; col += planes) {
      // Each step shifts one pixel on. a is the pixel above, c the one above-left and d the one
      // above-right, all from the previous row through Reference; b is the value just decoded to
      // the left.
      c = a;
      a = d;
      b = x;
      d = Reference(t, prev[col + planes], prev[col + planes - 1]);
      // Three gradient classes as base-9 digits; mirrored contexts share one.
      const int ctx = std::abs(81 * Gradient(d - a) + 9 * Gradient(a - c) + Gradient(c - b));
      PicState::Context& cx = contexts[size_t(ctx)];
      ++cx.used;
      // k follows the average error per use: avg 4 after one use gives k = 3.
      const int k = BitLength(uint32_t(cx.avg / cx.used));
      const uint32_t m = ReadGolombRice(k) & 0xFF;
      const int eps = (m & 1) ? -int(m >> 1) - 1 : int(m >> 1);
      const int p[4] = {a, b, (a + b) >> 1, (a + b - c) & 0xFF};
      // The prediction uses the candidate chosen so far; the costs below only pick the candidate
      // for this context's next use.
      x = (p[cx.pnum] + eps) & 0xFF;
      bool halve = false;
      int best = 0;
      for (int i = 0; i < 4; ++i) {
        cx.err[i] += ErrorCost(x - p[i]);
        if (cx.err[i] < cx.err[best]) best = i;
        if (cx.err[i] >= kPicErrorHalving) halve = true;
      }
      cx.pnum = best;
      if (halve)
        for (int& e : cx.err) e >>= 1;
      cx.avg += std::abs(eps);
      // Halving both counts at 128 uses keeps their ratio, and so k, while giving later errors
      // more weight.
      if (cx.used == kPicContextRescale) {
        cx.used = kPicContextRescale / 2;
        cx.avg >>= 1;
      }
      // The relative codings are undone with the previous plane's byte at the same pixel, cur[col
      // - 1], and the 128 offset is removed.
      if (t == 0) cur[col] = uint8_t(x);
      else if (t == 1) cur[col] = uint8_t(x + cur[col - 1] - 128);
      else cur[col] = uint8_t(x + ((SignedByte(cur[col - 1]) * 11) >> 4) - 128);
    }
    if (bits_->overrun()) ThrowCorrupt("compressed data end before the file is complete");
  }
  pic.row.assign(cur, cur + width);
  pic.prev.swap(pic.cur);
  pic.rowPos = 0;
}

size_t Decoder::ProducePic(uint8_t* out, size_t want) {
  ReserveWindow(want);
  PicState& pic = *pic_;
  size_t n = 0;
  while (n < want) {
    // Before each row, one bit says whether another row follows (1) or a mode switch follows (0);
    // a switch ends this call early.
    if (pic.rowPos >= pic.row.size() || pic.row.empty()) {
      if (bits_->overrun()) ThrowCorrupt("compressed data end before the file is complete");
      if (!bits_->ReadBit()) {
        ReadModeSwitch();
        break;
      }
      DecodePicRow();
    }
    const size_t k = std::min(want - n, pic.row.size() - pic.rowPos);
    for (size_t i = 0; i < k; ++i) {
      const uint8_t b = pic.row[pic.rowPos + i];
      PutByte(b);
      out[n + i] = b;
    }
    pic.rowPos += k;
    n += k;
  }
  rawLeft_ -= n;
  rawDone_ += n;
  return n;
}

}  // namespace vesk::ace
