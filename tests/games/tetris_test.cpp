// Tetris: the start and the preview, moving, rotating and dropping, landing and
// the end of a game, full rows, the bonus logo, and the floor as a hard limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "game_fixture.h"

namespace games_test {
namespace {

using namespace games;

// Starts a Tetris game before each test. FilledCells scans board columns and rows from 1, by row
// and then by column, so any expected list compared with it must be in that order.
class Tetris : public GameTest {
 protected:
  void SetUp() override { Start(kTetris); }
  std::vector<TCell> FilledCells() const {
    std::vector<TCell> cells;
    for (int32_t y = 1; y <= kRows; ++y)
      for (int32_t x = 1; x <= kColumns; ++x)
        if (game.Board.Filled(x, y)) cells.push_back({x, y});
    return cells;
  }
};

// Takes a clock value in milliseconds as its parameter, and starts its own game once that value is
// set.
class NewGame : public GameTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(NewGame, StartsAtTheTopWithTheSamePieceInThePreview) {
  // The clock is set before Start so that the first pieces are chosen from this value. The four
  // values include zero.
  front.ClockMs = GetParam();
  Start(kTetris);
  EXPECT_EQ(game.Score, 0);
  const TPiece& current = game.CurrentPiece;
  EXPECT_EQ(current.X, 6);
  EXPECT_EQ(current.Y, 1);
  ASSERT_GE(current.Shape, 1);
  ASSERT_LE(current.Shape, 7);
  EXPECT_GE(current.Rotation, 1);
  EXPECT_LE(current.Rotation, current.RotationCount);
  // Every choice reseeds from the same millisecond.
  EXPECT_EQ(game.NextPiece.Shape, current.Shape);
  EXPECT_EQ(game.NextPiece.Rotation, current.Rotation);

  // Preview tiles are the ones drawn at X 296 or more. With 12 pixels per grid cell, a tile at X
  // 320 and Y 292 maps to grid column 2, row 1, and must fit inside the box that ends at 331 and
  // 315.
  Frame();
  EXPECT_TRUE(canvas.HasText(231, 280, "Next:"));
  int previewTiles = 0;
  for (const TTileCall& t : canvas.Tiles) {
    if (t.X < 296) continue;
    ++previewTiles;
    EXPECT_EQ(t.Kind, kBlueTile);
    EXPECT_TRUE(t.X <= 331 - 11 && t.Y >= 280 && t.Y <= 315 - 11) << t.X << "," << t.Y;
    EXPECT_TRUE(game.NextPiece.Grid().Filled((t.X - 296) / 12, (t.Y - 280) / 12));
  }
  std::vector<TCell> pieceCells;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      if (current.Grid().Filled(c, r)) pieceCells.push_back({6 + c, 1 + r});
  // The preview shows the same shape and rotation as the current piece, so it draws one tile for
  // each of the piece's cells.
  EXPECT_EQ(previewTiles, int(pieceCells.size()));
  EXPECT_EQ(canvas.BoardCells(kBlueTile), pieceCells);
}

INSTANTIATE_TEST_SUITE_P(Clocks, NewGame, ::testing::Values(0u, 45'296'789u, 86'399'999u, 1234u));

// A piece placed at column 6, the key pressed, and the X it ends at against the wall.
struct TSlideCase {
  int32_t shape, rotation;
  uint16_t key;
  int32_t stopsAt;
};

class Sliding : public Tetris, public ::testing::WithParamInterface<TSlideCase> {};

// Twenty presses are more than the distance from column 6 to either wall, so the piece ends up
// against the edge.
TEST_P(Sliding, StopsAtTheEdgeByTheGridsOuterColumns) {
  const TSlideCase& c = GetParam();
  SetPiece(c.shape, c.rotation, 6, 5);
  for (int i = 0; i < 20; ++i) game.FormKeyDown(c.key);
  EXPECT_EQ(game.CurrentPiece.X, c.stopsAt);
}

// X is the grid's left column. X can reach 0 only when grid column 0 is empty, so the leftmost
// cell is still on column 1. X can reach 14 only when grid column 2 is empty, so the rightmost
// cell is on column 15.
INSTANTIATE_TEST_SUITE_P(Edges, Sliding,
                         ::testing::Values(TSlideCase{2, 1, kKeyLeft, 0},  // column 0 empty
                                           TSlideCase{1, 1, kKeyLeft, 1},  // column 0 used
                                           TSlideCase{6, 1, kKeyLeft, 0},
                                           TSlideCase{7, 1, kKeyRight, 14},  // column 2 empty
                                           TSlideCase{3, 2, kKeyRight, 13},  // column 2 used
                                           TSlideCase{6, 1, kKeyRight, 14}));

// One filled cell, one key press, and the X expected afterwards.
struct TBlockCase {
  TCell filled;
  uint16_t key;
  int32_t x;
};

class SlidingIntoBlocks : public Tetris, public ::testing::WithParamInterface<TBlockCase> {};

TEST_P(SlidingIntoBlocks, IsRefusedOnlyBesideAFilledCell) {
  // A cell at (5, 12) or (8, 11) touches a row the square uses and blocks the move. A cell at (5,
  // 10) is above the square, so it moves to 5. A cell at (9, 11) is one column past the square's
  // new column 8, so it moves to 7.
  SetPiece(7, 1, 6, 10);  // cells (6..7, 11..12)
  game.Board.Set(GetParam().filled.X, GetParam().filled.Y, 1);
  game.FormKeyDown(GetParam().key);
  EXPECT_EQ(game.CurrentPiece.X, GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Cells, SlidingIntoBlocks,
                         ::testing::Values(TBlockCase{{5, 12}, kKeyLeft, 6}, TBlockCase{{5, 10}, kKeyLeft, 5},
                                           TBlockCase{{8, 11}, kKeyRight, 6}, TBlockCase{{9, 11}, kKeyRight, 7}));

// The column of the vertical straight piece, an optional filled cell, and the rotation expected
// after Up.
struct TRotateCase {
  int32_t x;
  std::optional<TCell> filled;
  int32_t rotation;
};

class RotatingTheStraightPiece : public Tetris, public ::testing::WithParamInterface<TRotateCase> {};

// The flat form fills grid columns 0 to 2 on grid row 1. At x = 0 it would need column 0, and at x
// = 14 column 16, so both turns are refused. At x = 1 the filled cell (1, 6) sits on row 5 + 1 and
// blocks the turn.
TEST_P(RotatingTheStraightPiece, NeedsRoomOnTheBoard) {
  SetPiece(6, 1, GetParam().x, 5);  // vertical, grid column 1
  if (GetParam().filled) game.Board.Set(GetParam().filled->X, GetParam().filled->Y, 1);
  game.FormKeyDown(kKeyUp);
  EXPECT_EQ(game.CurrentPiece.Rotation, GetParam().rotation);
}

INSTANTIATE_TEST_SUITE_P(Columns, RotatingTheStraightPiece,
                         ::testing::Values(TRotateCase{0, std::nullopt, 1}, TRotateCase{1, std::nullopt, 2},
                                           TRotateCase{1, TCell{1, 6}, 1}, TRotateCase{13, std::nullopt, 2},
                                           TRotateCase{14, std::nullopt, 1}));

// Shape 6 has 2 grids and shape 7 has 1, so both go back to 1. Shape 3 goes from 4 back to 1, and
// shape 5 simply moves from 3 to 4.
TEST_F(Tetris, RotationWrapsAfterTheLastGrid) {
  for (auto [shape, rotation, next] :
       {std::tuple{6, 2, 1}, std::tuple{7, 1, 1}, std::tuple{3, 4, 1}, std::tuple{5, 3, 4}}) {
    SetPiece(shape, rotation, 6, 5);
    game.FormKeyDown(kKeyUp);
    EXPECT_EQ(game.CurrentPiece.Rotation, next) << "shape " << shape;
  }
}

// Name is used as the test name. DropsTo is Y after the Down key, stepsToLand counts the ordinary
// falls before landing, and landed holds the piece cells expected on the board.
struct TDropCase {
  const char* name;
  int32_t shape, rotation;
  std::optional<TCell> filled;
  int32_t dropsTo;
  int32_t stepsToLand;
  std::vector<TCell> landed;
};

class Dropping : public Tetris, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(Dropping, StopsAboveTheFloorAndLandsByTheOrdinaryFall) {
  const TDropCase& c = GetParam();
  SetPiece(c.shape, c.rotation, 6, 1);
  if (c.filled) game.Board.Set(c.filled->X, c.filled->Y, 1);
  // A landing adds cells to the board, so a higher count than this shows the piece landed early.
  const int32_t before = game.Board.FilledCount();
  game.FormKeyDown(kKeyDown);
  EXPECT_EQ(game.CurrentPiece.Y, c.dropsTo);
  // The drop sets KeyLock, so the Left press just after it leaves X at 6.
  EXPECT_EQ(game.KeyLock, kSet);
  game.FormKeyDown(kKeyLeft);
  EXPECT_EQ(game.CurrentPiece.X, 6) << "keys wait for the next timer event";
  Frame();

  // Each step needs two timer events: the first leaves Y alone and the second moves it down one
  // row. For Square, the drop to 17 puts the piece on rows 18 and 19, and one step puts it on 19
  // and 20.
  for (int32_t step = 0; step < c.stepsToLand; ++step) {
    ASSERT_EQ(game.Board.FilledCount(), before) << "landed early, step " << step;
    // The step after a drop comes two timer events later.
    const int32_t y = game.CurrentPiece.Y;
    game.GameTimerTimer();
    EXPECT_EQ(game.CurrentPiece.Y, y);
    game.GameTimerTimer();
    EXPECT_EQ(game.CurrentPiece.Y, y + 1);
    Frame();
  }
  // The filled cell is added and the list is sorted by row, then column, to match the order of
  // FilledCells.
  std::vector<TCell> expected = c.landed;
  if (c.filled) expected.push_back(*c.filled);
  std::sort(expected.begin(), expected.end(),
            [](TCell a, TCell b) { return std::pair(a.Y, a.X) < std::pair(b.Y, b.X); });
  EXPECT_EQ(FilledCells(), expected);
  EXPECT_EQ(game.GameOver, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, Dropping,
    ::testing::Values(TDropCase{"Square", 7, 1, std::nullopt, 17, 1, {{6, 19}, {7, 19}, {6, 20}, {7, 20}}},
                      TDropCase{"FlatStraight", 6, 2, std::nullopt, 17, 2, {{6, 20}, {7, 20}, {8, 20}}},
                      TDropCase{"OntoABlock", 7, 1, TCell{7, 10}, 7, 0, {{6, 8}, {7, 8}, {6, 9}, {7, 9}}}),
    [](const auto& info) { return info.param.name; });

// The square's Y and whether landing there ends the game.
class LandingHeight : public Tetris, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(LandingHeight, EndsTheGameAtRowTwoOrAbove) {
  const auto [y, over] = GetParam();
  SetPiece(7, 1, 6, y);  // cells on rows y + 1 and y + 2
  // The cell under the square's left column makes the frame land it: 4 piece cells plus this one
  // gives 5. Per the cases, Y 1 and 2 end the game, while 3 and 10 don't.
  game.Board.Set(6, y + 3, 1);
  Frame();
  EXPECT_EQ(game.Board.FilledCount(), 5) << "landed";
  EXPECT_EQ(game.GameOver != 0, over);
}

INSTANTIATE_TEST_SUITE_P(Rows, LandingHeight,
                         ::testing::Values(std::pair{1, true}, std::pair{2, true}, std::pair{3, false},
                                           std::pair{10, false}));

// The number of full rows and the score they give together.
class FullRows : public Tetris, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(FullRows, GoTogetherInOneFrameForTheirPoints) {
  const auto [rows, points] = GetParam();
  SetPiece(7, 1, 6, 1);
  // With rows = 3, the marker sits on row 17 above full rows 18 to 20. After they go, it drops 3
  // rows to row 20.
  game.Board.Set(1, 20 - rows, 1);  // a marker above them
  for (int32_t y = 21 - rows; y <= 20; ++y) SetRows(y, {"###############"});
  Frame();
  EXPECT_EQ(game.Score, points);
  EXPECT_EQ(Row(20), "#..............") << "the marker moved down " << rows;
  // The square at the top has not landed, so only the marker is left.
  EXPECT_EQ(game.Board.FilledCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, FullRows,
                         ::testing::Values(std::pair{1, 100}, std::pair{2, 300}, std::pair{3, 500},
                                           std::pair{4, 1000}));

TEST_F(Tetris, OnePieceCompletingTwoRowsRemovesBothForThreeHundred) {
  // Rows 19 and 20 are missing only columns 6 and 7. One step moves the square from rows 18 and 19
  // down to 19 and 20, filling both rows. Rows 17 and 18 then drop to 19 and 20.
  SetRows(17, {"..............#", "#..............", "#####..########", "#####..########"});
  SetPiece(7, 1, 6, 17);
  Step();
  EXPECT_EQ(game.Score, 10 + 300);
  EXPECT_EQ(Row(19), "..............#");
  EXPECT_EQ(Row(20), "#..............");
  EXPECT_EQ(game.Board.FilledCount(), 2);
}

TEST_F(Tetris, TheLogoFallsAfter270PointsAndRestsOnTheFloor) {
  // This test reaches the logo by setting the score and spawning a piece.
  game.Score = 262;
  game.SpawnPiece();
  ASSERT_EQ(game.LogoActive, kSet);
  EXPECT_EQ(game.LogoRow, 2);
  const TPiece waiting = game.NextPiece;
  const int32_t hiddenX = game.CurrentPiece.X;

  Frame();
  // 12 green plus 14 blue tiles give 26, the number of cells in rows 17 to 20 once the logo has
  // landed.
  EXPECT_EQ(canvas.BoardCells(kGreenTile).size(), 12u) << "V and S";
  EXPECT_EQ(canvas.BoardCells(kBlueTile).size(), 14u) << "E and K, and no piece";
  game.FormKeyDown(kKeyLeft);
  EXPECT_EQ(game.CurrentPiece.X, hiddenX - 1) << "keys still move the hidden piece";

  // Fifteen steps carry LogoRow from 2 to 17 while the logo keeps falling. The next step ends it.
  for (int32_t row = 3; row < 18; ++row) {
    Step();
    ASSERT_EQ(game.LogoActive, kSet) << "row " << row;
  }
  Step();
  EXPECT_EQ(game.LogoActive, 0);
  EXPECT_EQ(Row(16), "...............");
  EXPECT_EQ(Row(17), ".#...#.........");
  EXPECT_EQ(Row(18), ".#...####.###.#");
  EXPECT_EQ(Row(19), "..#.#.##..#.##.");
  EXPECT_EQ(Row(20), "...#..#####.#.#");
  EXPECT_EQ(game.Score, 282);
  // After the logo lands, the piece waiting in the preview becomes current at row 1.
  EXPECT_EQ(game.CurrentPiece.Shape, waiting.Shape) << "the hidden piece never lands";
  EXPECT_EQ(game.CurrentPiece.Y, 1);
  EXPECT_EQ(game.LogoShown, kSet);
}

// Frames normally judge every position before the next step. If steps ever outran
// them, the landing still writes nothing below the floor.
struct TPastFloorCase {
  // A piece placed at a Y at or past the floor, and the cells it should fill.
  int32_t shape, rotation, y;
  std::vector<TCell> landed;
};

class PastTheFloor : public Tetris, public ::testing::WithParamInterface<TPastFloorCase> {};

TEST_P(PastTheFloor, APieceLandsOnTheFloor) {
  const TPastFloorCase& c = GetParam();
  // A square at Y 19 would cover rows 20 and 21. The frame still puts it on rows 19 and 20. The
  // vertical straight uses grid column 1, so it fills column 7.
  SetPiece(c.shape, c.rotation, 6, c.y);
  Frame();
  EXPECT_EQ(FilledCells(), c.landed);
  EXPECT_EQ(game.GameOver, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, PastTheFloor,
    ::testing::Values(TPastFloorCase{7, 1, 19, {{6, 19}, {7, 19}, {6, 20}, {7, 20}}},  // one row too far
                      TPastFloorCase{7, 1, 30, {{6, 19}, {7, 19}, {6, 20}, {7, 20}}},
                      TPastFloorCase{6, 1, 25, {{7, 18}, {7, 19}, {7, 20}}},
                      TPastFloorCase{6, 2, 40, {{6, 20}, {7, 20}, {8, 20}}}));

TEST_F(Tetris, ALogoPastTheFloorLandsOnIt) {
  // LogoShown is set along with LogoActive, as it is after the logo has fallen in the test above.
  game.LogoActive = kSet;
  game.LogoShown = kSet;
  game.LogoRow = 30;
  Frame();
  EXPECT_EQ(game.LogoActive, 0);
  EXPECT_EQ(Row(17), ".#...#.........");
  EXPECT_EQ(Row(20), "...#..#####.#.#");
  EXPECT_EQ(game.Board.FilledCount(), kLogoCellCount);
}

// There are 7 shapes with 4 grids each. Grids past RotationCount must be empty. The straight,
// shape 6, has 3 cells and 2 rotations, and the square, shape 7, has 1 rotation.
TEST(TetrisShapes, MatchTheirRotationCountsAndCellCounts) {
  const int cellCounts[7] = {4, 4, 4, 4, 4, 3, 4};
  const int rotationCounts[7] = {4, 4, 4, 4, 4, 2, 1};
  for (int s = 0; s < 7; ++s) {
    EXPECT_EQ(Shapes[size_t(s)].RotationCount, rotationCounts[s]) << "shape " << s + 1;
    for (int g = 0; g < 4; ++g) {
      int cells = 0;
      // Cell values are summed, so the counts match only when each filled cell holds 1.
      for (uint8_t v : Shapes[size_t(s)].Grids[size_t(g)].Cells) cells += v;
      EXPECT_EQ(cells, g < rotationCounts[s] ? cellCounts[s] : 0) << "shape " << s + 1 << " grid " << g + 1;
    }
  }
}

}  // namespace
}  // namespace games_test
