// Nibbles: the snake's start, steering, border and body, eating and growth, and
// the bonus letters after 700 points.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "game_fixture.h"

namespace games_test {
namespace {

using namespace games;

// The bonus letters as food, in item order: V, E, S, K down the middle of the board.
const std::vector<TCell> kLetterFood = {{6, 2},  {10, 2}, {6, 3},  {10, 3}, {7, 4},  {9, 4}, {8, 5},          // V
                                        {7, 7},  {8, 7},  {9, 7},  {7, 8},  {8, 8},  {7, 9}, {8, 9}, {9, 9},  // E
                                        {8, 11}, {9, 11}, {8, 12}, {7, 13}, {8, 13},                          // S
                                        {7, 15}, {9, 15}, {7, 16}, {8, 16}, {7, 17}, {9, 17}};                // K

// Every cell of the board once, row by row from the bottom, turning at each edge.
std::vector<TCell> WindingPath() {
  // The bottom row kRows runs left to right, the row above it right to left, and so on: path[0] is
  // (1, kRows), path[kColumns - 1] is (kColumns, kRows) and path[kColumns] is (kColumns, kRows -
  // 1).
  std::vector<TCell> path;
  for (int32_t y = kRows; y >= 1; --y)
    for (int32_t i = 0; i < kColumns; ++i) path.push_back({(kRows - y) % 2 == 0 ? 1 + i : kColumns - i, y});
  return path;
}

// A snake of Length segments along the winding path, its head at path[Length - 1].
std::vector<TCell> SnakeAlongPath(size_t Length) {
  // Reverse iterators give path[Length - 1] down to path[0], so the head leads and the tail rests
  // on path[0]; Length must not exceed the path's size.
  const auto path = WindingPath();
  return std::vector<TCell>(path.rend() - std::ptrdiff_t(Length), path.rend());
}

class Nibbles : public GameTest {
 protected:
  // Food item i on row 1, out of the snake's way.
  void FoodOnTopRow() {
    // Row 1 is far from the snake's row 10, so these items are eaten only when a test moves them.
    for (int32_t i = 0; i < kFoodRefill; ++i) game.Food[size_t(i)] = {kSet, i + 1, 1};
  }
};

TEST_F(Nibbles, FirstGameStartsMovingRightWithTenFoodItemsOnFreeCells) {
  Start(kNibbles);
  EXPECT_EQ(game.SnakeLength, 3);
  EXPECT_EQ((std::vector<TCell>(game.Snake.begin(), game.Snake.begin() + 3)),
            (std::vector<TCell>{{7, 10}, {6, 10}, {5, 10}}));
  EXPECT_EQ(game.Score, 0);
  EXPECT_EQ(game.FoodCount, 10);
  std::set<std::pair<int32_t, int32_t>> cells;
  for (int32_t i = 0; i < kFoodCapacity; ++i) {
    const TFoodItem& f = game.Food[size_t(i)];
    EXPECT_EQ(f.Active != 0, i < 10) << "item " << i;
    if (f.Active == 0) continue;
    EXPECT_TRUE(InsideBoard(f.X, f.Y));
    EXPECT_NE(f.Y == 10 && f.X >= 5 && f.X <= 7, true) << "food on the snake";
    cells.insert({f.X, f.Y});
  }
  EXPECT_EQ(cells.size(), 10u) << "one item per cell";

  Frame();
  EXPECT_EQ(canvas.BoardCells(kGreenTile), (std::vector<TCell>{{7, 10}, {6, 10}, {5, 10}}));
  EXPECT_EQ(canvas.BoardCells(kBlueTile).size(), 10u);

  // Moving right, a left turn would reverse onto the neck, so it is refused at once and SnakeDX
  // stays 1.
  Press({kKeyLeft});
  EXPECT_EQ(game.SnakeDX, 1) << "no turn straight back";
  ClearFood();
  Step();
  EXPECT_EQ(game.Snake[0], (TCell{8, 10}));
}

// headTile is the head's cell in pixels, 29 + 12 X and 61 + 12 Y: from (7, 10), nine steps right
// give (16, 10) at (221, 181), ten steps up give row 0 at Y 61, eleven steps down give row 21 at Y
// 313.
struct TLeaveCase {
  const char* name;
  std::vector<uint16_t> keys;
  int32_t steps;
  TCell head;
  TTileCall headTile;  // drawn just outside the board
};

class LeavingTheBoard : public GameTest, public ::testing::WithParamInterface<TLeaveCase> {};

TEST_P(LeavingTheBoard, EndsTheGameOnTheStepOffTheBoardWithTheHeadStillDrawn) {
  const TLeaveCase& c = GetParam();
  Start(kNibbles);
  ClearFood();
  for (uint16_t key : c.keys) game.FormKeyDown(key);
  // One step short, the head still stands on the board's last cell and the game goes on.
  Steps(c.steps - 1);
  EXPECT_EQ(game.GameOver, 0);
  Step();
  EXPECT_EQ(game.Snake[0], c.head);
  EXPECT_EQ(game.GameOver, kSet);
  // The head is the first tile drawn, even when it lies off the board.
  EXPECT_EQ(canvas.Tiles.front(), c.headTile);
  game.GameTimerTimer();
  EXPECT_EQ(front.InstallStage, 2);
}

INSTANTIATE_TEST_SUITE_P(Directions, LeavingTheBoard,
                         ::testing::Values(TLeaveCase{"Right", {}, 9, {16, 10}, {1, 221, 181}},
                                           TLeaveCase{"Up", {kKeyUp}, 10, {7, 0}, {1, 113, 61}},
                                           TLeaveCase{"Down", {kKeyDown}, 11, {7, 21}, {1, 113, 313}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Nibbles, EatingScoresGrowsTheTailInPlaceAndRefillsTheItem) {
  Start(kNibbles);
  FoodOnTopRow();
  // (8, 10) is the cell straight ahead of the starting head at (7, 10).
  game.Food[3] = {kSet, 8, 10};
  Step();
  EXPECT_EQ(game.Score, 100);
  EXPECT_EQ(game.SnakeLength, 4);
  EXPECT_EQ(game.Snake[3], game.Snake[2]) << "the new segment starts on the tail";
  // Still ten: the eaten item is refilled at once on a free cell.
  EXPECT_EQ(game.FoodCount, 10);
  const TFoodItem& refilled = game.Food[3];
  ASSERT_NE(refilled.Active, 0);
  EXPECT_TRUE(InsideBoard(refilled.X, refilled.Y));
  for (int32_t i = 0; i < game.SnakeLength; ++i) EXPECT_FALSE(game.Snake[size_t(i)] == (TCell{refilled.X, refilled.Y}));
  for (int32_t i = 0; i < 10; ++i) {
    if (i == 3) continue;
    EXPECT_FALSE(game.Food[size_t(i)].X == refilled.X && game.Food[size_t(i)].Y == refilled.Y);
  }

  const TCell tail = game.Snake[3];
  Step();
  EXPECT_EQ(game.Snake[3], tail) << "the old tail stays one step longer";
  EXPECT_NE(game.Snake[3], game.Snake[2]);
}

class EatingOnlyWithTheHead : public GameTest, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(EatingOnlyWithTheHead, FoodUnderTheBodyStays) {
  const auto [segment, eaten] = GetParam();
  Start(kNibbles);
  ClearFood();
  const TCell cell = game.Snake[size_t(segment)];
  game.Food[12] = {kSet, cell.X, cell.Y};  // a bonus letter beyond the refilled items
  // Frame alone judges the position: no step is taken, so only food already under a segment can
  // count.
  Frame();
  EXPECT_EQ(game.Food[12].Active == 0, eaten);
  EXPECT_EQ(game.Score, eaten ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(Segments, EatingOnlyWithTheHead,
                         ::testing::Values(std::pair{0, true}, std::pair{1, false}, std::pair{2, false}));

TEST_F(Nibbles, TheEighthFoodLeavesOneItemAndEatingItLaysTheLettersUntilTheRefill) {
  Start(kNibbles);
  game.Score = 700;  // seven eaten
  FoodOnTopRow();
  // Item 4 lies straight ahead; eating it as the eighth leaves item 0 as the only item.
  game.Food[4] = {kSet, 8, 10};
  Step();
  EXPECT_EQ(game.Score, 800);
  EXPECT_EQ(ActiveFood(), 1);
  EXPECT_NE(game.Food[0].Active, 0) << "item 0 stays";
  EXPECT_EQ(game.LogoActive, kSet);
  EXPECT_EQ(game.LogoShown, kSet);

  // (9, 10) is the next cell ahead of the head, so the following step eats the last item and lays
  // the letters.
  game.Food[0].X = 9;
  game.Food[0].Y = 10;
  Step();
  EXPECT_EQ(game.Score, 900);
  EXPECT_EQ(game.LogoActive, 0);
  EXPECT_EQ(game.FoodCount, 26);
  std::vector<TCell> laid;
  for (const TFoodItem& f : game.Food)
    if (f.Active != 0) laid.push_back({f.X, f.Y});
  EXPECT_EQ(laid, kLetterFood);
  Frame();
  EXPECT_EQ(canvas.BoardCells(kBlueTile), kLetterFood);

  // No refill while more than ten letters stand.
  auto eat = [&](size_t item) {
    game.Snake[0] = {game.Food[item].X, game.Food[item].Y};
    Frame();
    ASSERT_EQ(game.Food[item].Active, 0) << "item " << item;
  };
  // Fifteen letters eaten leave 26 - 15 = 11 standing and add 15 x 100 to 900, giving 2400.
  for (size_t item = 0; item < 15; ++item) eat(item);
  EXPECT_EQ(game.FoodCount, 11);
  EXPECT_EQ(ActiveFood(), 11);
  EXPECT_EQ(game.Score, 2400);

  // The sixteenth brings the count down to ten, which triggers the refill of items 0..9.
  eat(15);
  EXPECT_EQ(game.FoodCount, 10);
  EXPECT_EQ(ActiveFood(), 20) << "items 0..9 refilled beside the ten letters left";
  for (size_t item = 16; item < 26; ++item) EXPECT_NE(game.Food[item].Active, 0);
  EXPECT_EQ(game.LogoActive, 0) << "once per game";
}

struct TLetterUnderHeadCase {
  TCell head;
  int32_t scoreGain;
  int32_t foodCount;
};

class LettersUnderTheHead : public GameTest, public ::testing::WithParamInterface<TLetterUnderHeadCase> {};

// A letter laid under the head is eaten in the same frame only when its item
// number comes after the item just eaten.
TEST_P(LettersUnderTheHead, GoInTheSameFrameOnlyWithAHigherItemNumber) {
  const TLetterUnderHeadCase& c = GetParam();
  Start(kNibbles);
  ClearFood();
  // The body trails to the left of the head, on cells that hold no letter in either case.
  SetSnake({c.head, {c.head.X - 1, c.head.Y}, {c.head.X - 2, c.head.Y}});
  // Flags and count as after the eighth food, with item 0 as the last item and lying under the
  // head, so the frame eats it and lays the letters.
  game.LogoShown = kSet;
  game.LogoActive = kSet;
  game.FoodCount = 10;
  game.Food[0] = {kSet, c.head.X, c.head.Y};
  const int32_t score = game.Score;
  Frame();
  EXPECT_EQ(game.Score - score, c.scoreGain);
  EXPECT_EQ(game.FoodCount, c.foodCount);
  EXPECT_EQ(game.SnakeLength, 3 + c.scoreGain / 100);
}

// At (10, 2) the freshly laid letter item 1 comes after item 0 and is eaten too: 200 points, 25
// left. At (6, 2) the letter takes item 0 itself, the one just eaten, and stays: 100 points, 26
// left.
INSTANTIATE_TEST_SUITE_P(Cells, LettersUnderTheHead,
                         ::testing::Values(TLetterUnderHeadCase{{10, 2}, 200, 25},   // letter item 1
                                           TLetterUnderHeadCase{{6, 2}, 100, 26}));  // letter item 0

struct TTurnCase {
  std::vector<uint16_t> keys;
  bool gameOver;
};

class TwoTurnsInOneStep : public GameTest, public ::testing::WithParamInterface<TTurnCase> {};

TEST_P(TwoTurnsInOneStep, CanReverseTheSnakeOntoItself) {
  Start(kNibbles);
  ClearFood();
  for (uint16_t key : GetParam().keys) game.FormKeyDown(key);
  Step();
  EXPECT_EQ(game.GameOver != 0, GetParam().gameOver);
}

// Moving right, Up then Left turns the snake back along row 10 onto its own neck within one step,
// as does Down then Left; Left alone is refused, and in Up then Down the Down is refused as the
// reverse of Up.
INSTANTIATE_TEST_SUITE_P(Keys, TwoTurnsInOneStep,
                         ::testing::Values(TTurnCase{{kKeyUp, kKeyLeft}, true}, TTurnCase{{kKeyDown, kKeyLeft}, true},
                                           TTurnCase{{kKeyLeft}, false}, TTurnCase{{kKeyUp, kKeyRight}, false},
                                           TTurnCase{{kKeyUp, kKeyDown}, false}));

TEST_F(Nibbles, TheSnakeGrowsPastAHundredSegments) {
  Start(kNibbles);
  const auto path = WindingPath();
  // 100 cells fill rows 20 to 15 (90 cells) and ten of row 14, so the head path[99] is (10, 14)
  // and path[100..104] are the five cells to its right.
  SetSnake(SnakeAlongPath(100));
  game.SnakeDX = 1;  // row 14 runs left to right
  game.SnakeDY = 0;
  for (int k = 0; k < 5; ++k) {
    ClearFood();
    game.Food[0] = {kSet, path[size_t(100 + k)].X, path[size_t(100 + k)].Y};
    Step();
    ASSERT_EQ(game.GameOver, 0) << "step " << k;
  }
  EXPECT_EQ(game.SnakeLength, 105);
  EXPECT_EQ(game.Score, 500);
  EXPECT_EQ(game.Snake[0], path[104]);
  EXPECT_EQ(game.Snake[104], path[1]) << "a growing tail stays where it is";
}

TEST_F(Nibbles, ASnakeFillingTheBoardStopsGrowingAndFindsNoFreeCell) {
  Start(kNibbles);
  ClearFood();
  SetSnake(SnakeAlongPath(kCells));
  game.FoodCount = 10;
  // Food under the head of a snake that covers all kCells cells.
  game.Food[0] = {kSet, game.Snake[0].X, game.Snake[0].Y};
  Frame();
  EXPECT_EQ(game.Score, 100);
  // The score rises, but the length stays at kCells because there is no cell left to grow into.
  EXPECT_EQ(game.SnakeLength, kCells);
  EXPECT_EQ(ActiveFood(), 0) << "no cell left for food";
  int32_t x = -7, y = -7;
  // x keeps its -7 sentinel, so a failed search leaves its output untouched.
  EXPECT_FALSE(game.FindFreeCell(x, y));
  EXPECT_EQ(x, -7);
}

}  // namespace
}  // namespace games_test
