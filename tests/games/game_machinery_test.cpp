// The machinery both games share: the step clock, the end of a game, the keys,
// the per-frame routine and the pause while the NFO viewer is open.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace games_test {
namespace {

using namespace games;

// Timer events until the snake's head moves.
int EventsUntilTheSnakeMoves(TGames& game) {
  const TCell head = game.Snake[0];
  for (int events = 1; events <= 10; ++events) {
    game.GameTimerTimer();
    if (!(game.Snake[0] == head)) return events;
  }
  return -1;
}

struct TPhaseCase {
  int32_t tickCounter;  // as the previous game left it
  int firstStepOn;      // timer event of the first step
};

class StepClock : public GameTest, public ::testing::WithParamInterface<TPhaseCase> {};

TEST_P(StepClock, FirstStepFollowsThePhaseAndThenEverySecondEvent) {
  game.TickCounter = GetParam().tickCounter;
  Start(kNibbles);
  ClearFood();
  EXPECT_EQ(EventsUntilTheSnakeMoves(game), GetParam().firstStepOn);
  EXPECT_EQ(EventsUntilTheSnakeMoves(game), 2);
  EXPECT_EQ(EventsUntilTheSnakeMoves(game), 2);
}

INSTANTIATE_TEST_SUITE_P(Phases, StepClock, ::testing::Values(TPhaseCase{1, 2}, TPhaseCase{2, 1}));

TEST_F(GameTest, TheTickPhaseCarriesOverIntoTheNextGame) {
  Start(kNibbles);
  game.GameTimerTimer();  // counter 2: half-way to a step
  game.GameOver = kSet;
  game.GameTimerTimer();  // ends the game, the counter stays
  ASSERT_EQ(front.InstallStage, 2);
  Start(kNibbles);
  ClearFood();
  EXPECT_EQ(EventsUntilTheSnakeMoves(game), 1);
}

TEST_F(GameTest, EveryTimerEventRestartsTheTimerAndLeavesKeysFree) {
  Start(kTetris);
  EXPECT_TRUE(front.TimerEnabled);
  for (int i = 0; i < 4; ++i) {
    game.GameTimerTimer();
    EXPECT_TRUE(front.TimerEnabled);
    EXPECT_EQ(game.KeyLock, 0);
  }
}

TEST_F(GameTest, GameOverKeepsTheGameStillUntilTheNextTimerEventEndsIt) {
  Start(kNibbles);
  ClearFood();
  Steps(9);  // right along row 10 onto column 16
  ASSERT_EQ(game.GameOver, kSet);
  game.Score = 1234;
  const TCell head = game.Snake[0];
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(canvas.BoardCells(kGreenTile).front(), head) << "still drawn";
    EXPECT_TRUE(canvas.HasText(231, 250, "Score: 1234"));
  }

  game.GameTimerTimer();
  EXPECT_EQ(front.InstallStage, 2) << "back to the game choice";
  EXPECT_EQ(front.PresetsApplied, 1);
  EXPECT_FALSE(front.TimerEnabled);
  EXPECT_EQ(game.Snake[0], (TCell{7, 10})) << "tables reset for the next game";
  EXPECT_TRUE(game.NextPiece.Absent());
  EXPECT_EQ(game.Board.FilledCount(), 0);
  EXPECT_EQ(game.Score, 1234) << "kept, though no longer shown";

  Start(kTetris);
  EXPECT_EQ(game.Score, 0);
  EXPECT_EQ(game.GameOver, 0);
  Frame();
  EXPECT_TRUE(canvas.HasText(231, 250, "Score: 0"));
}

TEST_F(GameTest, FrameShowsTheProgressPanelAndTheScoreBeforeTheBoard) {
  Start(kNibbles);
  game.Score = 800;
  Frame();
  ASSERT_GE(canvas.Calls.size(), 4u);
  EXPECT_EQ(canvas.Calls[0], "progress panel");
  EXPECT_EQ(canvas.Texts[0], (TTextCall{231, 220, "[Game info]"}));
  EXPECT_EQ(canvas.Texts[1], (TTextCall{231, 250, "Score: 800"}));
  EXPECT_EQ(canvas.Calls[3], "board frame");
}

// What the keys can change, for both games.
struct TKeyState {
  int32_t dx, dy, x, y, rotation;
  friend bool operator==(const TKeyState&, const TKeyState&) = default;
};
TKeyState KeyState(const TGames& g) {
  return {g.SnakeDX, g.SnakeDY, g.CurrentPiece.X, g.CurrentPiece.Y, g.CurrentPiece.Rotation};
}

class OtherKeys : public GameTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(OtherKeys, ChangeNothingInEitherGame) {
  for (int32_t choice : {kNibbles, kTetris}) {
    Start(choice);
    SetPiece(6, 1, 6, 5);
    const TKeyState before = KeyState(game);
    game.FormKeyDown(GetParam());
    EXPECT_EQ(KeyState(game), before) << "choice " << choice;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, OtherKeys, ::testing::Values(0, 13, 27, 32, 36, 41, 65, 37 + 256, 0xFFFF));

TEST_F(GameTest, ArrowsAreIgnoredWhileKeysAreLocked) {
  for (int32_t choice : {kNibbles, kTetris}) {
    Start(choice);
    SetPiece(6, 1, 6, 5);
    game.KeyLock = kSet;
    const TKeyState before = KeyState(game);
    Press({kKeyLeft, kKeyUp, kKeyRight, kKeyDown});
    EXPECT_EQ(KeyState(game), before) << "choice " << choice;
  }
}

TEST_F(GameTest, AnArrowOnTheChoiceScreenSteersTheNextNibblesGame) {
  game.InitGameTables();
  front.GameChoice = kNibbles;  // the last game played
  Press({kKeyUp});
  Start(kNibbles);
  ClearFood();
  Step();
  EXPECT_EQ(game.Snake[0], (TCell{7, 9}));
}

// While the NFO viewer is open no frame judges the game, so the timer must not
// move it either; it goes on from the same phase once the viewer closes.
class ViewerPause : public GameTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ViewerPause, NothingMovesWhileTheViewerIsOpen) {
  Start(GetParam());
  ClearFood();
  SetPiece(7, 1, 6, 1);
  game.GameTimerTimer();  // half-way to a step
  const TCell head = game.Snake[0];
  const int32_t pieceY = game.CurrentPiece.Y;

  front.NfoOpen = true;
  for (int i = 0; i < 50; ++i) game.GameTimerTimer();
  EXPECT_EQ(game.Snake[0], head);
  EXPECT_EQ(game.CurrentPiece.Y, pieceY);
  EXPECT_EQ(game.TickCounter, 2);

  front.NfoOpen = false;
  game.GameTimerTimer();  // the step that was due
  EXPECT_TRUE(GetParam() == kNibbles ? game.Snake[0] == (TCell{8, 10}) : game.CurrentPiece.Y == pieceY + 1);
}

TEST_P(ViewerPause, AGameOverWaitsForTheViewerToClose) {
  Start(GetParam());
  game.GameOver = kSet;
  front.NfoOpen = true;
  game.GameTimerTimer();
  EXPECT_EQ(front.InstallStage, 3);
  EXPECT_EQ(front.PresetsApplied, 0) << "the viewer's picture is left alone";
  front.NfoOpen = false;
  game.GameTimerTimer();
  EXPECT_EQ(front.InstallStage, 2);
  EXPECT_EQ(front.PresetsApplied, 1);
}

INSTANTIATE_TEST_SUITE_P(Games, ViewerPause, ::testing::Values(kNibbles, kTetris),
                         [](const auto& info) { return info.param == kNibbles ? "Nibbles" : "Tetris"; });

TEST(GameTiles, TilesOfOtherKindsDrawNothingAndThePreviewSitsRightOfTheBoard) {
  TGames game;
  TRecordingCanvas canvas;
  for (int32_t kind : {0, 3, -1, 255}) game.DrawTile(canvas, 5, 5, kind);
  EXPECT_TRUE(canvas.Tiles.empty());
  game.DrawTile(canvas, 1, 1, kGreenTile);
  game.DrawTile(canvas, 15, 20, kBlueTile);
  game.DrawNextTile(canvas, 6, 1);
  EXPECT_EQ(canvas.Tiles, (std::vector<TTileCall>{{1, 41, 73}, {2, 209, 301}, {2, 296, 280}}));
}

}  // namespace
}  // namespace games_test
