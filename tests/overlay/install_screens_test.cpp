// The install screens drawn into a 422 x 384 scene with a test font whose glyphs
// spell their own code, so every text can be read back from the pixels.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "overlay/bitmap_text.h"
#include "overlay/install_screens.h"
#include "overlay/scene_pictures.h"
#include "state/front_end_state.h"
#include "state/program_state.h"
#include "state/release_state.h"

namespace {

constexpr TPixelColor kWhite = 0xFFFFFF;
// A grey that neither the text's white nor the boxes' black can be mistaken for.
constexpr TPixelColor kBackground = MakePixelColor(90, 90, 90);

// Glyph of code c: a marker pixel at its top-left corner, and the bits of c along
// its third row (bit i at column i).
void MakeTestFont() {
  // ConFont is replaced by a 32-bit font of the same layout: code c's cell starts at column (c -
  // 1) * 8. Code 0 gets nothing.
  FreeFonts();
  ConFont = new TBitmap64(2040, 16, 32);
  ConFont->SetBpp(32);
  std::memset(ConFont->Bits, 0, size_t(ConFont->RowSize) * size_t(ConFont->Height));
  for (int c = 1; c <= 255; ++c) {
    const int x0 = (c - 1) * 8;
    ConFont->SetPixel(x0, 0, kWhite);
    for (int bit = 0; bit < 8; ++bit)
      if (c & (1 << bit)) ConFont->SetPixel(x0 + bit, 2, kWhite);
  }
}

// Unlike GetPixel, this takes display coordinates. It flips by Height, not AbsHeight.
TPixelColor At(const TFastDIB& S, int32_t X, int32_t Y) { return S.GetPixel(S.Height - 1 - Y, X); }

// The text of Length cells drawn at (X, Y); a cell without a glyph reads as a space.
std::string ReadText(const TFastDIB& S, int32_t X, int32_t Y, size_t Length) {
  // Text drawn at Y lands one line lower, so the marker of glyph row 0 is read at Y + 1 and the
  // bits of glyph row 2 at Y + 3. For example, 'A' (65) lights columns 0 and 6.
  std::string text;
  for (size_t k = 0; k < Length; ++k) {
    const int32_t x = X + int32_t(k) * 8;
    if (At(S, x, Y + 1) != kWhite) {
      text += ' ';
      continue;
    }
    int code = 0;
    for (int bit = 0; bit < 8; ++bit) code |= (At(S, x + bit, Y + 3) == kWhite) << bit;
    text += char(code);
  }
  return text;
}

// Counts white pixels over the whole surface, in stored row order.
size_t WhitePixels(const TFastDIB& S) {
  size_t count = 0;
  for (int32_t y = 0; y < S.AbsHeight; ++y)
    for (int32_t x = 0; x < S.Width; ++x) count += S.GetPixel(y, x) == kWhite;
  return count;
}

// White pixels the test font draws for Text.
size_t GlyphPixels(const std::string& Text) {
  // Each drawn glyph lights its marker plus one pixel per set bit, so 'A' (65, two bits) gives 3
  // pixels. Spaces and zero bytes give none.
  size_t count = 0;
  for (unsigned char c : Text)
    if (c != ' ' && c != 0) count += 1 + size_t(std::popcount(unsigned(c)));
  return count;
}

struct TPlacedText {
  int32_t X, Y;
  std::string Text;
};

// Exactly these texts are on the surface, and nothing else in white.
void ExpectTexts(const TFastDIB& S, const std::vector<TPlacedText>& Texts, const char* Where) {
  // Matching only the placed texts is not enough. The total white count must equal their glyph
  // pixels, so a stray, doubled or missing glyph anywhere fails.
  size_t glyphs = 0;
  for (const auto& t : Texts) {
    EXPECT_EQ(ReadText(S, t.X, t.Y, t.Text.size()), t.Text) << Where << " at " << t.X << "," << t.Y;
    glyphs += GlyphPixels(t.Text);
  }
  EXPECT_EQ(WhitePixels(S), glyphs) << Where << ": stray or missing text";
}

class InstallScreensTest : public ::testing::Test {
 protected:
  // Program state is reset before each test, since the screens read globals such as AppName and
  // HoverButton.
  void SetUp() override {
    ResetProgramState();
    MakeTestFont();
    NewScene(422, 384);
  }
  void TearDown() override {
    FreeFonts();
    // One test points ArrowBitmaps at local pictures, so the slots are cleared before those
    // pictures go away.
    ArrowBitmaps.fill(nullptr);
  }
  void NewScene(int32_t Width, int32_t Height) {
    // Both surfaces are 32-bit and grey, so every white or black write shows.
    scene.ImageDib.SetSize(Width, Height, 32);
    scene.FrameDib.SetSize(Width, Height, 32);
    scene.ImageDib.Clear(kBackground);
    scene.FrameDib.Clear(kBackground);
  }
  TBumpRenderer scene;
};

}  // namespace

TEST(FormatProgress, PercentagesAndBars) {
  // Bars are 18 cells of full blocks (0xDB) followed by shade (0xB0).
  const std::string full(1, '\xDB'), shade(1, '\xB0');
  auto bar = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < 18; ++i) s += i < n ? full : shade;
    return s;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t Done, Size;
    const char* Percent;
    size_t Blocks;
  } table[] = {
      {0, 100, "  0", 0},
      {7, 100, "  7", 1},
      {1, 3, " 33", 5},
      {50, 100, " 50", 9},
      {99, 100, " 99", 17},
      {100, 100, "100", 18},
      {250, 100, "100", 18},
      {0, 0, "  0", 0},
      {3, 0, "100", 18},
      {-5, 100, "  -5", 0},
      {int64_t(1e15), int64_t(2e15), " 50", 9},
      {kMax, kMax, nullptr, 0},  // wraps like the installer's 64-bit arithmetic; only must not misbehave
  };
  for (const auto& row : table) {
    ResetProgramState();
    FileDone = row.Done;
    FileSize = row.Size;
    VolumesDone = row.Done;
    VolumesTotal = row.Size;
    if (row.Percent) {
      EXPECT_EQ(FormatProgress(1), row.Percent) << row.Done << "/" << row.Size;
      EXPECT_EQ(FormatProgress(2), row.Percent) << row.Done << "/" << row.Size;
      EXPECT_EQ(FormatProgress(3), bar(row.Blocks)) << row.Done << "/" << row.Size;
      EXPECT_EQ(FormatProgress(4), bar(row.Blocks)) << row.Done << "/" << row.Size;
    } else {
      // At the extreme values only the lengths are bounded.
      EXPECT_LE(FormatProgress(1).size(), 11u);
      EXPECT_EQ(FormatProgress(3).size(), 18u);
    }
  }
  // The file and the overall progress are separate.
  FileDone = 1, FileSize = 2, VolumesDone = 1, VolumesTotal = 4;
  EXPECT_EQ(FormatProgress(1), " 50");
  EXPECT_EQ(FormatProgress(2), " 25");
  // Selectors outside 1..4 give an empty string.
  EXPECT_EQ(FormatProgress(0), "");
  EXPECT_EQ(FormatProgress(5), "");
}

TEST_F(InstallScreensTest, IntroLineIsCentredAndBrokenAtASpace) {
  const std::string fortyThree(43, 'a');
  const std::string spaced = std::string(19, 'b') + " " + std::string(30, 'c');
  const std::string unbroken = std::string(50, 'd');
  const std::string twoSpaces = std::string(10, 'e') + " " + std::string(20, 'f') + " " + std::string(19, 'g');
  const struct {
    std::string Name;
    std::vector<TPlacedText> Expected;
  } table[] = {
      {"Demo Release", {{163, 234, "Demo Release"}}},
      {"x", {{207, 234, "x"}}},
      {fortyThree, {{39, 234, fortyThree}}},
      {spaced, {{135, 234, std::string(19, 'b')}, {91, 260, std::string(30, 'c')}}},
      {unbroken, {{11, 260, unbroken}}},
      // The last space within the first 43 characters breaks the line.
      {twoSpaces, {{87, 234, twoSpaces.substr(0, 31)}, {135, 260, std::string(19, 'g')}}},
      {"", {}},
  };
  for (const auto& row : table) {
    NewScene(422, 384);
    AppName = row.Name;
    DrawIntroText(scene);
    ExpectTexts(scene.ImageDib, row.Expected, row.Name.c_str());
    // The intro draws into the picture only, never the frame.
    ExpectTexts(scene.FrameDib, {}, "frame");
  }
}

TEST_F(InstallScreensTest, DestinationFolderSitsOnABlackBoxOfFixedWidth) {
  const struct {
    std::string Folder;
    std::string Shown;
  } table[] = {
      {"/ho", "/ho" + std::string(38, ' ')},
      {std::string(41, 'p'), std::string(41, 'p')},
      {std::string(42, 'q'), std::string(42, 'q')},
      {std::string(60, 'r'), std::string(41, 'r')},
      {"", std::string(41, ' ')},
  };
  for (const auto& row : table) {
    NewScene(422, 384);
    DestFolder = row.Folder;
    DrawDestination(scene);
    const TFastDIB& picture = scene.ImageDib;
    const int32_t right = 45 + 8 * int32_t(row.Shown.size()) - 1;
    for (int32_t y : {170, 187}) {
      EXPECT_EQ(At(picture, 45, y), 0u) << row.Folder;
      EXPECT_EQ(At(picture, right, y), 0u) << row.Folder;
      EXPECT_EQ(At(picture, right + 1, y), kBackground) << row.Folder << ": box too wide";
      EXPECT_EQ(At(picture, 44, y), kBackground) << row.Folder;
    }
    EXPECT_EQ(At(picture, 45, 169), kBackground);
    EXPECT_EQ(At(picture, 45, 188), kBackground);
    ExpectTexts(picture, {{45, 150, "Destination:"}, {45, 170, row.Shown}, {127, 220, "OK"}, {244, 220, "Browse..."}},
                row.Folder.c_str());
  }
}

TEST_F(InstallScreensTest, SceneButtonsFollowTheMouse) {
  const TPixelColor grey = MakePixelColor(32, 32, 32), blue = MakePixelColor(0, 0, 255),
                    red = MakePixelColor(255, 0, 0);
  const struct {
    uint8_t Area;
    TPixelColor Ok, Browse;
  } table[] = {
      {0, grey, grey}, {1, blue, grey}, {2, red, grey}, {3, grey, blue}, {4, grey, red}, {5, grey, grey},
  };
  for (const auto& row : table) {
    NewScene(422, 384);
    HoverArea = row.Area;
    DrawDestination(scene);
    const TFastDIB& p = scene.ImageDib;
    // "OK": one block over x 95..174, lines 206..251, its label's box included.
    for (auto [x, y] : {std::pair{95, 206}, {174, 206}, {95, 251}, {174, 251}, {130, 219}, {140, 237}})
      EXPECT_EQ(At(p, x, y), row.Ok) << "area " << int(row.Area) << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{94, 220}, {175, 220}, {120, 205}, {120, 252}})
      EXPECT_EQ(At(p, x, y), kBackground) << "outside OK at " << x << "," << y;
    // "Browse...": x 228..331.
    for (auto [x, y] : {std::pair{228, 206}, {331, 206}, {228, 251}, {331, 251}, {250, 219}})
      EXPECT_EQ(At(p, x, y), row.Browse) << "area " << int(row.Area) << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{227, 220}, {332, 220}})
      EXPECT_EQ(At(p, x, y), kBackground) << "outside Browse at " << x << "," << y;
  }
}

TEST_F(InstallScreensTest, GameChoiceFramesTheBoardAndInvites) {
  // A pen left red by a pressed button must not colour the frame.
  scene.ImageDib.SetPen(gdi::PS_SOLID, 1, MakeColorRef(255, 0, 0));
  const TPixelColor line = MakePixelColor(32, 32, 32);
  DrawGameChoice(scene);
  const TFastDIB& p = scene.ImageDib;
  const std::pair<int, int> onFrame[] = {{40, 72},   {40, 314},  {222, 314}, {222, 72},  {39, 71},  {223, 315},
                                         {40, 150},  {39, 150},  {222, 250}, {223, 250}, {120, 72}, {120, 71},
                                         {120, 314}, {120, 315}, {39, 194},  {223, 194}, {130, 194}};
  for (auto [x, y] : onFrame) EXPECT_EQ(At(p, x, y), line) << x << "," << y;
  for (auto [x, y] :
       {std::pair{41, 150}, {221, 150}, {38, 150}, {224, 150}, {120, 73}, {120, 313}, {130, 193}, {130, 195}})
    EXPECT_EQ(At(p, x, y), kBackground) << x << "," << y;
  ExpectTexts(p,
              {{67, 110, "To play Nibbles,"},
               {71, 140, "click this area"},
               {71, 230, "To play Tetris,"},
               {71, 260, "click this area"}},
              "game choice");
  // The game choice draws nothing on the frame while InstallState is 0.
  ExpectTexts(scene.FrameDib, {}, "no install yet");
}

TEST_F(InstallScreensTest, ProgressPanelShowsTheRunAndItsOutcome) {
  const std::string title = "[Install progress]";
  const std::string fileBar = std::string(9, '\xDB') + std::string(9, '\xB0');
  const std::string overallBar = std::string(5, '\xDB') + std::string(13, '\xB0');
  const struct {
    uint8_t State;
    bool Cancelled;
    std::vector<TPlacedText> Expected;
  } table[] = {
      {0, false, {}},
      {1,
       false,
       {{231, 73, title},
        {231, 100, "Current file:"},
        {343, 100, " 50%"},
        {231, 120, fileBar},
        {231, 150, "Overall:"},
        {343, 150, " 33%"},
        {231, 170, overallBar}}},
      {2, false, {{231, 73, title}, {231, 120, " All DONE. Enjoy! "}}},
      {3, true, {{231, 73, title}, {231, 120, "Install Cancelled!"}}},
      {3, false, {{231, 73, title}, {231, 120, "  Install ERROR!  "}}},
  };
  for (const auto& row : table) {
    NewScene(422, 384);
    FileDone = 50, FileSize = 100, VolumesDone = 1, VolumesTotal = 3;
    InstallState = row.State;
    CancelInstall = row.Cancelled;
    DrawProgressPanel(scene);
    const std::string where = "state " + std::to_string(row.State);
    ExpectTexts(scene.FrameDib, row.Expected, where.c_str());
    ExpectTexts(scene.ImageDib, {}, "the panel stays out of the lit picture");
  }
}

TEST_F(InstallScreensTest, HoverStatePressesOneButtonAndDrawsTheArrows) {
  std::vector<std::pair<int32_t, bool>> calls;
  auto record = [&](int32_t tag, bool down) { calls.emplace_back(tag, down); };
  HoverButton = 7;
  DrawHoverState(scene, record);
  // The callback gets tags 1..4 in order, and for hover 7 only tag 3 is down.
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, bool>>{{1, false}, {2, false}, {3, true}, {4, false}}));
  ExpectTexts(scene.FrameDib, {}, "no arrow for a main-window button");

  // Arrow pictures: a black background with two coloured pixels each.
  TFastDIB arrows[4];
  const TPixelColor colours[4] = {MakePixelColor(0, 0, 255), MakePixelColor(0, 0, 250), MakePixelColor(255, 0, 0),
                                  MakePixelColor(250, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    arrows[i].SetSize(24, 24, 24);
    arrows[i].Clear(0);
    arrows[i].SetPixel(arrows[i].Height - 1 - 0, 0, colours[i]);   // display (0, 0)
    arrows[i].SetPixel(arrows[i].Height - 1 - 23, 5, colours[i]);  // display (5, 23)
    // Hover 9..12 draws ArrowBitmaps[8..11], each with its own colour, so the test can tell which
    // picture was used.
    ArrowBitmaps[size_t(8 + i)] = &arrows[i];
  }
  const struct {
    int32_t Hover;
    int32_t Y;
  } table[] = {{9, 41}, {10, 417}, {11, 41}, {12, 417}};
  for (const auto& row : table) {
    NewScene(660, 480);  // as wide as the NFO viewer's picture
    HoverButton = row.Hover;
    calls.clear();
    DrawHoverState(scene, record);
    const TPixelColor colour = colours[row.Hover - 9];
    EXPECT_EQ(At(scene.FrameDib, 617, row.Y - 1), colour) << row.Hover;
    EXPECT_EQ(At(scene.FrameDib, 622, row.Y + 22), colour) << row.Hover;
    size_t changed = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 660; ++x) changed += At(scene.FrameDib, x, y) != kBackground;
    // Black arrow pixels are skipped, so only the two coloured pixels change the frame. No button
    // is pressed for an arrow hover.
    EXPECT_EQ(changed, 2u) << "black pixels of the picture must stay out";
    EXPECT_EQ(calls.size(), 4u);
    for (auto [tag, down] : calls) EXPECT_FALSE(down);
  }
  // In the main window's narrower frame the arrows fall outside: nothing written.
  NewScene(422, 384);
  HoverButton = 10;
  // A null callback is accepted here. Offsets left or above the frame, slot 13, and slot 0's empty
  // bitmap also write nothing.
  DrawHoverState(scene, nullptr);
  DrawOverlayBitmap(scene, -30, -30, 9);
  DrawOverlayBitmap(scene, 0, 0, 13);
  DrawOverlayBitmap(scene, 0, 0, 0);
  ExpectTexts(scene.FrameDib, {}, "narrow frame");
  size_t changed = 0;
  for (int32_t y = 0; y < 384; ++y)
    for (int32_t x = 0; x < 422; ++x) changed += At(scene.FrameDib, x, y) != kBackground;
  EXPECT_EQ(changed, 0u);
}

TEST_F(InstallScreensTest, HookedIntoTheRenderOverlays) {
  ::InstallScreens(scene, nullptr);
  AppName = "Hooked";
  DestFolder = "/tmp";
  InstallState = kInstallComplete;
  scene.Overlays.DrawIntroText(scene);
  ExpectTexts(scene.ImageDib, {{187, 234, "Hooked"}}, "intro");
  NewScene(422, 384);
  scene.Overlays.DrawDestination(scene);
  EXPECT_EQ(ReadText(scene.ImageDib, 45, 170, 4), "/tmp");
  NewScene(422, 384);
  scene.Overlays.DrawGameChoice(scene);
  // Through the hook, the game-choice overlay also shows the install outcome on the frame.
  EXPECT_EQ(ReadText(scene.FrameDib, 231, 120, 18), " All DONE. Enjoy! ");
  HoverButton = 5;
  // With a null callback and hover 5, nothing is pressed and nothing is drawn.
  scene.Overlays.DrawHoverState(scene);  // no buttons to press: harmless
}
