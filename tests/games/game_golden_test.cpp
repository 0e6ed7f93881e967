// Whole frames of a Nibbles and a Tetris position drawn through the surface
// canvas, held to recorded checksums: tile placement, the board frame and the
// preview all show here. The tile pictures are made by the test. Set
// VESK_GOLDEN_OUT to a folder to get the frames as BMP files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_fixture.h"
#include "games/dib_game_canvas.h"

namespace games_test {
namespace {

using namespace games;

uint64_t Fnv1a(uint64_t h, const TFastDIB& surface) {
  const int32_t bytes = surface.BytesPerRow - surface.Gap;
  for (int32_t y = 0; y < surface.AbsHeight; ++y)
    for (int32_t x = 0; x < bytes; ++x) {
      h ^= surface.Rows[size_t(y)][x];
      h *= 1099511628211ull;
    }
  return h;
}

// A 12 x 12 stone with a light top-left edge and a dark bottom-right one.
void MakeTile(TFastDIB& tile, uint8_t r, uint8_t g, uint8_t b) {
  tile.SetSize(kTileSize, kTileSize, 24);
  for (int32_t y = 0; y < kTileSize; ++y)
    for (int32_t x = 0; x < kTileSize; ++x) {
      const int shade = x == 0 || y == 0 ? 60 : x == 11 || y == 11 ? -60 : (x * y) % 7 * 4;
      auto channel = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + shade, 0, 255)); };
      tile.SetPixel(kTileSize - 1 - y, x, MakePixelColor(channel(r), channel(g), channel(b)));
    }
}

void WriteBmp(const TFastDIB& s, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const uint32_t pixels = uint32_t(s.Size), fileSize = 54 + pixels;
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
  };
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(s.Width));
  put32(22, uint32_t(s.Height));
  header[26] = 1;
  header[28] = 24;
  put32(34, pixels);
  std::fwrite(header, 1, sizeof header, f);
  std::fwrite(s.Bits, 1, pixels, f);
  std::fclose(f);
}

class GoldenFrame : public GameTest {
 protected:
  TFastDIB picture, frame, green, blue;

  void SetUp() override {
    picture.SetSize(422, 384, 24);
    for (int32_t y = 0; y < picture.AbsHeight; ++y)
      for (int32_t x = 0; x < picture.Width; ++x)
        picture.SetPixel(y, x, MakePixelColor(uint8_t(x / 2), uint8_t(y / 2), uint8_t((x + y) / 4)));
    frame.SetSize(422, 384, 24);
    MakeTile(green, 70, 170, 70);
    MakeTile(blue, 70, 110, 210);
  }

  // As the renderer does: the frame composed from the picture, then the game on top.
  uint64_t RenderChecksum(const char* name) {
    frame.CopyRect(picture, 0, 0, picture.Width, picture.Height, 0, 0);
    TDibGameCanvas dib(picture, frame, &green, &blue);
    game.GameFrame(dib);
    if (const char* out = std::getenv("VESK_GOLDEN_OUT")) {
      WriteBmp(frame, std::string(out) + "/" + name + "_frame.bmp");
      WriteBmp(picture, std::string(out) + "/" + name + "_picture.bmp");
    }
    return Fnv1a(Fnv1a(1469598103934665603ull, frame), picture);
  }
};

TEST_F(GoldenFrame, NibblesPosition) {
  front.ClockMs = 45'296'789;
  Start(kNibbles);
  Press({kKeyUp});
  Steps(3);
  Press({kKeyLeft});
  Steps(2);
  const uint64_t sum = RenderChecksum("nibbles");
  EXPECT_EQ(sum, 0x36fea8d007874314ull) << std::hex << "0x" << sum;
}

TEST_F(GoldenFrame, TetrisPosition) {
  front.ClockMs = 45'296'789;
  Start(kTetris);
  SetRows(17, {"...#...........", "#.###....#.####", "####.#####.####", "##############."});
  Press({kKeyRight, kKeyRight, kKeyUp});
  Steps(4);
  const uint64_t sum = RenderChecksum("tetris");
  EXPECT_EQ(sum, 0xadbc695d9b12d8e8ull) << std::hex << "0x" << sum;
}

TEST(DibGameCanvas, DrawsNothingWithoutTilePicturesOrAnUnsizedPicture) {
  TFastDIB picture, frame;
  frame.SetSize(422, 384, 24);
  frame.Clear(0x123456);
  TDibGameCanvas dib(picture, frame, nullptr, nullptr);
  dib.DrawTilePicture(kGreenTile, 41, 73);
  dib.DrawBoardFrame();
  dib.PrintFrame(231, 220, "[Game info]");
  dib.DrawProgressPanel();
  for (int32_t y = 0; y < frame.AbsHeight; ++y)
    for (int32_t x = 0; x < frame.Width; ++x) ASSERT_EQ(frame.GetPixel(y, x), 0x123456u);
}

}  // namespace
}  // namespace games_test
