// Nibbles: the snake crawls one cell per step, grows by one segment per food item
// eaten, and dies on the border or its own body. After 700 points the food turns
// into the letters of the bonus logo, once per game.
#include <algorithm>
#include <iterator>

#include "games/games.h"
#include "gfx/random.h"

namespace games {

namespace {

constexpr TCell kSnakeStart[3] = {{7, 10}, {6, 10}, {5, 10}};
constexpr int32_t kPointsPerFood = 100;
// Where the letters of the bonus lie as food: top-left cells, reading down the board.
constexpr TCell kLogoFoodOrigin[4] = {{6, 2}, {7, 7}, {7, 11}, {7, 15}};

}  // namespace

void TGames::ResetNibbles() {
  Snake = {};
  std::copy(std::begin(kSnakeStart), std::end(kSnakeStart), Snake.begin());
  SnakeLength = 3;
  SnakeDX = 1;
  SnakeDY = 0;
  Food = {};
}

void TGames::SnakeStep() {
  for (int32_t i = SnakeLength - 1; i >= 1; --i) Snake[size_t(i)] = Snake[size_t(i - 1)];
  Snake[0].X += SnakeDX;
  Snake[0].Y += SnakeDY;
}

// Draws first, then judges: the head is shown even on the cell that ends the game.
void TGames::NibblesFrame(TGameCanvas& Canvas) {
  Canvas.DrawBoardFrame();
  for (int32_t i = 0; i < SnakeLength; ++i) DrawTile(Canvas, Snake[size_t(i)].X, Snake[size_t(i)].Y, kGreenTile);
  // Items that PlaceFood lays out during this loop are tested when the loop reaches
  // them, so a bonus letter under the head with a higher number goes at once.
  for (int32_t i = 0; i < kFoodCapacity; ++i) {
    const TFoodItem& item = Food[size_t(i)];
    if (item.Active != 0 && item.X == Snake[0].X && item.Y == Snake[0].Y) EatFood(i);
  }
  if (HeadOffBoard() || HeadOnBody()) GameOver = kSet;
  for (const TFoodItem& item : Food)
    if (item.Active != 0) DrawTile(Canvas, item.X, item.Y, kBlueTile);
}

void TGames::NibblesKeys(uint16_t Key) {
  struct TTurn {
    uint16_t Key;
    int32_t DX, DY;
  };
  static constexpr TTurn kTurns[] = {{kKeyLeft, -1, 0}, {kKeyUp, 0, -1}, {kKeyRight, 1, 0}, {kKeyDown, 0, 1}};
  // A turn straight back is ignored, but only the current direction is compared:
  // two turns within one step can still reverse the snake onto itself.
  for (const TTurn& turn : kTurns)
    if (turn.Key == Key && !(SnakeDX == -turn.DX && SnakeDY == -turn.DY)) {
      SnakeDX = turn.DX;
      SnakeDY = turn.DY;
    }
}

void TGames::EatFood(int32_t Item) {
  Food[size_t(Item)].Active = 0;
  --FoodCount;
  Score += kPointsPerFood;
  PlaceFood();
  GrowSnake();
}

// The new last segment starts on the cell of the one before it; the two part at
// the next step. A snake as long as the board has cells grows no further.
void TGames::GrowSnake() {
  if (SnakeLength >= kSnakeCapacity) return;
  Snake[size_t(SnakeLength)] = Snake[size_t(SnakeLength - 1)];
  ++SnakeLength;
}

// Any cell outside the board ends the game, not only the ring next to it: a head
// that somehow got further out still ends it.
bool TGames::HeadOffBoard() const { return !InsideBoard(Snake[0].X, Snake[0].Y); }

bool TGames::HeadOnBody() const {
  for (int32_t i = 1; i < SnakeLength; ++i)
    if (Snake[size_t(i)] == Snake[0]) return true;
  return false;
}

void TGames::PlaceFood() {
  if (FoodCount > kFoodRefill) return;
  if (LogoActive == 0) {
    FoodCount = kFoodRefill;
    RefillFood();
  } else {
    LogoActive = 0;
    LayLogoFood();
    FoodCount = kLogoCellCount;
  }
  if (Score > kNibblesLogoScore && LogoShown == 0) {
    LogoShown = kSet;
    ClearFoodForBonus();
    LogoActive = kSet;
  }
}

// Items 10..99 are left alone: bonus letters still standing there stay eatable.
void TGames::RefillFood() {
  for (int32_t i = 0; i < kFoodRefill; ++i) {
    TFoodItem& item = Food[size_t(i)];
    if (item.Active != 0) continue;
    if (!FindFreeCell(item.X, item.Y)) return;
    item.Active = kSet;
  }
}

// The letters read from top to bottom down the board, numbered from item 0 letter
// by letter; nothing is checked against the snake.
void TGames::LayLogoFood() {
  size_t item = 0;
  for (size_t letter = 0; letter < LogoLetters.size(); ++letter)
    for (const TCell& cell : LogoLetters[letter].FilledCells())
      Food[item++] = {kSet, kLogoFoodOrigin[letter].X + cell.X, kLogoFoodOrigin[letter].Y + cell.Y};
}

// All food but item 0 vanishes; eating that one brings the letters.
void TGames::ClearFoodForBonus() {
  const int32_t last = std::min(FoodCount, kFoodCapacity) - 1;
  for (int32_t i = 1; i <= last; ++i) Food[size_t(i)].Active = 0;
}

bool TGames::CellTaken(int32_t X, int32_t Y) const {
  for (int32_t i = 0; i < SnakeLength; ++i)
    if (Snake[size_t(i)].X == X && Snake[size_t(i)].Y == Y) return true;
  for (const TFoodItem& item : Food)
    if (item.Active != 0 && item.X == X && item.Y == Y) return true;
  return false;
}

bool TGames::FindFreeCell(int32_t& X, int32_t& Y) {
  ReseedRandom();
  // Drawing until a free cell turns up would never end on a full board.
  bool anyFree = false;
  for (int32_t x = 1; x <= kColumns && !anyFree; ++x)
    for (int32_t y = 1; y <= kRows && !anyFree; ++y) anyFree = !CellTaken(x, y);
  if (!anyFree) return false;
  for (;;) {
    const int32_t x = int32_t(Random(kColumns)) + 1;
    const int32_t y = int32_t(Random(kRows)) + 1;
    if (!CellTaken(x, y)) {
      X = x;
      Y = y;
      return true;
    }
  }
}

}  // namespace games
