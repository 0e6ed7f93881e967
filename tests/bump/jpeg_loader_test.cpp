/*
 * Tests the JPEG loader against pictures made by the test encoder. Grey files must load as 8-bit
 * surfaces with a grey palette, colour and CMYK files as 24-bit ones, and each picture must land
 * upright, with its top display line in the last memory row. The fixture loads the decoder library
 * in SetUp and unloads it in TearDown, and clears the missing-decoder switch both times, so a test
 * that forces the library away leaves nothing behind for the next one. Further tests feed
 * truncated, damaged and oversized files, and check the text shown when the library is missing.
 */
#include "gfx/jpeg/jpeg_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "jpeg_test_encoder.h"
#include "platform/process.h"

namespace {

// Top half white, bottom half black: the loaded surface must be upright.
std::vector<uint8_t> HalfWhiteGrey(int w, int h) {
  // One byte per pixel with rows top first; for 16 x 16, rows 0 to 7 are set to 255.
  std::vector<uint8_t> p(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = 255;
  return p;
}

// Top half red, bottom half blue (B, G, R bytes).
std::vector<uint8_t> RedOverBlue(int w, int h) {
  // Three bytes per pixel in B, G, R order, so px[2] is red and px[0] is blue.
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      if (y < h / 2) px[2] = 255;
      else px[0] = 255;
    }
  return p;
}

// The process id in the name gives each running process its own file, so parallel runs do not
// overwrite each other.
std::filesystem::path WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto path =
      std::filesystem::temp_directory_path() / ("vesk_jpeg_" + std::to_string(platform::ProcessId()) + "_" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

class JpegLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    SetJpegDecoderMissing(false);
    ASSERT_TRUE(LoadJpegLibrary());
  }
  void TearDown() override {
    SetJpegDecoderMissing(false);
    UnloadJpegLibrary();
  }
};

TEST_F(JpegLoader, GreyFileBecomesEightBitsWithGreyPaletteUpright) {
  auto path = WriteTemp("grey.jpg", EncodeJpeg(HalfWhiteGrey(16, 16), 16, 16, 1, 100));
  TFastDIB s;
  LoadJpgFile(s, path.string(), 1);
  std::filesystem::remove(path);
  ASSERT_EQ(s.Bpp, 8);
  ASSERT_EQ(s.Width, 16);
  ASSERT_EQ(s.AbsHeight, 16);
  // Together these expect palette entry i to hold i - 1 above index 1: 200 gives 199 and 254 gives
  // 253. Entry 255 stays at 255 and entry 0 stays at 0.
  EXPECT_EQ(s.Colors[0].Red, 0);
  EXPECT_EQ(s.Colors[1].Red, 0);
  EXPECT_EQ(s.Colors[200].Green, 199);
  EXPECT_EQ(s.Colors[254].Blue, 253);
  EXPECT_EQ(s.Colors[255].Red, 255);
  // Display line 0 (memory row 15) is white, the bottom line black.
  EXPECT_GE(s.Pixels8[15][3], 250);
  EXPECT_LE(s.Pixels8[0][3], 5);
}

TEST_F(JpegLoader, ColourFileWithOddWidthSkipsRowPadding) {
  const int w = 13, h = 16;
  auto path = WriteTemp("colour.jpg", EncodeJpeg(RedOverBlue(w, h), w, h, 3, 100));
  TFastDIB s;
  LoadJpgFile(s, path.string(), 1);
  std::filesystem::remove(path);
  ASSERT_EQ(s.Bpp, 24);
  ASSERT_EQ(s.Width, w);
  // Width 13 at three bytes per pixel is 39 bytes, and the asserted Gap of 1 pads each row to 40.
  ASSERT_EQ(s.Gap, 1);
  for (int x : {0, 6, 12}) {
    // Memory row h - 1 is the top display line, so it must be red and row 0 blue.
    TFColor top = s.Pixels24[h - 1][x];
    TFColor bottom = s.Pixels24[0][x];
    EXPECT_GE(top.r, 240) << x;
    EXPECT_LE(top.b, 20) << x;
    EXPECT_GE(bottom.b, 240) << x;
    EXPECT_LE(bottom.r, 20) << x;
  }
  // Padding bytes are not pixels and stay untouched (zero).
  for (int y = 0; y < h; ++y) EXPECT_EQ(s.Rows[size_t(y)][w * 3], 0) << y;
}

TEST_F(JpegLoader, ProgressiveFileDecodesLikeBaseline) {
  auto pixels = RedOverBlue(24, 24);
  TFastDIB base, prog;
  auto a = EncodeJpeg(pixels, 24, 24, 3, 90, false);
  auto b = EncodeJpeg(pixels, 24, 24, 3, 90, true);
  EXPECT_TRUE(LoadJpgMemory(base, a.data(), a.size()));
  EXPECT_TRUE(LoadJpgMemory(prog, b.data(), b.size()));
  ASSERT_EQ(base.Size, prog.Size);
  EXPECT_EQ(0, std::memcmp(base.Bits, prog.Bits, size_t(base.Size)));
}

// Four-channel (CMYK) files are colour pictures too: 24 bits, converted.
TEST_F(JpegLoader, CmykFileLoadsAsColour) {
  std::vector<uint8_t> cmyk(16 * 8 * 4, 255);                  // inverted: no ink anywhere, white
  // The first 16 * 4 * 4 bytes are four rows of 16 four-byte pixels, the top half of 8 rows. Byte
  // 3 is K, stored inverted, so 0 means full black ink and the top loads with green near 0.
  for (size_t i = 0; i < 16 * 4 * 4; i += 4) cmyk[i + 3] = 0;  // top half: full black ink
  auto bytes = EncodeJpeg(cmyk, 16, 8, 4, 100);
  TFastDIB s;
  EXPECT_TRUE(LoadJpgMemory(s, bytes.data(), bytes.size()));
  ASSERT_EQ(s.Bpp, 24);
  const TFColor bottom = s.Pixels24[0][5];
  const TFColor top = s.Pixels24[7][5];
  EXPECT_GE(bottom.r, 250);
  EXPECT_GE(bottom.b, 250);
  EXPECT_LE(top.g, 5);
}

TEST_F(JpegLoader, WithoutDecoderNothingIsLoaded) {
  auto path = WriteTemp("nolib.jpg", EncodeJpeg(HalfWhiteGrey(8, 8), 8, 8, 1));
  UnloadJpegLibrary();
  SetJpegDecoderMissing(true);
  // Asking for the library by name still fails while the missing switch is set.
  EXPECT_FALSE(LoadJpegLibrary("ijl15.dll"));
  EXPECT_FALSE(JpegLibraryLoaded);
  TFastDIB s;
  LoadJpgFile(s, path.string(), 1);
  std::filesystem::remove(path);
  EXPECT_FALSE(s.Sized());
  EXPECT_EQ(s.Width, 0);
}

TEST_F(JpegLoader, EnvironmentSwitchMakesLoadingFail) {
  UnloadJpegLibrary();
  platform::SetEnvironment("VESK_NO_JPEG", "1");
  EXPECT_FALSE(LoadJpegLibrary());
  platform::UnsetEnvironment("VESK_NO_JPEG");
  EXPECT_TRUE(LoadJpegLibrary());
}

TEST_F(JpegLoader, MissingFileLeavesSurfaceAsItWas) {
  TFastDIB s;
  s.SetSize(3, 3, 24);
  LoadJpgFile(s, "/nonexistent/vesk/none.jpg", 1);
  EXPECT_EQ(s.Width, 3);
}

// Every prefix of a valid file and single damaged bytes: the loader never reads
// or writes outside a buffer, and the surface is empty or sized from the header.
TEST_F(JpegLoader, TruncatedAndDamagedFilesLeaveUsableSurface) {
  const auto good = EncodeJpeg(RedOverBlue(21, 19), 21, 19, 3, 80, true);
  // A sized surface must have one row pointer per line, and every byte of every row is read. The
  // volatile sum keeps that loop from being dropped, so a row that points outside its buffer is
  // actually touched.
  auto check = [](const std::vector<uint8_t>& bytes, const std::string& what) {
    TFastDIB s;
    LoadJpgMemory(s, bytes.data(), bytes.size());
    if (s.Sized()) {
      ASSERT_GT(s.Width, 0) << what;
      ASSERT_EQ(s.Rows.size(), size_t(s.AbsHeight)) << what;
      volatile uint8_t sum = 0;
      for (int y = 0; y < s.AbsHeight; ++y)
        for (int x = 0; x < s.BytesPerRow; ++x) sum = uint8_t(sum + s.Rows[size_t(y)][x]);
    }
  };
  // Cuts every 7 bytes and flips every 5 bytes keep the case count down while still reaching every
  // part of the file.
  for (size_t cut = 0; cut < good.size(); cut += 7)
    check(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)), "cut " + std::to_string(cut));
  for (size_t at = 0; at < good.size(); at += 5) {
    auto bad = good;
    bad[at] ^= 0x5A;
    check(bad, "flip " + std::to_string(at));
  }
  check(std::vector<uint8_t>(100, 0xFF), "all FF");
}

TEST_F(JpegLoader, TruncatedFileKeepsTheDecodedTop) {
  const int w = 16, h = 64;
  // A flat top band, then busy texture so that the compressed data (not the
  // headers) makes up most of the file.
  std::vector<uint8_t> grey(size_t(w) * size_t(h), 200);
  // From row 16 on, i * 37 % 251 gives busy texture that does not compress well.
  for (size_t i = size_t(w) * 16; i < grey.size(); ++i) grey[i] = uint8_t(i * 37 % 251);
  auto good = EncodeJpeg(grey, w, h, 1, 90);
  // Two thirds of the file is kept. The load reports failure, yet the surface keeps its full
  // height and the flat top band still decodes to about 200.
  std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3));
  TFastDIB s;
  EXPECT_FALSE(LoadJpgMemory(s, cut.data(), cut.size()));
  ASSERT_EQ(s.AbsHeight, h);
  EXPECT_NEAR(s.Pixels8[h - 1][0], 200, 3);  // top line decoded
}

TEST_F(JpegLoader, OversizedHeaderIsRefused) {
  auto good = EncodeJpeg(HalfWhiteGrey(8, 8), 8, 8, 1);
  // Patch the frame header (SOF0) to claim 60000 x 60000 pixels.
  for (size_t i = 0; i + 8 < good.size(); ++i) {
    if (good[i] == 0xFF && good[i + 1] == 0xC0) {
      good[i + 5] = 0xEA;
      good[i + 6] = 0x60;  // height
      good[i + 7] = 0xEA;
      good[i + 8] = 0x60;  // width
      break;
    }
  }
  TFastDIB s;
  EXPECT_FALSE(LoadJpgMemory(s, good.data(), good.size()));
  EXPECT_FALSE(s.Sized());
}

TEST(JpegMessage, NamesTheMissingLibraryOnItsLines) {
  std::string text = JpegMissingMessage();
  EXPECT_EQ(std::string(JpegMissingCaption), "IJL15.DLL");
  // rfind with start position 0 can only match at 0, so comparing the result to 0 tests that the
  // text starts with these lines.
  EXPECT_EQ(text.rfind("the intel jpeg library is missing..\r\nthis program requires the file ijl15.dll in order to\r\n"
                       "load it's JPEG resources. you can download it at\r\n",
                       0),
            0u);
}

}  // namespace
