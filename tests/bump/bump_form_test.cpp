// The settings window headless: creation, presets, handlers, light maps,
// picture loading, the emboss step and the frame with its overlays.
#include "bump/bump_form.h"

#include <gtest/gtest.h>

#include "gfx/random.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "bump/bump_render.h"
#include "bump_fixture.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "gfx/pixel_convert.h"
#include "platform/paths.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/timer.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh CreatedForm that has already run DoCreate, so preset 11 and the intro
// picture are loaded before the test body starts.
class BumpFormTest : public ::testing::Test {
 protected:
  CreatedForm f;
  TBumpForm& form() { return *f.form; }
  // ApplyPreset reads the global PresetIndex, so the index has to be set before the call.
  void Apply(int preset) {
    PresetIndex = preset;
    form().ApplyPreset();
  }
  // Routes every frame request of the form into frames_ and zeroes the count; call it just before
  // the action whose requests are counted.
  int CountFrames() {
    int* counter = &frames_;
    form().Host.UpdateFrame = [counter] { ++*counter; };
    frames_ = 0;
    return 0;
  }
  int frames_ = 0;
};

bool SameBytes(const TFastDIB& a, const TFastDIB& b) {
  // Surfaces match when size, width and raw bits agree; two empty surfaces match without touching
  // Bits.
  return a.Size == b.Size && a.Width == b.Width && (a.Size == 0 || std::memcmp(a.Bits, b.Bits, size_t(a.Size)) == 0);
}

// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- creation ----

TEST_F(BumpFormTest, CreationShows565MultiplyAndThePresetList) {
  EXPECT_TRUE(form().RendererReady());
  EXPECT_EQ(form().Caption(), "bumpmapping by tobrik -- veskified by [zq]");
  EXPECT_EQ(form().Left(), -640);
  EXPECT_EQ(form().FormatBox.Text(), "16bit (565)");
  EXPECT_EQ(form().BlendBox.Text(), "Multiply");
  ASSERT_EQ(form().PresetsBox.Count(), 25);
  EXPECT_EQ(form().PresetsBox.Items().front(), "vesk_1");
  EXPECT_EQ(form().PresetsBox.Items().back(), "vesk_25");
  EXPECT_EQ(form().PresetsBox.ItemIndex(), 0);
  // The list shows its first entry while the applied preset is 11, so creation does not apply the
  // preset through the list.
  EXPECT_EQ(PresetIndex, 11);
  EXPECT_FALSE(form().Button1.Visible());
  EXPECT_FALSE(form().Button2.Visible());
  EXPECT_TRUE(form().Button3.Visible());
  // Preset 11 over the intro picture, first frame rendered.
  EXPECT_EQ(ImageFile, "m00.bmp");
  EXPECT_EQ(form().Renderer.ImageDib.Width, 422);
  EXPECT_EQ(form().Renderer.ImageDib.AbsHeight, 384);
  EXPECT_EQ(form().Renderer.ImageDib.GBits, 6);
  EXPECT_EQ(form().Renderer.FrameDib.Width, 422);
  EXPECT_EQ(form().Renderer.BumpDib.Width, 422);
  EXPECT_EQ(form().Renderer.LightDib.Width, 222);
  // Creation renders exactly one frame.
  EXPECT_EQ(FrameCount, 1);
  EXPECT_EQ(form().Label9.Caption(), "generate a lightmap: [500]");  // a preset leaves the label alone
  EXPECT_TRUE(SameBytes(form().Renderer.CleanImage, form().Renderer.ImageDib));
  EXPECT_EQ(DestFolder.back(), platform::kSeparator);
}

TEST(BumpFormStart, MissingJpegDecoderStopsCreationWithItsMessage) {
  // Not created yet, so the decoder can be made to fail before DoCreate runs.
  CreatedForm f(false);
  UnloadJpegLibrary();
  SetJpegDecoderMissing(true);
  ASSERT_FALSE(LoadJpegLibrary());
  f->DoCreate();
  // The missing flag is cleared at once so later decoder loads in this process succeed.
  SetJpegDecoderMissing(false);
  const auto messages = ui::DefaultScriptedDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Caption, "IJL15.DLL");
  EXPECT_EQ(messages[0].Kind, ui::MsgKind::Error);
  EXPECT_NE(messages[0].Text.find("this program requires the file ijl15.dll in order to"), std::string::npos);
  EXPECT_TRUE(ui::Application.Terminated());
  EXPECT_FALSE(f->RendererReady());
  EXPECT_EQ(f->Renderer.ImageDib.Width, 0);  // no preset applied
  EXPECT_EQ(FrameCount, 0);
  // Creation ended the application; resetting it keeps later tests from starting terminated.
  ui::Application.Reset();
}

// ---- presets ----

TEST_F(BumpFormTest, PresetWithoutSectionAppliesPresetOne) {
  // There are only 25 presets, so index 26 has no section and falls back to preset 1.
  Apply(26);
  EXPECT_EQ(PresetIndex, 1);
  EXPECT_TRUE(form().Light8Box.Checked());
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 8);
  EXPECT_EQ(form().Renderer.LightDib.Width, 500);
  EXPECT_EQ(form().Lightbar.Position(), 500);
  EXPECT_EQ(form().RSpecbar.Position(), 167);
  EXPECT_EQ(form().RFocusbar.Position(), 307);
  EXPECT_EQ(form().BFocusbar.Position(), 506);
  EXPECT_EQ(form().bumpLightbar.Position(), 68);
  EXPECT_EQ(form().bumpContrastbar.Position(), -21);
}

TEST_F(BumpFormTest, PresetWithLightFileEndsWithTheGreyLightMapOff) {
  // Presets 7 and 17 both name a light file; after either, the light map and its output are 16-bit
  // and the grey box is off.
  for (int preset : {7, 17}) {
    Apply(preset);
    EXPECT_FALSE(form().Light8Box.Checked()) << preset;
    EXPECT_TRUE(UseLightFile) << preset;
    EXPECT_EQ(form().Renderer.LightDib.Bpp, 16) << preset;
    EXPECT_EQ(form().Renderer.LightOut.Bpp, 16) << preset;
  }
  EXPECT_EQ(LightFile, "star_light.jpg");
}

TEST_F(BumpFormTest, PresetsChooseTheScenePictureByScreen) {
  // At the destination stage the scene picture is m02.bmp; once the NFO viewer is open the same
  // preset picks m01.bmp, which is 650 by 450.
  InstallStage = kStageDestination;
  Apply(14);
  EXPECT_EQ(ImageFile, "m02.bmp");
  EXPECT_EQ(BumpFile, "m02.bmp");
  EXPECT_EQ(form().BlendBox.ItemIndex(), 2);
  NfoOpen = kSwitchOn;
  Apply(14);
  EXPECT_EQ(ImageFile, "m01.bmp");
  EXPECT_EQ(form().Renderer.ImageDib.Width, 650);
  EXPECT_EQ(form().Renderer.BumpDib.AbsHeight, 450);
}

TEST_F(BumpFormTest, ListSelectionAppliesThePresetOfTheNumberInTheName) {
  const struct {
    const char* item;
    int preset;
  } cases[] = {{"vesk_12", 12}, {"vesk_3", 3}, {"my settings", 1}, {"vesk_x", 1}, {"abcde7", 7}};
  std::vector<std::string> items;
  for (const auto& c : cases) items.push_back(c.item);
  form().PresetsBox.SetItems(items);
  for (size_t i = 0; i < items.size(); ++i) {
    form().PresetsBox.UserSelect(int(i));
    EXPECT_EQ(PresetIndex, cases[i].preset) << cases[i].item;
  }
}

TEST_F(BumpFormTest, SavingWritesEveryKeyInOrderBesideTheExecutable) {
  // A second folder stands in for the executable's folder, so anything saved there can be told
  // apart from the presets in AppDir.
  DataFolder exe;
  form().ExeDir = exe.Path();
  form().Host.LightPosition = [](int32_t& x, int32_t& y) {
    x = 123;
    y = 45;
  };
  auto& dialogs = ui::DefaultScriptedDialogs();
  dialogs.QueueInputAnswer(std::nullopt);  // cancelled
  // A cancelled prompt and an empty name both save nothing.
  form().Button4.Click();
  dialogs.QueueInputAnswer(std::string());  // empty name
  form().Button4.Click();
  // The copied presets.ini is removed, so any file found afterwards was written by the click that
  // follows.
  fs::remove(exe.File("presets.ini"));
  form().Button4.Click();  // no answer queued: cancelled
  EXPECT_FALSE(fs::exists(exe.File("presets.ini")));
  // The first prompt offers the name of the selected list entry as its initial text.
  ASSERT_GE(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].Caption, "Preset Name");
  EXPECT_EQ(dialogs.Log()[0].Text, "Name for Settings:");
  EXPECT_EQ(dialogs.Log()[0].Initial, "vesk_1");

  dialogs.QueueInputAnswer(std::string("mine"));
  form().Button4.Click();
  const std::string text = ReadText(exe.File("presets.ini"));
  const char* keys[] = {"uselightfile", "lightfile", "blendmode",     "autopilot", "bumplightness",
                        "bumpcontrast", "bumpnoise", "lightsize",     "light8bit", "highlights",
                        "rspecular",    "rfocus",    "rdiffuse",      "gspecular", "gfocus",
                        "gdiffuse",     "bspecular", "bfocus",        "bdiffuse",  "lightnoise",
                        "mononoise",    "rotate",    "animaterotate", "x",         "y"};
  // Each key is searched for from just past the previous one, so a key that is missing or out of
  // order fails the search.
  size_t at = text.find("[mine]");
  ASSERT_NE(at, std::string::npos);
  for (const char* key : keys) {
    const size_t next = text.find(std::string("\n") + key + "=", at);
    ASSERT_NE(next, std::string::npos) << key << " missing or out of order";
    at = next + 1;
  }
  EXPECT_NE(text.find("lightsize=222"), std::string::npos);
  EXPECT_NE(text.find("lightnoise=75"), std::string::npos);
  EXPECT_NE(text.find("x=123"), std::string::npos);
  EXPECT_NE(text.find("y=45"), std::string::npos);
  // After saving, the list holds only the section of the new file beside the executable.
  EXPECT_EQ(form().PresetsBox.Items(), std::vector<std::string>{"mine"});
  // The shipped presets in AppDir are untouched.
  EXPECT_EQ(ReadText(f.data.File("presets.ini")).find("[mine]"), std::string::npos);
}

// ---- light map handlers ----

TEST(HighlightCurve, EntriesOfTheCurve) {
  const struct {
    int s, d, focus, k, value;
  } cases[] = {
      {200, 100, 1500, 64, 38},
      {200, 100, 1500, 128, 70},
      {200, 100, 1500, 192, 92},
      {200, 100, 1500, 240, 167},
      {200, 100, 1500, 250, 255},
      {200, 100, 1500, 0, 0},
      {100, 20, 100, 100, int(120 * std::sin(100 * 3.14159265358979 / 512))},  // focus 100: (S + D) sin
      {255, 255, 100, 255, 255},
      {1, 1, 2550, 0, 0},
  };
  for (const auto& c : cases) {
    TLookupTable table;
    // Focus bars count in hundredths and the curve takes their square: a focus of 1500 gives an
    // exponent of 225.
    const double f = c.focus * 0.01;
    TBumpForm::MakeHighlightLut(table, c.s, c.d, f * f);
    EXPECT_EQ(table[size_t(c.k)], c.value) << c.s << "/" << c.d << "/" << c.focus << " entry " << c.k;
  }
}

// The "all" bar writes the same value into the red, green and blue bars but asks for only one new
// frame.
TEST_F(BumpFormTest, AllBarSetsTheThreeChannelsWithOneRebuild) {
  CountFrames();
  form().ASpecbar.UserScroll(77);
  EXPECT_EQ(form().RSpecbar.Position(), 77);
  EXPECT_EQ(form().GSpecbar.Position(), 77);
  EXPECT_EQ(form().BSpecbar.Position(), 77);
  EXPECT_EQ(frames_, 1);
  TLookupTable want;
  const double f = form().GFocusbar.Position() * 0.01;
  // Green entry of HighlightLut compared with a curve built from the new specular value and the
  // green focus and diffuse bars.
  TBumpForm::MakeHighlightLut(want, 77, form().GDiffusebar.Position(), f * f);
  EXPECT_EQ(form().Renderer.HighlightLut[1], want);
  CountFrames();
  form().RFocusbar.UserScroll(400);  // one channel bar: one rebuild too
  EXPECT_EQ(frames_, 1);
}

TEST_F(BumpFormTest, LightSizeRegeneratesTheSpotAndItsLabel) {
  // The label and both light surfaces follow the bar.
  form().Lightbar.UserScroll(300);
  EXPECT_EQ(form().Label9.Caption(), "generate a lightmap: [300]");
  EXPECT_EQ(form().Renderer.LightDib.Width, 300);
  EXPECT_EQ(form().Renderer.LightOut.Width, 300);
  form().Lightbar.UserScroll(5);  // clamps to the minimum
  EXPECT_EQ(form().Renderer.LightDib.Width, 32);
  EXPECT_EQ(form().Label9.Caption(), "generate a lightmap: [32]");
}

TEST_F(BumpFormTest, CurvePreviewsDrawTheCurveRisingUpward) {
  // With an identity table the curve is one diagonal: column x lights row 31-x, so entry 0 is at
  // the bottom and entry 255 at the top.
  TLookupTable table;
  for (int i = 0; i < 256; ++i) table[size_t(i)] = uint8_t(i);
  form().LutThumb(table, form().GThumb, MakePixelColor(0, 255, 0));
  const ui::Picture& p = form().GThumb.GetPicture();
  ASSERT_EQ(p.Width, 32);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) EXPECT_EQ(p.At(x, y), y == 31 - x ? 0x00FF00u : 0u) << x << "," << y;
  // The grey preview is 98 pixels wide and is drawn in the red thumbnail.
  form().LutThumb8(table);
  const ui::Picture& q = form().RThumb.GetPicture();
  ASSERT_EQ(q.Width, 98);
  EXPECT_EQ(q.At(97, 0), 0xFFFFFFu);  // entry 255 at the top
  EXPECT_EQ(q.At(0, 31), 0xFFFFFFu);
}

TEST_F(BumpFormTest, HighlightAndGreyBoxesShowAndHideTheirControls) {
  // Turning highlights off disables every specular, focus and diffuse bar and hides the previews;
  // turning them back on restores both.
  form().HighlightsBox.UserToggle();
  EXPECT_FALSE(form().RSpecbar.Enabled());
  EXPECT_FALSE(form().ADiffusebar.Enabled());
  EXPECT_FALSE(form().RThumb.Visible());
  form().HighlightsBox.UserToggle();
  EXPECT_TRUE(form().BFocusbar.Enabled());
  EXPECT_TRUE(form().GThumb.Visible());
  // The grey light map hides the per-channel sheets and reuses the red sheet, with no caption and
  // a wide preview; the light surfaces become 8-bit.
  form().Light8Box.UserToggle();
  EXPECT_FALSE(form().GThumb.Visible());
  EXPECT_FALSE(form().AllSheet.Visible());
  EXPECT_TRUE(form().RedSheet.Visible());
  EXPECT_EQ(form().RedSheet.Caption(), "");
  EXPECT_EQ(form().RThumb.Width(), 98);
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 8);
  EXPECT_EQ(form().Renderer.LightOut.Bpp, 8);
  form().Light8Box.UserToggle();
  EXPECT_EQ(form().RedSheet.Caption(), "R");
  EXPECT_EQ(form().RThumb.Width(), 32);
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 16);
}

TEST_F(BumpFormTest, GreyToggleReusesTheLoadedLightFile) {
  // Preset 5 loads a 321 by 298 light file.
  Apply(5);  // rgb_light.jpg
  ASSERT_TRUE(UseLightFile);
  ASSERT_EQ(form().Renderer.LightSrc.Width, 321);
  fs::remove(f.data.File("rgb_light.jpg"));  // reloading would now give the placeholder
  // The file is gone, so the grey map can only come from LightSrc in memory, and it keeps that
  // file's size.
  form().Light8Box.UserToggle();
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 8);
  EXPECT_EQ(form().Renderer.LightDib.Width, 321);
  EXPECT_EQ(form().Renderer.LightDib.AbsHeight, 298);
  EXPECT_TRUE(UseLightFile);
  form().Light8Box.UserToggle();
  TFastDIB want;
  // The colour map is expected to be LightSrc converted to 16-bit 5-6-5.
  want.SetSizeEx(321, 298, 16, 5, 6, 5);
  ConvertCopy(form().Renderer.LightSrc, want);
  EXPECT_TRUE(SameBytes(form().Renderer.LightDib, want));
  // A format change keeps a grey light file grey.
  form().Light8Box.UserToggle();
  form().FormatBox.UserSelect(2);
  EXPECT_EQ(form().Renderer.ImageDib.Bpp, 24);
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 8);
}

TEST_F(BumpFormTest, LoadingALightFileTurnsTheGreyLightMapOff) {
  // Preset 1 uses the grey generated spot; loading a file through Button3 must switch the grey map
  // off and give a 16-bit map of the file's own width.
  Apply(1);
  ASSERT_TRUE(form().Light8Box.Checked());
  ui::DefaultScriptedDialogs().QueueFileAnswer(f.data.File("fan_light.jpg"));
  form().Button3.Click();
  EXPECT_TRUE(UseLightFile);
  EXPECT_FALSE(form().Light8Box.Checked());
  EXPECT_EQ(LightFile, f.data.File("fan_light.jpg"));
  EXPECT_EQ(form().Renderer.LightSrc.Bpp, 24);
  EXPECT_EQ(form().Renderer.LightDib.Width, 370);
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 16);
  const auto& shown = ui::DefaultScriptedDialogs().Log().back();
  EXPECT_EQ(shown.Caption, "Load Image");
  EXPECT_EQ(shown.Text, "Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg");
}

TEST_F(BumpFormTest, StaticRotationGrowsTheLightMapAndAnimationSpinsItPerFrame) {
  // A static 45-degree turn grows the 222-pixel spot to its diagonal: 222 times the square root of
  // 2 is about 313.96, rounded to 314.
  form().lightRotatebar.UserScroll(450);  // 45 degrees, static
  EXPECT_EQ(form().Renderer.LightOut.Width, int(std::lround(222 * std::sqrt(2.0))));
  form().lightRotatebar.UserScroll(3600);  // a full turn still goes through the rotation
  EXPECT_EQ(form().Renderer.LightOut.Width, 222);
  // With animation on, a bar value of 150 turns the light by 15 degrees per frame, so two frames
  // reach 30; turning animation off shrinks LightRot to one pixel and resets the angle.
  form().lightRotatebar.UserScroll(150);
  form().lightRotatebox.UserToggle();
  EXPECT_EQ(LightAngle, 0.0);
  EXPECT_EQ(form().Renderer.LightRot.Width, 222);
  form().Render(100, 100);
  form().Render(100, 100);
  EXPECT_DOUBLE_EQ(LightAngle, 30.0);
  form().lightRotatebox.UserToggle();
  EXPECT_EQ(form().Renderer.LightRot.Width, 1);
  EXPECT_EQ(LightAngle, 0.0);
}

// ---- render format ----

TEST_F(BumpFormTest, FormatRoundTripKeepsThePictureWithoutReadingTheFile) {
  TFastDIB before, light;
  before.MakeCopy(form().Renderer.ImageDib, true);
  light.MakeCopy(form().Renderer.LightDib, true);
  // The picture file is deleted, so every format change must convert the image kept in memory.
  fs::remove(f.data.File("m00.bmp"));
  form().FormatBox.UserSelect(2);
  EXPECT_EQ(form().Renderer.ImageDib.Bpp, 24);
  EXPECT_EQ(form().Renderer.LightDib.Bpp, 24);  // the spot regenerated in the new format
  EXPECT_EQ(form().Renderer.LightDib.Width, 222);
  EXPECT_EQ(form().Renderer.CleanImage.Bpp, 24);
  form().FormatBox.UserSelect(1);
  EXPECT_TRUE(SameBytes(form().Renderer.ImageDib, before));
  EXPECT_TRUE(SameBytes(form().Renderer.LightDib, light));
  // In the 32-bit format the centre of the 222-pixel spot is full white.
  form().FormatBox.UserSelect(3);
  EXPECT_EQ(form().Renderer.LightDib.Pixels32[111][111] & 0xFFFFFF, 0xFFFFFFu);
}

// ---- frame ----

TEST_F(BumpFormTest, FpsTimerTurnsTheFrameCountIntoTheRate) {
  EXPECT_EQ(form().Renderer.Fps, 0);
  // Creation and these two renders make three frames; the one-second tick turns them into the rate
  // and restarts the count.
  form().Render(10, 10);
  form().Render(10, 10);
  ui::DefaultManualScheduler().Advance(1000);
  EXPECT_EQ(form().Renderer.Fps, 3);  // the first frame of the creation counts too
  EXPECT_EQ(FrameCount, 0);
}

TEST_F(BumpFormTest, FpsTextIsDrawnFlatOnTheFrame) {
  form().Render(200, 200);
  TFastDIB plain;
  plain.MakeCopy(form().Renderer.FrameDib, true);
  form().FPSBox.UserToggle();
  form().Render(200, 200);
  int changedInside = 0, changedOutside = 0;
  // Rows of FrameDib count from the bottom, so 383 - y is the row counted from the top; changes
  // are expected only inside the text box.
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 422; ++x) {
      const bool differs = form().Renderer.FrameDib.GetPixel(y, x) != plain.GetPixel(y, x);
      const int displayY = 383 - y;
      const bool inText = x >= 40 && x < 140 && displayY >= 60 && displayY < 90;
      (inText ? changedInside : changedOutside) += differs;
    }
  EXPECT_GT(changedInside, 20);
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(BumpFormTest, OverlaysFollowTheStageAndTheNfoViewer) {
  std::string calls;
  TRenderOverlays& o = form().Overlays;
  o.DrawHoverState = [&](TBumpRenderer&) { calls += "H"; };
  o.DrawIntroText = [&](TBumpRenderer&) { calls += "0"; };
  o.DrawDestination = [&](TBumpRenderer&) { calls += "1"; };
  o.DrawGameChoice = [&](TBumpRenderer&) { calls += "2"; };
  o.GameFrame = [&](TBumpRenderer&) { calls += "3"; };
  form().Host.ReleaseImageButtons = [&] { calls += "R"; };
  // Stages 0 to 3 each release the image buttons and then draw their own overlay.
  for (uint8_t stage = 0; stage < 4; ++stage) {
    InstallStage = stage;
    form().Render(0, 0);
  }
  // With the NFO viewer open, only the hover state is drawn and the buttons are not released; the
  // NFO overlay is drawn once it is set.
  NfoOpen = kSwitchOn;
  HoverButton = 6;
  form().Render(0, 0);
  EXPECT_EQ(calls, "R0R1R2R3H");
  o.DrawNfo = [&](TBumpRenderer&) { calls += "N"; };
  form().Render(0, 0);
  EXPECT_EQ(calls, "R0R1R2R3HHN");
}

TEST(BumpFormOverlays, LoadWithTheCreationAndUnloadWithTheEnd) {
  CreatedForm f(false);
  std::string calls;
  f->Overlays.Load = [&] { calls += "L"; };
  f->Overlays.Unload = [&] { calls += "U"; };
  // Load runs with DoCreate, and Unload runs with DoDestroy and again when the form is destroyed.
  f->DoCreate();
  EXPECT_EQ(calls, "L");
  f->DoDestroy();
  EXPECT_EQ(calls, "LU");
  f.form.reset();  // the window's end unloads again; unloading twice must be harmless
  EXPECT_EQ(calls, "LUU");
}

TEST_F(BumpFormTest, BlendChoiceByTheUserAsksForOneFrame) {
  CountFrames();
  // Setting the index from code asks for no frame; only a choice made by the user asks for one.
  form().BlendBox.SetItemIndex(3);
  EXPECT_EQ(frames_, 0);
  form().BlendBox.UserSelect(2);
  EXPECT_EQ(frames_, 1);
}

// Renders in an order that breaks the usual invariants: a bumpmap smaller than
// the frame, a grey light map in every format, light positions at the ends of
// the integer range. The sanitizer build checks that nothing reads or writes
// outside a surface.
TEST_F(BumpFormTest, RenderIsSafeWhateverTheOrderOfEvents) {
  const int far = std::numeric_limits<int>::max();
  const int near = std::numeric_limits<int>::min();
  // Every format and all seven blend modes are rendered with the grey map, at the frame centre and
  // at both ends of the int range.
  Apply(1);  // grey light map
  for (int format = 0; format < 4; ++format) {
    form().FormatBox.UserSelect(format);
    ASSERT_EQ(form().Renderer.LightOut.Bpp, 8);
    for (int blend = 0; blend < 7; ++blend) {
      form().BlendBox.SetItemIndex(blend);
      form().Render(211, 192);
      form().Render(far, near);
      form().Render(near, far);
    }
  }
  // Bump and light surfaces are shrunk below the frame size, then emptied, behind the form's back.
  form().Renderer.BumpDib.SetSize(10, 10, 16);
  form().Renderer.LightOut.SetSize(3, 2, 8);
  form().Render(5, 5);
  form().Renderer.BumpDib.SetSize(0, 0, 16);
  form().Renderer.LightOut.SetSize(0, 0, 8);
  form().Render(5, 5);
  SUCCEED();
}

TEST_F(BumpFormTest, FusedAndPlainRenderGiveTheSameFrame) {
  for (int preset : {1, 4, 11, 13, 25}) {
    Apply(preset);
    for (int format = 0; format < 4; ++format) {
      form().FormatBox.UserSelect(format);
      // The same frame is rendered by the plain path and then by the fused path, and the two are
      // compared byte for byte.
      form().Renderer.UseFusedRender = false;
      form().Render(150, 120);
      TFastDIB plain;
      plain.MakeCopy(form().Renderer.FrameDib, true);
      form().Renderer.UseFusedRender = true;
      // Each render advances an animated light by the bar value times 0.1 degrees; stepping back
      // once gives the fused frame the plain frame's angle.
      LightAngle -= form().lightRotatebox.Checked() ? form().lightRotatebar.Position() * 0.1 : 0;
      form().Render(150, 120);
      EXPECT_TRUE(SameBytes(form().Renderer.FrameDib, plain)) << "preset " << preset << " format " << format;
    }
  }
}

TEST_F(BumpFormTest, UnseenFramesLeaveTheNextSeenFrameAsFullFramesWould) {
  // Presets with a still light, a spinning fan and the start-up scene.
  for (int preset : {1, 2, 11, 20}) {
    struct Outcome {
      uint64_t frame, picture, light;
      double angle;
      int32_t frames;
    };
    // Warms up with 69 frames, either unseen or fully rendered, then renders one seen frame and
    // records checksums of the frame, picture and light output, the light angle and the frame
    // count.
    const auto run = [&](bool warm_up_unseen) {
      RandSeed = 12345;  // the presets' noise comes from the program-wide generator
      Apply(preset);
      FrameCount = 0;
      LightAngle = 0;
      for (int i = 0; i < 69; ++i) {
        if (warm_up_unseen) form().RenderUnseen(120 + i, 90 + i);
        else form().Render(120 + i, 90 + i);
      }
      form().Render(200, 160);
      return Outcome{PixelChecksum(form().Renderer.FrameDib), PixelChecksum(form().Renderer.ImageDib),
                     PixelChecksum(form().Renderer.LightOut), LightAngle, FrameCount};
    };
    const Outcome full = run(false), unseen = run(true);
    EXPECT_EQ(unseen.frame, full.frame) << "preset " << preset;
    EXPECT_EQ(unseen.picture, full.picture) << "preset " << preset;
    EXPECT_EQ(unseen.light, full.light) << "preset " << preset;
    EXPECT_DOUBLE_EQ(unseen.angle, full.angle) << "preset " << preset;
    EXPECT_EQ(unseen.frames, full.frames) << "preset " << preset;
  }
}

// ---- picture loading ----

TEST_F(BumpFormTest, MissingFileGivesTheFileNotFoundPlaceholder) {
  TFastDIB s24, sr;
  // The placeholder is 300 by 300.
  form().LoadImage("nothere.bmp", s24, sr);
  ASSERT_EQ(s24.Width, 300);
  ASSERT_EQ(s24.AbsHeight, 300);
  EXPECT_EQ(sr.Bpp, 16);
  // GetPixel takes the row first with row 0 at the bottom, so row 299, column 0 is the top-left
  // corner.
  EXPECT_EQ(s24.GetPixel(299, 0), 0xFFFFFFu);  // top-left corner: white background
  EXPECT_EQ(s24.GetPixel(0, 299), 0xFFFFFFu);
  int dark = 0, darkOutside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const TPixelColor c = s24.GetPixel(y, x);
      // Dark pixels may appear only in rows 15 to 89 counted from the top.
      if (PixelRed(c) < 128) (299 - y >= 15 && 299 - y < 90 ? dark : darkOutside)++;
    }
  EXPECT_GT(dark, 300);  // the words
  EXPECT_EQ(darkOutside, 0);
}

TEST_F(BumpFormTest, FileTypeByExtensionWithoutRegardToCase) {
  // Copies with upper-case and ".jpeg" names test how the extension and the name are matched.
  fs::copy_file(f.data.File("m02.bmp"), f.data.File("UPPER.BMP"));
  fs::copy_file(f.data.File("fan_light.jpg"), f.data.File("light.jpeg"));
  TFastDIB s24, sr;
  form().LoadImage("UPPER.BMP", s24, sr);
  EXPECT_EQ(s24.Width, 422);
  form().LoadImage("M01.BMP", s24, sr);  // the data file named in another case
  EXPECT_EQ(s24.Width, 650);
  // A ".jpeg" extension is not recognised, so both surfaces stay empty.
  form().LoadImage("light.jpeg", s24, sr);
  EXPECT_EQ(s24.Width, 0);
  EXPECT_EQ(sr.Width, 0);
  form().LoadImage(f.data.File("fan_light.jpg"), s24, sr);  // a full path is used as it is
  EXPECT_EQ(s24.Width, 370);
  EXPECT_EQ(s24.GetPixel(100, 100) & 0xFF, (s24.GetPixel(100, 100) >> 16) & 0xFF);  // grey file
}

// ---- bumpmap ----

class EmbossTest : public BumpFormTest {
 protected:
  // Brightness, contrast and noise set to zero, so each slope comes straight from the height
  // field.
  void SetUp() override {
    form().bumpLightbar.SetPosition(0);
    form().bumpContrastbar.SetPosition(0);
    form().bumpNoisebar.SetPosition(0);
  }
  // Height field of display coordinates (x, y) into BumpSrc.
  template <class Fn>
  void SetHeight(int w, int h, Fn&& height) {
    // BumpSrc rows run bottom-up, so display row y is written to row h-1-y.
    TFastDIB& b = form().Renderer.BumpSrc;
    b.SetSize(w, h, 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Pixels8[h - 1 - y][x] = uint8_t(height(x, y));
  }
  // Every slope of BumpDib against the definition over the height field U.
  template <class Fn>
  void ExpectSlopes(int W, int H, Fn&& U) {
    const TFastDIB& d = form().Renderer.BumpDib;
    ASSERT_EQ(d.Width, W);
    ASSERT_EQ(d.AbsHeight, H);
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        uint16_t want = 0;
        // Only the interior gets slopes: rows 1 to H-3 and columns 1 to W-3, for a width of 40
        // columns 1 to 37. The x slope goes in the low byte and the y slope in the high byte, each
        // truncated to eight bits.
        if (r >= 1 && r <= H - 3 && c >= 1 && c <= W - 3) {
          const uint8_t dx = uint8_t(U(c, r + 1) - U(c + 2, r + 1));
          const uint8_t dy = uint8_t(U(c + 1, r) - U(c + 1, r + 2));
          want = uint16_t(dx | (dy << 8));
        }
        ASSERT_EQ(d.Pixels16[r][c], want) << "row " << r << " column " << c;
      }
  }
};

TEST_F(EmbossTest, SmallBumpmapIsRepeatedFromTheTopLeftCorner) {
  form().Renderer.ImageDib.SetSize(40, 30, 24);
  auto pattern = [](int x, int y) { return (x * 37 + y * 91) & 255; };
  SetHeight(7, 5, pattern);
  form().EmbossBumpmap();
  // A 7 by 5 field is tiled from the top-left: BumpDib row r is display row 29 - r, which reads
  // field row (29 - r) mod 5.
  ExpectSlopes(40, 30, [&](int c, int r) { return pattern(c % 7, (29 - r) % 5); });
}

TEST_F(EmbossTest, LargeBumpmapIsCroppedToTheTopLeftPart) {
  form().Renderer.ImageDib.SetSize(40, 30, 24);
  auto pattern = [](int x, int y) { return (x * x + 3 * y) & 255; };
  SetHeight(64, 50, pattern);
  form().EmbossBumpmap();
  ExpectSlopes(40, 30, [&](int c, int r) { return pattern(c, 29 - r); });
}

TEST_F(EmbossTest, FlatOrTinyFieldsHaveNoSlopes) {
  // Nonzero brightness and contrast still leave a flat field flat; a 3 by 3 surface has no
  // interior at all.
  form().bumpLightbar.SetPosition(68);
  form().bumpContrastbar.SetPosition(-21);
  form().Renderer.ImageDib.SetSize(40, 30, 24);
  SetHeight(9, 9, [](int, int) { return 100; });
  form().EmbossBumpmap();
  ExpectSlopes(40, 30, [](int, int) { return 0; });
  form().Renderer.ImageDib.SetSize(3, 3, 24);
  SetHeight(3, 3, [](int x, int y) { return x * 80 + y; });
  form().EmbossBumpmap();
  ExpectSlopes(3, 3, [](int, int) { return 0; });
}

TEST_F(EmbossTest, LargeHeightStepsWrapAroundAsBytes) {
  form().Renderer.ImageDib.SetSize(6, 6, 24);
  // Between column 1 and column 3 the height drops from 255 to 55, so the slope is 200 as a byte.
  SetHeight(6, 6, [](int x, int) { return x < 2 ? 255 : 55; });
  form().EmbossBumpmap();
  const uint16_t slope = form().Renderer.BumpDib.Pixels16[2][1];
  EXPECT_EQ(slope & 0xFF, 200);  // 255 - 55, read back by the renderer as -56
  EXPECT_EQ(int8_t(slope & 0xFF), -56);
}

TEST_F(EmbossTest, EmptyBumpmapGivesFlatGroundInsteadOfHanging) {
  // A zero-size source still gives a full, flat BumpDib and returns.
  form().Renderer.ImageDib.SetSize(20, 10, 24);
  form().Renderer.BumpSrc.SetSize(0, 0, 8);
  form().EmbossBumpmap();
  ExpectSlopes(20, 10, [](int, int) { return 0; });
}

}  // namespace
