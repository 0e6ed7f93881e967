// The board both games are played on, where its cells appear in the frame, and
// the block letters of the bonus logo that both games show once per game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace games {

// Cells (X, Y) with X = 1..15 left to right and Y = 1..20 top to bottom.
constexpr int32_t kColumns = 15;
constexpr int32_t kRows = 20;
constexpr int32_t kCells = kColumns * kRows;

// Tiles are 12 x 12 pictures; cell (X, Y) has its top-left corner at display point
// (12 X + 29, 12 Y + 61) of the frame, so the board covers x 41..220, y 73..312.
constexpr int32_t kTileSize = 12;
constexpr int32_t TileLeft(int32_t X) { return kTileSize * X + 29; }
constexpr int32_t TileTop(int32_t Y) { return kTileSize * Y + 61; }
// The next-piece preview uses the same grid shifted to the right of the board.
constexpr int32_t PreviewLeft(int32_t X) { return kTileSize * X + 224; }
constexpr int32_t PreviewTop(int32_t Y) { return kTileSize * Y + 268; }

// Tile pictures: green stone (the snake, settled blocks) and blue stone (food,
// the falling piece). Any other kind draws nothing.
enum TTileKind : int32_t { kGreenTile = 1, kBlueTile = 2 };

struct TCell {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TCell&, const TCell&) = default;
};

constexpr bool InsideBoard(int32_t X, int32_t Y) { return X >= 1 && X <= kColumns && Y >= 1 && Y <= kRows; }

// Tetris's settled cells, 0 empty and 1 filled, stored column by column.
// Reads outside the board answer empty and writes outside it are dropped, so a
// piece that somehow got past the floor can never reach memory beside the board.
class TBoard {
 public:
  uint8_t At(int32_t X, int32_t Y) const { return InsideBoard(X, Y) ? cells_[Index(X, Y)] : 0; }
  bool Filled(int32_t X, int32_t Y) const { return At(X, Y) != 0; }
  void Set(int32_t X, int32_t Y, uint8_t Value) {
    if (InsideBoard(X, Y)) cells_[Index(X, Y)] = Value;
  }
  void Clear() { cells_.fill(0); }
  bool RowFull(int32_t Y) const;
  int32_t FilledCount() const;
  // The raw storage: byte (X - 1) * 20 + (Y - 1).
  const std::array<uint8_t, kCells>& Cells() const { return cells_; }

 private:
  static constexpr size_t Index(int32_t X, int32_t Y) { return size_t((X - 1) * kRows + (Y - 1)); }
  std::array<uint8_t, kCells> cells_{};
};

// One block letter of the logo: up to 5 columns by 4 rows, '#' filled.
struct TLetter {
  int32_t Width = 0, Height = 0;
  std::array<const char*, 4> Rows{};
  bool Filled(int32_t Column, int32_t Row) const { return Rows[size_t(Row)][Column] == '#'; }
  // Filled cells as (column, row) offsets, row by row from the top, left to right.
  std::vector<TCell> FilledCells() const;
};

// The word VESK: V is 5 x 4, the other three are 3 x 3. 26 filled cells together.
inline constexpr std::array<TLetter, 4> LogoLetters = {{
    {5, 4, {"#...#", "#...#", ".#.#.", "..#.."}},
    {3, 3, {"###", "##.", "###", ""}},
    {3, 3, {".##", ".#.", "##.", ""}},
    {3, 3, {"#.#", "##.", "#.#", ""}},
}};
constexpr int32_t kLogoCellCount = 26;

}  // namespace games
