#include "games/tetris_shapes.h"

namespace games {

namespace {

// A grid written as its three rows, top to bottom: "#.. / ##. / .#.".
constexpr TGrid G(const char (&Rows)[16]) {
  TGrid grid;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) grid.Cells[size_t(r * 3 + c)] = Rows[r * 6 + c] == '#' ? 1 : 0;
  return grid;
}

}  // namespace

// Shapes 1 and 2 repeat their two grids so that four turns bring them back; shape
// 6 is the straight piece of three cells, shape 7 the square in the lower left.
const std::array<TShape, kShapeCount> Shapes = {{
    {4, {G("#.. / ##. / .#."), G("... / .## / ##."), G("#.. / ##. / .#."), G("... / .## / ##.")}},
    {4, {G("..# / .## / .#."), G("##. / .## / ..."), G("..# / .## / .#."), G("##. / .## / ...")}},
    {4, {G(".#. / .## / .#."), G(".#. / ### / ..."), G(".#. / ##. / .#."), G("... / ### / .#.")}},
    {4, {G("#.. / #.. / ##."), G("... / ..# / ###"), G(".## / ..# / ..#"), G("### / #.. / ...")}},
    {4, {G("..# / ..# / .##"), G("### / ..# / ..."), G("##. / #.. / #.."), G("... / #.. / ###")}},
    {2, {G(".#. / .#. / .#."), G("... / ### / ...")}},
    {1, {G("... / ##. / ##.")}},
}};

bool TGrid::ColumnUsed(int32_t Column) const { return Filled(Column, 0) || Filled(Column, 1) || Filled(Column, 2); }

bool TGrid::RowUsed(int32_t Row) const { return Filled(0, Row) || Filled(1, Row) || Filled(2, Row); }

int32_t TGrid::LowestRow() const {
  for (int32_t row = 2; row >= 0; --row)
    if (RowUsed(row)) return row;
  return -1;
}

}  // namespace games
