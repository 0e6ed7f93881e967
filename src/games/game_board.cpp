/*
 * Answers filled-cell queries: board rows use 1-based columns, letters use 0-based columns and
 * rows.
 */
#include "games/game_board.h"

namespace games {

bool TBoard::RowFull(int32_t Y) const {
  // Columns run from 1 to kColumns inclusive.
  for (int32_t x = 1; x <= kColumns; ++x)
    if (!Filled(x, Y)) return false;
  return true;
}

int32_t TBoard::FilledCount() const {
  int32_t count = 0;
  for (uint8_t cell : cells_) count += cell != 0;
  return count;
}

std::vector<TCell> TLetter::FilledCells() const {
  std::vector<TCell> cells;
  for (int32_t row = 0; row < Height; ++row)
    for (int32_t column = 0; column < Width; ++column)
      if (Filled(column, row)) cells.push_back({column, row});
  return cells;
}

}  // namespace games
