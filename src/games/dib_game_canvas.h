// A game canvas over the renderer's surfaces: tiles copied into the frame, the
// board frame drawn as lines into the picture. Texts and the progress panel
// belong to the screens' own drawing code and are passed in as functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "games/game_canvas.h"
#include "gfx/fastdib.h"

namespace games {

// Pen of the board frame: the dark grey the game-choice screen frames it with.
constexpr COLORREF kBoardFrameColor = MakeColorRef(32, 32, 32);

class TDibGameCanvas : public TGameCanvas {
 public:
  using TTextPrinter = std::function<void(int32_t X, int32_t Y, const std::string& Text)>;

  // Picture: the lit scene picture; Frame: the finished frame. A null tile
  // picture draws nothing (the pictures are loaded with the settings window).
  TDibGameCanvas(TFastDIB& Picture, TFastDIB& Frame, const TFastDIB* GreenTile, const TFastDIB* BlueTile);

  // Console-font text into the frame; empty: texts are left out.
  TTextPrinter PrintFrameText;
  // The install progress panel; empty: left out.
  std::function<void()> ProgressPanel;

  void DrawTilePicture(int32_t Kind, int32_t X, int32_t Y) override;
  void PrintFrame(int32_t X, int32_t Y, const std::string& Text) override;
  void DrawBoardFrame() override;
  void DrawProgressPanel() override;

 private:
  TFastDIB& picture_;
  TFastDIB& frame_;
  const TFastDIB* green_;
  const TFastDIB* blue_;
};

}  // namespace games
