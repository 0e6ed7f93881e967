// Where the NFO viewer puts things and how its page and scroll thumb relate.
// The thumb travels over 329 pixels (y 65 .. 394) that map linearly onto the
// top-line range 0 .. count - 28; a text that fits on one page has nothing to
// scroll and keeps the thumb at the top.
#pragma once

#include <cstdint>

namespace nfo {

// A rectangle of client pixels, every bound included.
struct TNfoRect {
  int32_t Left, Top, Right, Bottom;
  constexpr bool Contains(int32_t X, int32_t Y) const { return X >= Left && X <= Right && Y >= Top && Y <= Bottom; }
};

inline constexpr int32_t kClientWidth = 655, kClientHeight = 456;
// Outer size of the viewer's window, for centring it on the screen.
inline constexpr int32_t kOuterWidth = 663, kOuterHeight = 483;

// The page: 28 lines of at most 77 characters, 14 pixels apart.
inline constexpr int32_t kPageLines = 28;
inline constexpr int32_t kTextLeft = 5, kTextTop = 45, kLineHeight = 14;
inline constexpr int32_t kShownColumns = 77;
// Lines whose first 80 columns are no longer than this are left blank.
inline constexpr int32_t kBlankLineMax = 1, kBlankTestColumns = 80;
// Lines moved by an arrow or a wheel step.
inline constexpr int32_t kScrollStep = 3;

inline constexpr TNfoRect kCloseArea = {610, 5, 645, 41};
inline constexpr TNfoRect kUpArrow = {617, 41, 641, 65};
inline constexpr TNfoRect kDownArrow = {617, 417, 641, 441};

// The thumb: its picture's top-left corner at (kThumbLeft, thumb y); a press
// at x 617..640 and y thumb .. thumb + 23 grabs it.
inline constexpr int32_t kThumbLeft = 617, kThumbGrabRight = 640, kThumbGrabHeight = 23;
inline constexpr int32_t kThumbTop = 65, kThumbBottom = 394;
inline constexpr int32_t kThumbTravel = kThumbBottom - kThumbTop;  // 329
// The track: three vertical lines at x = picture width div 2 + 616 .. 618,
// from y 65 down to picture height + 394.
inline constexpr int32_t kTrackLeft = 616, kTrackLines = 3;

// HoverButton values the viewer sets (the hover overlay draws the arrows). They
// are the front end's numbers: the close box takes image button 4's, and an
// image button n is n hovered and n + kPressOffset pressed. app/nfo_link.cpp
// checks them against the front end's state.
inline constexpr int32_t kHoverNone = 0, kHoverClose = 4, kHoverUp = 9, kHoverDown = 10;
inline constexpr int32_t kPressedClose = 8, kPressedUp = 11, kPressedDown = 12;
inline constexpr int32_t kFirstButton = 1, kLastButton = 4, kPressOffset = 4;

// The first and last line shown for a wanted top line and a line count. Last
// is First - 1 when there is nothing to show.
struct TNfoPage {
  int32_t First, Last;
};
TNfoPage PageAt(int32_t Top, int32_t Count);

// The thumb's y for a top line (the top of the track when nothing scrolls).
int32_t ThumbForTop(int32_t Top, int32_t Count);
// The top line for a thumb y (0 when nothing scrolls).
int32_t TopForThumb(int32_t ThumbY, int32_t Count);
// A thumb moved by a drag, pinned to the track's ends.
int32_t DraggedThumb(int32_t ThumbY, int32_t Delta);

// The hover value for the pointer at (X, Y): a later area wins where two
// meet (y 41 over the arrow column is the up arrow); pressed values while a
// button is held.
int32_t HoverAt(int32_t X, int32_t Y, bool Held);
// The hover value once a button goes down on the viewer, and once it comes up.
int32_t HoverPressed(int32_t Hover);
int32_t HoverReleased(int32_t Hover);

}  // namespace nfo
