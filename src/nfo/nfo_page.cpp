#include "nfo/nfo_page.h"

#include <algorithm>

namespace nfo {

namespace {

// Top lines a text of Count lines can scroll through beyond the first; 0 when
// the text fits on one page (and the thumb formulas would divide by zero or
// by a negative count).
int64_t ScrollRange(int32_t Count) { return std::max<int64_t>(int64_t{Count} - kPageLines, 0); }

}  // namespace

TNfoPage PageAt(int32_t Top, int32_t Count) {
  int64_t first = std::max<int64_t>(Top, 0);
  int64_t last = first + kPageLines - 1;
  if (last > int64_t{Count} - 1) {
    last = int64_t{Count} - 1;
    // A short text would start before its first line; it starts at the top.
    first = std::max<int64_t>(last - (kPageLines - 1), 0);
  }
  return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

int32_t ThumbForTop(int32_t Top, int32_t Count) {
  const int64_t range = ScrollRange(Count);
  if (range == 0) return kThumbTop;
  return static_cast<int32_t>(int64_t{Top} * kThumbTravel / range + kThumbTop);
}

int32_t TopForThumb(int32_t ThumbY, int32_t Count) {
  const int64_t range = ScrollRange(Count);
  if (range == 0) return 0;
  return static_cast<int32_t>((int64_t{ThumbY} - kThumbTop) * range / kThumbTravel);
}

int32_t DraggedThumb(int32_t ThumbY, int32_t Delta) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{ThumbY} + Delta, kThumbTop, kThumbBottom));
}

int32_t HoverAt(int32_t X, int32_t Y, bool Held) {
  int32_t hover = kHoverNone;
  if (kCloseArea.Contains(X, Y)) hover = kHoverClose;
  if (kUpArrow.Contains(X, Y)) hover = kHoverUp;
  if (kDownArrow.Contains(X, Y)) hover = kHoverDown;
  return Held ? HoverPressed(hover) : hover;
}

int32_t HoverPressed(int32_t Hover) {
  if (Hover >= kFirstButton && Hover <= kLastButton) return Hover + kPressOffset;
  if (Hover == kHoverUp) return kPressedUp;
  if (Hover == kHoverDown) return kPressedDown;
  return Hover;
}

int32_t HoverReleased(int32_t Hover) {
  if (Hover >= kFirstButton + kPressOffset && Hover <= kLastButton + kPressOffset) return Hover - kPressOffset;
  if (Hover == kPressedUp) return kHoverUp;
  if (Hover == kPressedDown) return kHoverDown;
  return Hover;
}

}  // namespace nfo
