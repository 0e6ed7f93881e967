// The seven Tetris pieces: each has one to four rotation grids of 3 x 3 cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace games {

// Grid cell (c, r), column and row 0..2 with row 0 at the top, at index r * 3 + c;
// 1 filled, 0 empty.
struct TGrid {
  std::array<uint8_t, 9> Cells{};
  bool Filled(int32_t Column, int32_t Row) const { return Cells[size_t(Row * 3 + Column)] != 0; }
  bool ColumnUsed(int32_t Column) const;
  bool RowUsed(int32_t Row) const;
  // The lowest grid row holding a filled cell; -1 for an empty grid.
  int32_t LowestRow() const;
};

struct TShape {
  uint8_t RotationCount = 0;
  std::array<TGrid, 4> Grids{};  // grids beyond RotationCount stay empty
};

constexpr int32_t kShapeCount = 7;
// Shape s (1..7) at index s - 1.
extern const std::array<TShape, kShapeCount> Shapes;

}  // namespace games
