#include "games/dib_game_canvas.h"

#include "games/game_board.h"

namespace games {

TDibGameCanvas::TDibGameCanvas(TFastDIB& Picture, TFastDIB& Frame, const TFastDIB* GreenTile, const TFastDIB* BlueTile)
    : picture_(Picture), frame_(Frame), green_(GreenTile), blue_(BlueTile) {}

void TDibGameCanvas::DrawTilePicture(int32_t Kind, int32_t X, int32_t Y) {
  const TFastDIB* tile = Kind == kGreenTile ? green_ : Kind == kBlueTile ? blue_ : nullptr;
  if (tile && tile->Sized()) frame_.CopyRect(*tile, X, Y, kTileSize, kTileSize, 0, 0);
}

void TDibGameCanvas::PrintFrame(int32_t X, int32_t Y, const std::string& Text) {
  if (PrintFrameText) PrintFrameText(X, Y, Text);
}

// Two outlines one pixel apart give the board a 2-pixel border. The pen is set
// here so the frame never takes the colour of whatever was drawn last.
void TDibGameCanvas::DrawBoardFrame() {
  if (!picture_.Sized()) return;
  picture_.SetPen(gdi::PS_SOLID, 1, kBoardFrameColor);
  picture_.OutlineRect(40, 72, 222, 314);
  picture_.OutlineRect(39, 71, 223, 315);
}

void TDibGameCanvas::DrawProgressPanel() {
  if (ProgressPanel) ProgressPanel();
}

}  // namespace games
