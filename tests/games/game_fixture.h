// A game wired to a stand-in front end (fixed clock, settable choice and viewer
// state) and a canvas that records what the game draws, plus small helpers to
// play it by script: timer events, frames, keys and board rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "games/games.h"

namespace games_test {

using games::TCell;

struct TTileCall {
  int32_t Kind, X, Y;
  friend bool operator==(const TTileCall&, const TTileCall&) = default;
};
struct TTextCall {
  int32_t X, Y;
  std::string Text;
  friend bool operator==(const TTextCall&, const TTextCall&) = default;
};

class TRecordingCanvas : public games::TGameCanvas {
 public:
  std::vector<TTileCall> Tiles;
  std::vector<TTextCall> Texts;
  // Every call in order: "tile", "text", "board frame", "progress panel".
  std::vector<std::string> Calls;

  void DrawTilePicture(int32_t Kind, int32_t X, int32_t Y) override {
    Tiles.push_back({Kind, X, Y});
    Calls.push_back("tile");
  }
  void PrintFrame(int32_t X, int32_t Y, const std::string& Text) override {
    Texts.push_back({X, Y, Text});
    Calls.push_back("text");
  }
  void DrawBoardFrame() override { Calls.push_back("board frame"); }
  void DrawProgressPanel() override { Calls.push_back("progress panel"); }

  void Clear() {
    Tiles.clear();
    Texts.clear();
    Calls.clear();
  }
  // Board cells of the tiles of Kind drawn on the board's grid, in drawing order.
  std::vector<TCell> BoardCells(int32_t Kind) const;
  bool HasText(int32_t X, int32_t Y, const std::string& Text) const;
};

// The program state the games read and write, kept here instead.
struct TFrontEnd {
  int32_t GameChoice = -1;
  bool NfoOpen = false;
  uint8_t InstallStage = 2;
  int32_t PresetsApplied = 0;
  bool TimerEnabled = false;
  uint32_t ClockMs = 45'296'789;  // 12:34:56.789

  games::TGameHost Host();
};

constexpr int32_t kNibbles = -1;
constexpr int32_t kTetris = 0;

class GameTest : public ::testing::Test {
 protected:
  TFrontEnd front;
  games::TGames game{front.Host()};
  TRecordingCanvas canvas;

  // What the main window does on a click into the game area.
  void Start(int32_t Choice);
  // One rendered frame of the game stage (the canvas keeps only this frame).
  void Frame();
  // Timer events up to and including the next one that makes a step, then a frame.
  void Step();
  void Steps(int32_t Count);
  void Press(std::initializer_list<uint16_t> Keys);
  // Nibbles: no food anywhere, so a scripted path eats nothing by chance.
  void ClearFood();
  // Nibbles: the snake laid on Cells, head first.
  void SetSnake(const std::vector<TCell>& Cells);
  // Tetris: the current piece as shape (1..7) in rotation at (X, Y).
  void SetPiece(int32_t Shape, int32_t Rotation, int32_t X, int32_t Y);
  // Tetris: rows written as 15 characters, '#' filled, placed from row FirstRow down.
  void SetRows(int32_t FirstRow, const std::vector<std::string>& Rows);
  std::string Row(int32_t Y) const;
  int32_t ActiveFood() const;
};

}  // namespace games_test
