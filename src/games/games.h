// Nibbles and Tetris, the two games offered beside the install progress. One game
// runs at a time on the shared 15 x 20 board; a 200 ms timer moves things, every
// rendered frame draws the game and judges the new position (eating, collisions,
// landing, full rows), and the arrow keys steer.
//
// TGames holds all game state and knows nothing of windows: the front end's values
// come through TGameHost, drawing goes to a TGameCanvas. Callers:
//   - InitGameTables when the installation starts (EndGame also runs it);
//   - StartGame after the front end has entered the game stage and applied its preset;
//   - GameTimerTimer from the 200 ms game timer;
//   - GameFrame on every rendered frame of the game stage;
//   - FormKeyDown with every key of the main window.
#pragma once

#include <array>
#include <cstdint>

#include "games/game_board.h"
#include "games/game_canvas.h"
#include "games/game_host.h"
#include "games/tetris_shapes.h"

namespace games {

// Virtual-key codes of the arrow keys; every other key is ignored.
enum : uint16_t { kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

// Flags shared as integers use 0 and -1.
constexpr int32_t kSet = -1;

// Marks NextPiece as not yet drawn.
constexpr uint8_t kAbsentRotation = 177;

struct TPiece {
  std::array<TGrid, 4> Grids{};
  int32_t X = 0, Y = 0;  // board cell of the grid's top-left corner
  uint8_t Rotation = 0;  // 1..RotationCount
  uint8_t Shape = 0;     // 1..7
  uint8_t RotationCount = 0;

  bool Absent() const { return Rotation == kAbsentRotation; }
  // The grid of the current rotation; an empty grid for a piece never drawn.
  const TGrid& Grid() const;
};

struct TFoodItem {
  int32_t Active = 0;  // 0 / -1
  int32_t X = 0, Y = 0;
};

// Room for a snake over every cell of the board; growth stops there.
constexpr int32_t kSnakeCapacity = kCells;
constexpr int32_t kFoodCapacity = 100;
// The refill rule keeps this many food items on the board.
constexpr int32_t kFoodRefill = 10;
// Scores after which each game shows its bonus logo, once per game.
constexpr int32_t kNibblesLogoScore = 700;
constexpr int32_t kTetrisLogoScore = 270;

class TGames {
 public:
  explicit TGames(TGameHost GameHost = {});

  TGameHost Host;

  // ---- shared state ----
  TBoard Board;
  int32_t Score = 0;
  int32_t GameOver = 0;       // set by the rules; the next timer event ends the game
  int32_t TickCounter = 1;    // timer events since the last step; keeps its phase across games
  int32_t TickThreshold = 2;  // a step when TickCounter, incremented, exceeds it
  int32_t KeyLock = 0;        // keys are ignored while set
  int32_t LogoShown = 0;      // the bonus logo was triggered in this game
  int32_t LogoActive = 0;     // the bonus is pending (Nibbles) or falling (Tetris)
  int32_t LogoRow = 1;        // row of the falling logo (Tetris)

  // ---- Nibbles ----
  std::array<TCell, kSnakeCapacity> Snake{};  // segment 0 is the head
  int32_t SnakeLength = 3;
  int32_t SnakeDX = 1, SnakeDY = 0;
  std::array<TFoodItem, kFoodCapacity> Food{};
  int32_t FoodCount = 0;  // drives the refill; not always the number of active items

  // ---- Tetris ----
  TPiece CurrentPiece, NextPiece;

  // ---- machinery ----
  // Clears the board and resets both games: snake of 3 at (7, 10) moving right,
  // no food, no next piece.
  void InitGameTables();
  void StartGame();
  void GameTimerTimer();
  void GameFrame(TGameCanvas& Canvas);
  void FormKeyDown(uint16_t Key);
  // Back to the game-choice screen with the preset re-applied and fresh tables.
  void EndGame();
  void DrawTile(TGameCanvas& Canvas, int32_t X, int32_t Y, int32_t Kind) const;
  void DrawNextTile(TGameCanvas& Canvas, int32_t X, int32_t Y) const;

  // ---- Nibbles ----
  void SnakeStep();
  void NibblesFrame(TGameCanvas& Canvas);
  void NibblesKeys(uint16_t Key);
  void PlaceFood();
  // A random cell that no snake segment and no active food item covers. False
  // (and the cell unchanged) when the board has no such cell left.
  bool FindFreeCell(int32_t& X, int32_t& Y);

  // ---- Tetris ----
  void SpawnPiece();
  void PieceStep();
  void TetrisFrame(TGameCanvas& Canvas);
  void TetrisKeys(uint16_t Key);
  void RemoveRow(int32_t Y);

  bool NibblesChosen() const { return !Host.GameChoice || Host.GameChoice() != kChoiceTetris; }

 private:
  // Machinery.
  void SetTimer(bool Enabled);
  void ReseedRandom();
  bool ViewerOpen() const { return Host.NfoOpen && Host.NfoOpen(); }

  // Nibbles.
  void ResetNibbles();
  void EatFood(int32_t Item);
  void GrowSnake();
  bool HeadOffBoard() const;
  bool HeadOnBody() const;
  bool CellTaken(int32_t X, int32_t Y) const;
  void RefillFood();
  void LayLogoFood();
  void ClearFoodForBonus();

  // Tetris.
  void ResetTetris();
  void PickRandomPiece(TPiece& Piece);
  void DrawPreview(TGameCanvas& Canvas) const;
  void DrawLogo(TGameCanvas& Canvas) const;
  bool PieceRests() const;
  void LandPiece();
  bool LogoRests() const;
  void LandLogo();
  void RemoveFullRows();
  void MoveLeft();
  void MoveRight();
  void Rotate();
  void Drop();
  bool FitsAt(const TGrid& Grid, int32_t X, int32_t Y) const;
  template <typename F>
  void ForEachLogoCell(F Visit) const;
};

}  // namespace games
