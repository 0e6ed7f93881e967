// Where the games draw: the renderer's frame (flat, rebuilt every frame) and its
// picture (lit, kept until the next preset load). The games decide what goes
// where; a canvas only knows how to put a tile, a text or the board frame there.
#pragma once

#include <cstdint>
#include <string>

namespace games {

class TGameCanvas {
 public:
  virtual ~TGameCanvas() = default;
  // The 12 x 12 tile picture of Kind (1 green, 2 blue) with its top-left corner at
  // display point (X, Y) of the frame.
  virtual void DrawTilePicture(int32_t Kind, int32_t X, int32_t Y) = 0;
  // Text in the console font into the frame; the glyphs cover lines Y + 1 .. Y + 16.
  virtual void PrintFrame(int32_t X, int32_t Y, const std::string& Text) = 0;
  // The two rectangle outlines round the board (x 39..223, y 71..315) into the
  // picture, without the divider of the game-choice screen.
  virtual void DrawBoardFrame() = 0;
  // The install progress panel, so the extraction stays visible during a game.
  virtual void DrawProgressPanel() = 0;
};

}  // namespace games
