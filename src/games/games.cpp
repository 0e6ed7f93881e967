// The machinery both games share: start, timer, per-frame routine, keys and end.
#include "games/games.h"

#include <string>
#include <utility>

#include "gfx/random.h"

namespace games {

TGames::TGames(TGameHost GameHost) : Host(std::move(GameHost)) { InitGameTables(); }

void TGames::InitGameTables() {
  Board.Clear();
  ResetTetris();
  ResetNibbles();
}

void TGames::StartGame() {
  LogoShown = 0;
  LogoActive = 0;
  Score = 0;
  FoodCount = kFoodRefill;
  SetTimer(true);
  // Both games are set up whichever was chosen; the board, the snake and the tick
  // counter stay as InitGameTables left them after the previous game.
  SpawnPiece();
  PlaceFood();
  GameOver = 0;
  Score = 0;
}

void TGames::GameTimerTimer() {
  // While the NFO viewer covers the scene no frame judges the game, so it must not
  // move either: a snake would leave the board untested and a piece would fall
  // through the floor. It goes on where it was once the viewer closes.
  if (ViewerOpen()) return;
  if (GameOver != 0) {
    EndGame();
    return;
  }
  // Off while the step runs, on again at the end: the next event comes a full
  // interval after this one has finished.
  SetTimer(false);
  KeyLock = kSet;
  if (++TickCounter > TickThreshold) {
    TickCounter = 1;
    if (NibblesChosen()) SnakeStep();
    else PieceStep();
  }
  KeyLock = 0;
  SetTimer(true);
}

void TGames::GameFrame(TGameCanvas& Canvas) {
  Canvas.DrawProgressPanel();
  Canvas.PrintFrame(231, 220, "[Game info]");
  Canvas.PrintFrame(231, 250, "Score: " + std::to_string(Score));
  if (NibblesChosen()) NibblesFrame(Canvas);
  else TetrisFrame(Canvas);
}

void TGames::FormKeyDown(uint16_t Key) {
  // No look at the stage: arrows pressed on the game-choice screen already steer
  // the next game (the tables were reset when the installation started).
  if (KeyLock != 0) return;
  if (Key < kKeyLeft || Key > kKeyDown) return;
  if (NibblesChosen()) NibblesKeys(Key);
  else TetrisKeys(Key);
}

void TGames::EndGame() {
  SetTimer(false);
  if (Host.SetInstallStage) Host.SetInstallStage(kStageGameChoice);
  if (Host.ApplyPreset) Host.ApplyPreset();
  InitGameTables();
}

void TGames::DrawTile(TGameCanvas& Canvas, int32_t X, int32_t Y, int32_t Kind) const {
  if (Kind != kGreenTile && Kind != kBlueTile) return;
  Canvas.DrawTilePicture(Kind, TileLeft(X), TileTop(Y));
}

void TGames::DrawNextTile(TGameCanvas& Canvas, int32_t X, int32_t Y) const {
  Canvas.DrawTilePicture(kBlueTile, PreviewLeft(X), PreviewTop(Y));
}

void TGames::SetTimer(bool Enabled) {
  if (Host.SetTimerEnabled) Host.SetTimerEnabled(Enabled);
}

// Every random choice of the games starts from the clock, as the program always
// did: two choices within one millisecond repeat each other.
void TGames::ReseedRandom() {
  if (Host.TimeOfDayMs) RandSeed = Host.TimeOfDayMs();
  else Randomize();
}

}  // namespace games
