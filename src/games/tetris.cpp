// Tetris: pieces of three or four cells fall one row per step, settle on the board
// and full rows go for points. After 270 points the letters of the bonus logo fall
// instead of a piece, once per game.
#include <algorithm>

#include "games/games.h"
#include "gfx/random.h"

namespace games {

namespace {

constexpr int32_t kSpawnX = 6, kSpawnY = 1;
constexpr int32_t kPointsPerSpawn = 10;
// Points for 0, 1, 2, 3 and 4 rows removed in one frame.
constexpr int32_t kRowPoints[5] = {0, 100, 300, 500, 1000};
// The drop stops with the grid's top on this row at the lowest; the ordinary fall
// takes the piece the rest of the way.
constexpr int32_t kDropFloorY = 17;
// A piece this low has landed whatever lies below it.
constexpr int32_t kLandedY = 19;
// A piece that lands this high ends the game.
constexpr int32_t kGameOverY = 2;
constexpr int32_t kLogoStartRow = 2;
constexpr int32_t kLogoLeftMostColumn[4] = {2, 7, 10, 13};

const TGrid kEmptyGrid{};

}  // namespace

const TGrid& TPiece::Grid() const {
  if (Rotation < 1 || Rotation > Grids.size()) return kEmptyGrid;
  return Grids[size_t(Rotation - 1)];
}

void TGames::ResetTetris() {
  NextPiece = {};
  NextPiece.Rotation = kAbsentRotation;
}

// Both choices start from the clock, so the shape and the rotation, and the two
// pieces of a game's first spawn, normally come out alike.
void TGames::PickRandomPiece(TPiece& Piece) {
  ReseedRandom();
  const int32_t shape = int32_t(Random(kShapeCount)) + 1;
  Piece.Grids = Shapes[size_t(shape - 1)].Grids;
  Piece.RotationCount = Shapes[size_t(shape - 1)].RotationCount;
  ReseedRandom();
  Piece.Rotation = uint8_t(Random(Piece.RotationCount) + 1);
  Piece.Shape = uint8_t(shape);
  Piece.X = kSpawnX;
  Piece.Y = kSpawnY;
}

void TGames::SpawnPiece() {
  Score += kPointsPerSpawn;
  if (NextPiece.Absent()) PickRandomPiece(CurrentPiece);
  else CurrentPiece = NextPiece;
  PickRandomPiece(NextPiece);
  if (Score > kTetrisLogoScore && LogoShown == 0) {
    LogoShown = kSet;
    LogoActive = kSet;
    LogoRow = kLogoStartRow;
  }
}

// While the logo falls the piece stays where it is, unseen.
void TGames::PieceStep() {
  if (LogoActive != 0) ++LogoRow;
  else ++CurrentPiece.Y;
}

void TGames::TetrisFrame(TGameCanvas& Canvas) {
  Canvas.PrintFrame(231, 280, "Next:");
  DrawPreview(Canvas);
  Canvas.DrawBoardFrame();
  for (int32_t x = 1; x <= kColumns; ++x)
    for (int32_t y = 1; y <= kRows; ++y)
      if (Board.Filled(x, y)) DrawTile(Canvas, x, y, kGreenTile);
  if (LogoActive == 0) {
    const TGrid& grid = CurrentPiece.Grid();
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t c = 0; c < 3; ++c)
        if (grid.Filled(c, r)) DrawTile(Canvas, CurrentPiece.X + c, CurrentPiece.Y + r, kBlueTile);
  } else {
    DrawLogo(Canvas);
  }
  if (LogoActive == 0) {
    if (PieceRests()) LandPiece();
  } else if (LogoRests()) {
    LandLogo();
  }
  RemoveFullRows();
}

void TGames::DrawPreview(TGameCanvas& Canvas) const {
  const TGrid& grid = NextPiece.Grid();
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (grid.Filled(c, r)) DrawNextTile(Canvas, NextPiece.X + c, NextPiece.Y + r);
}

// The four letters side by side, all ending on row LogoRow + 2; V and S green,
// E and K blue.
template <typename F>
void TGames::ForEachLogoCell(F Visit) const {
  for (size_t letter = 0; letter < LogoLetters.size(); ++letter) {
    const int32_t top = LogoRow + 2 - (LogoLetters[letter].Height - 1);
    const int32_t kind = letter % 2 == 0 ? kGreenTile : kBlueTile;
    for (const TCell& cell : LogoLetters[letter].FilledCells())
      Visit(kLogoLeftMostColumn[letter] + cell.X, top + cell.Y, kind);
  }
}

void TGames::DrawLogo(TGameCanvas& Canvas) const {
  ForEachLogoCell([&](int32_t x, int32_t y, int32_t kind) { DrawTile(Canvas, x, y, kind); });
}

// A cell rests on a filled cell or on the floor; a piece this low lands anyway.
bool TGames::PieceRests() const {
  if (CurrentPiece.Y >= kLandedY) return true;
  const TGrid& grid = CurrentPiece.Grid();
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      if (!grid.Filled(c, r)) continue;
      const int32_t below = CurrentPiece.Y + r + 1;
      if (below > kRows || Board.Filled(CurrentPiece.X + c, below)) return true;
    }
  return false;
}

void TGames::LandPiece() {
  const TGrid& grid = CurrentPiece.Grid();
  // Frames normally judge the piece before it moves again; if steps ever outrun
  // them, the piece is set on the floor rather than written below it.
  const int32_t lowest = grid.LowestRow();
  if (lowest >= 0 && CurrentPiece.Y + lowest > kRows) CurrentPiece.Y = kRows - lowest;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (grid.Filled(c, r)) Board.Set(CurrentPiece.X + c, CurrentPiece.Y + r, 1);
  if (CurrentPiece.Y <= kGameOverY) GameOver = kSet;
  SpawnPiece();
}

// The logo tests the whole row under it, not only the cells under its letters.
bool TGames::LogoRests() const {
  const int32_t below = LogoRow + 3;
  if (below > kRows) return true;
  for (int32_t x = 1; x <= kColumns; ++x)
    if (Board.Filled(x, below)) return true;
  return false;
}

void TGames::LandLogo() {
  LogoActive = 0;
  LogoRow = std::min(LogoRow, kRows - 2);  // on the floor, never below it
  ForEachLogoCell([&](int32_t x, int32_t y, int32_t) { Board.Set(x, y, 1); });
  SpawnPiece();
}

// Each scan from the bottom removes the first full row it meets and starts again,
// so rows completed together all go in the same frame and score together.
void TGames::RemoveFullRows() {
  int32_t removed = 0;
  for (bool found = true; found;) {
    found = false;
    for (int32_t y = kRows; y >= 1 && !found; --y)
      if (Board.RowFull(y)) {
        RemoveRow(y);
        ++removed;
        found = true;
      }
  }
  Score += kRowPoints[std::min(removed, 4)];
}

void TGames::RemoveRow(int32_t Y) {
  if (Y < 1 || Y > kRows) return;
  for (int32_t y = Y; y >= 2; --y)
    for (int32_t x = 1; x <= kColumns; ++x) Board.Set(x, y, Board.At(x, y - 1));
  for (int32_t x = 1; x <= kColumns; ++x) Board.Set(x, 1, 0);
}

// The keys act on the current piece also while the logo falls in its place.
void TGames::TetrisKeys(uint16_t Key) {
  switch (Key) {
    case kKeyLeft: MoveLeft(); break;
    case kKeyRight: MoveRight(); break;
    case kKeyUp: Rotate(); break;
    case kKeyDown: Drop(); break;
    default: break;
  }
}

void TGames::MoveLeft() {
  TPiece& piece = CurrentPiece;
  const TGrid& grid = piece.Grid();
  if (piece.X == 0 || (piece.X == 1 && grid.ColumnUsed(0))) return;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (grid.Filled(c, r) && Board.Filled(piece.X + c - 1, piece.Y + r)) return;
  --piece.X;
}

void TGames::MoveRight() {
  TPiece& piece = CurrentPiece;
  const TGrid& grid = piece.Grid();
  if (piece.X == kColumns - 1 || (piece.X == kColumns - 2 && grid.ColumnUsed(2))) return;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (grid.Filled(c, r) && Board.Filled(piece.X + c + 1, piece.Y + r)) return;
  ++piece.X;
}

void TGames::Rotate() {
  TPiece& piece = CurrentPiece;
  const uint8_t previous = piece.Rotation;
  piece.Rotation = piece.Rotation + 1 > piece.RotationCount ? 1 : uint8_t(piece.Rotation + 1);
  if (!FitsAt(piece.Grid(), piece.X, piece.Y)) piece.Rotation = previous;
}

bool TGames::FitsAt(const TGrid& Grid, int32_t X, int32_t Y) const {
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (Grid.Filled(c, r) && (!InsideBoard(X + c, Y + r) || Board.Filled(X + c, Y + r))) return false;
  return true;
}

// Down as far as nothing lies directly under a cell, but no lower than row 17;
// then the next step waits two timer events and keys wait for the next event.
void TGames::Drop() {
  TPiece& piece = CurrentPiece;
  const TGrid& grid = piece.Grid();
  auto blocked = [&] {
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t c = 0; c < 3; ++c)
        if (grid.Filled(c, r) && Board.Filled(piece.X + c, piece.Y + r + 1)) return true;
    return piece.Y >= kDropFloorY;
  };
  while (!blocked()) ++piece.Y;
  TickCounter = TickThreshold - 1;
  KeyLock = kSet;
}

}  // namespace games
