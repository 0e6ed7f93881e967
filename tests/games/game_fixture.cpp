#include "game_fixture.h"

#include <algorithm>

namespace games_test {

// Keeps only tiles on the 12-pixel grid whose cell 0 sits at pixel (29, 61): X 41, Y 73 gives cell
// (1, 1). The bounds still admit the column and row just outside the board, e.g. X 221 is column
// 16 and Y 313 is row 21, and they drop the preview tile at X 296.
std::vector<TCell> TRecordingCanvas::BoardCells(int32_t Kind) const {
  std::vector<TCell> cells;
  for (const TTileCall& t : Tiles)
    if (t.Kind == Kind && (t.X - 29) % 12 == 0 && (t.Y - 61) % 12 == 0 && t.X < 224 && t.Y < 316)
      cells.push_back({(t.X - 29) / 12, (t.Y - 61) / 12});
  return cells;
}

bool TRecordingCanvas::HasText(int32_t X, int32_t Y, const std::string& Text) const {
  return std::find(Texts.begin(), Texts.end(), TTextCall{X, Y, Text}) != Texts.end();
}

games::TGameHost TFrontEnd::Host() {
  games::TGameHost host;
  host.GameChoice = [this] { return GameChoice; };
  host.NfoOpen = [this] { return NfoOpen; };
  host.SetInstallStage = [this](uint8_t stage) { InstallStage = stage; };
  host.ApplyPreset = [this] { ++PresetsApplied; };
  host.SetTimerEnabled = [this](bool on) { TimerEnabled = on; };
  host.TimeOfDayMs = [this] { return ClockMs; };
  return host;
}

void GameTest::Start(int32_t Choice) {
  front.InstallStage = 3;
  front.GameChoice = Choice;
  game.StartGame();
}

void GameTest::Frame() {
  canvas.Clear();
  game.GameFrame(canvas);
}

// Ten events bound the loop, so a game whose counter never comes back to 1, as while the viewer is
// open, still returns and draws a frame.
void GameTest::Step() {
  // The counter starts again from 1 exactly on the event that steps.
  for (int guard = 0; guard < 10; ++guard) {
    game.GameTimerTimer();
    if (game.TickCounter == 1) break;
  }
  Frame();
}

void GameTest::Steps(int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) Step();
}

void GameTest::Press(std::initializer_list<uint16_t> Keys) {
  for (uint16_t key : Keys) game.FormKeyDown(key);
}

void GameTest::ClearFood() {
  for (auto& item : game.Food) item = {};
}

// Only the first Cells.size() segments are written; segments past the new length keep their old
// cells.
void GameTest::SetSnake(const std::vector<TCell>& Cells) {
  game.SnakeLength = int32_t(Cells.size());
  std::copy(Cells.begin(), Cells.end(), game.Snake.begin());
}

void GameTest::SetPiece(int32_t Shape, int32_t Rotation, int32_t X, int32_t Y) {
  games::TPiece& p = game.CurrentPiece;
  p.Grids = games::Shapes[size_t(Shape - 1)].Grids;
  p.RotationCount = games::Shapes[size_t(Shape - 1)].RotationCount;
  p.Shape = uint8_t(Shape);
  p.Rotation = uint8_t(Rotation);
  p.X = X;
  p.Y = Y;
}

void GameTest::SetRows(int32_t FirstRow, const std::vector<std::string>& Rows) {
  for (size_t i = 0; i < Rows.size(); ++i)
    for (int32_t x = 1; x <= games::kColumns; ++x)
      game.Board.Set(x, FirstRow + int32_t(i), Rows[i][size_t(x - 1)] == '#' ? 1 : 0);
}

std::string GameTest::Row(int32_t Y) const {
  std::string row;
  for (int32_t x = 1; x <= games::kColumns; ++x) row += game.Board.Filled(x, Y) ? '#' : '.';
  return row;
}

int32_t GameTest::ActiveFood() const {
  return int32_t(std::count_if(game.Food.begin(), game.Food.end(), [](const auto& f) { return f.Active != 0; }));
}

}  // namespace games_test
