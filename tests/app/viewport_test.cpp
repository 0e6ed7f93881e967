// The main window's handlers, stages, timers and frame loop, driven headless with
// recorded links in place of the installer, music and renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/games_link.h"
#include "app/viewport.h"
#include "bump/bump_form.h"
#include "platform/process.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/timer.h"

namespace fs = std::filesystem;

namespace {

// The recording links write here: log for install, cancel, music and table calls, renders for each
// frame position, presets for the PresetIndex seen by each ApplyPreset.
struct Calls {
  std::vector<std::string> log;
  std::vector<std::pair<int32_t, int32_t>> renders;
  std::vector<int32_t> presets;  // PresetIndex at each ApplyPreset
};

// The viewport gets bounds (100, 50) and 422 x 384, which the idle test relies on, and is shown
// before calls_ is cleared, so whatever Show records is dropped and each test starts from empty
// records. The folder name carries the process id, so separate processes do not share it.
class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ui::Application.Reset();
    ui::DefaultScriptedDialogs().Clear();
    program_dir_ = fs::temp_directory_path() / ("vesk_viewport_" + std::to_string(platform::ProcessId()));
    fs::create_directories(program_dir_);
    settings_ = std::make_unique<TBumpForm>();
    viewport_ = std::make_unique<TViewport>(Links());
    viewport_->ProgramFolder = program_dir_.string() + "/";
    viewport_->SetBounds(100, 50, 422, 384);
    ui::Application.SetMainForm(viewport_.get());
    viewport_->Show();
    calls_.log.clear();
    calls_.presets.clear();
    calls_.renders.clear();
  }
  void TearDown() override {
    // The viewport goes before the settings window it was created after.
    viewport_.reset();
    settings_.reset();
    ui::Application.Reset();
    ui::DefaultScriptedDialogs().Clear();
    std::error_code ec;
    fs::remove_all(program_dir_, ec);
  }

  TViewportLinks Links() {
    TViewportLinks l;
    l.RunInstall = [this](const std::string& folder) { calls_.log.push_back("install " + folder); };
    // Also sets CancelInstall, so the exit test can see the cancel take effect.
    l.RequestCancel = [this] {
      CancelInstall = true;
      calls_.log.push_back("cancel");
    };
    l.ToggleMusic = [this] { calls_.log.push_back("music"); };
    l.ApplyPreset = [this] { calls_.presets.push_back(PresetIndex); };
    l.Render = [this](int32_t x, int32_t y) { calls_.renders.emplace_back(x, y); };
    l.InitGameTables = [this] { calls_.log.push_back("tables"); };
    return l;
  }

  // A press followed by a release at the same point; Up sends only the release, which is enough to
  // trigger the stage handlers below.
  void Click(int x, int y, ui::TMouseButton b = ui::TMouseButton::mbLeft, ui::TShiftState s = 0) {
    viewport_->DoMouseDown(b, s, x, y);
    viewport_->DoMouseUp(b, s, x, y);
  }
  void Up(int x, int y) { viewport_->DoMouseUp(ui::TMouseButton::mbLeft, 0, x, y); }

  fs::path program_dir_;
  Calls calls_;
  std::unique_ptr<TBumpForm> settings_;
  std::unique_ptr<TViewport> viewport_;
};

// Buttons cover y 351..384 and x bands 0..100, 127..228, 255..356 and 382..419, both ends
// inclusive; the gaps, y 350 and 385, and x 420 are outside.
TEST(ViewportHitAreas, BordersAreIncluded) {
  struct Case {
    int x, y, button;
  } cases[] = {
      {0, 351, 1},   {100, 384, 1}, {101, 360, 0}, {0, 350, 0},   {0, 385, 0},   {126, 360, 0},
      {127, 351, 2}, {228, 384, 2}, {229, 360, 0}, {254, 360, 0}, {255, 351, 3}, {356, 384, 3},
      {357, 360, 0}, {381, 360, 0}, {382, 351, 4}, {419, 384, 4}, {420, 360, 0}, {419, 385, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
}

// Area 1 spans x 87..184 and area 3 x 228..332, both y 206..250; (50, 360) lies on button 1 and no
// area. Every move puts the light at the mouse and renders there.
TEST_F(ViewportTest, MouseMoveSetsHoverAndLightAndRendersThere) {
  struct Case {
    int x, y;
    int32_t button;
    uint8_t area;
  } cases[] = {
      {87, 206, 0, 1},  {184, 250, 0, 1}, {86, 206, 0, 0},  {185, 230, 0, 0}, {87, 251, 0, 0},
      {228, 206, 0, 3}, {332, 250, 0, 3}, {333, 230, 0, 0}, {227, 230, 0, 0}, {50, 360, 1, 0},
  };
  for (const Case& c : cases) {
    viewport_->DoMouseMove(0, c.x, c.y);
    EXPECT_EQ(HoverButton, c.button) << c.x << "," << c.y;
    EXPECT_EQ(HoverArea, c.area) << c.x << "," << c.y;
    EXPECT_EQ(viewport_->LightX, c.x);
    EXPECT_EQ(viewport_->LightY, c.y);
    ASSERT_FALSE(calls_.renders.empty());
    EXPECT_EQ(calls_.renders.back(), std::make_pair(int32_t(c.x), int32_t(c.y)));
  }
  // While a button is held the same places show pressed.
  MouseHeld = true;
  viewport_->DoMouseMove(0, 90, 210);
  EXPECT_EQ(HoverArea, kAreaOkPressed);
  viewport_->DoMouseMove(0, 300, 210);
  EXPECT_EQ(HoverArea, kAreaBrowsePressed);
  viewport_->DoMouseMove(0, 400, 370);
  EXPECT_EQ(HoverButton, 8);
}

// A press sets MouseHeld and the pressed area and unchecks AutoLightbox; the release clears
// MouseHeld and goes back to the hovered area. A press on button 2's rectangle gives hover value
// 6.
TEST_F(ViewportTest, PressAndReleaseTurnHoverIntoPressedAndBack) {
  settings_->AutoLightbox.SetChecked(true);
  viewport_->DoMouseMove(0, 300, 210);
  viewport_->DoMouseDown(ui::TMouseButton::mbLeft, ui::ssLeft, 300, 210);
  EXPECT_TRUE(MouseHeld);
  EXPECT_EQ(HoverArea, kAreaBrowsePressed);
  EXPECT_FALSE(settings_->AutoLightbox.Checked()) << "a press hands the light to the mouse";
  viewport_->DoMouseUp(ui::TMouseButton::mbLeft, 0, 300, 210);
  EXPECT_FALSE(MouseHeld);
  EXPECT_EQ(HoverArea, kAreaBrowseHovered);

  viewport_->DoMouseMove(0, 150, 360);
  viewport_->DoMouseDown(ui::TMouseButton::mbLeft, ui::ssLeft, 150, 360);
  EXPECT_EQ(HoverButton, 6);
}

// While the egg is not yet found, a logo click only shows the message and sets EggFound; the
// preset stays at the 11 it held after SetUp and the light does not move.
TEST_F(ViewportTest, FirstLogoClickOnlyShowsTheEasterEgg) {
  const int32_t lightX = viewport_->LightX;
  Click(330, 40);
  const auto messages = ui::DefaultScriptedDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, kEasterEggText);
  EXPECT_EQ(messages[0].Kind, ui::MsgKind::Information);
  EXPECT_EQ(messages[0].Buttons, ui::MsgButtons::OK);
  EXPECT_EQ(std::string(kEasterEggText).substr(0, 26), "You found an easter egg!\r\n");
  EXPECT_EQ(EggFound, kSwitchOn);
  EXPECT_EQ(PresetIndex, 11) << "no preset step";
  EXPECT_TRUE(calls_.presets.empty());
  EXPECT_EQ(viewport_->LightX, lightX) << "no light move";
  EXPECT_FALSE(MouseHeld);
}

// Left steps up and right or middle down through 1..25, wrapping 25 to 1 and 1 to 25, with one
// ApplyPreset per step carrying the new index.
TEST_F(ViewportTest, LogoClicksStepThePresetsWithWrapAround) {
  EggFound = kSwitchOn;
  struct Case {
    int32_t from;
    ui::TMouseButton button;
    int32_t to;
  } cases[] = {
      {11, ui::TMouseButton::mbLeft, 12},  {25, ui::TMouseButton::mbLeft, 1},   {1, ui::TMouseButton::mbRight, 25},
      {11, ui::TMouseButton::mbRight, 10}, {1, ui::TMouseButton::mbMiddle, 25},
  };
  for (const Case& c : cases) {
    PresetIndex = c.from;
    calls_.presets.clear();
    viewport_->DoMouseDown(c.button, 0, 320, 68);
    EXPECT_EQ(PresetIndex, c.to) << c.from;
    ASSERT_EQ(calls_.presets.size(), 1u);
    EXPECT_EQ(calls_.presets[0], c.to);
    viewport_->DoMouseUp(c.button, 0, 320, 68);
  }
  // Just outside the logo nothing steps.
  PresetIndex = 5;
  Click(319, 50);
  Click(356, 50);
  Click(330, 69);
  EXPECT_EQ(PresetIndex, 5);
}

// The window starts at a negative x; the first Ctrl+click moves it to (50, 50) and shows it, the
// second moves it back to x -480 and leaves it visible.
TEST_F(ViewportTest, CtrlClickOnTheLogoTogglesTheSettingsWindow) {
  EggFound = kSwitchOn;
  ASSERT_LT(settings_->Left(), 0);
  Click(355, 33, ui::TMouseButton::mbLeft, ui::ssCtrl);
  EXPECT_EQ(settings_->Left(), 50);
  EXPECT_EQ(settings_->Top(), 50);
  EXPECT_TRUE(settings_->Visible());
  Click(355, 33, ui::TMouseButton::mbLeft, ui::ssCtrl);
  EXPECT_EQ(settings_->Left(), -480);
  EXPECT_EQ(settings_->Top(), 50);
  EXPECT_TRUE(settings_->Visible()) << "it stays shown, outside the screen";
  EXPECT_EQ(PresetIndex, 11) << "Ctrl+click does not step the preset";
}

TEST_F(ViewportTest, StagesFollowTheButtonsAndAreas) {
  // OK on the intro does nothing.
  Up(100, 220);
  EXPECT_EQ(InstallStage, kStageIntro);
  EXPECT_TRUE(calls_.log.empty());

  // Button 1's rectangle opens the destination screen from the intro only.
  Up(50, 360);
  EXPECT_EQ(InstallStage, kStageDestination);
  EXPECT_EQ(PresetIndex, 14);
  EXPECT_EQ(calls_.presets, std::vector<int32_t>{14});
  calls_.presets.clear();
  Up(50, 360);
  EXPECT_TRUE(calls_.presets.empty()) << "the rectangle does nothing on the destination screen";

  // Browse: the folder browser starts at DestFolder and offers the release's folder name.
  DestFolder = "/home/someone/";
  NewFolderName = "Some.Release";
  // A cancelled folder browser (nullopt) leaves DestFolder as it was; a chosen folder replaces it
  // as given, without a trailing separator.
  ui::DefaultScriptedDialogs().QueueFolderAnswer(std::nullopt);
  Up(300, 230);
  EXPECT_EQ(DestFolder, "/home/someone/") << "a cancelled browser changes nothing";
  ui::DefaultScriptedDialogs().QueueFolderAnswer("/srv/games");
  Up(300, 230);
  EXPECT_EQ(DestFolder, "/srv/games");
  const auto& shown = ui::DefaultScriptedDialogs().Log();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].What, ui::ScriptedDialogs::Type::Folder);
  EXPECT_EQ(shown[0].Initial, "/home/someone/");
  EXPECT_EQ(shown[0].Extra, "Some.Release");

  // OK: installing, screen timer on, the run gets the chosen folder.
  EXPECT_FALSE(viewport_->UpdateScreen.Enabled());
  // OK on the destination screen: the game tables are set up before the install runs with the
  // chosen folder, and the screen timer starts.
  Up(87, 206);
  EXPECT_EQ(InstallStage, kStageGameChoice);
  EXPECT_EQ(PresetIndex, 14);
  EXPECT_TRUE(viewport_->UpdateScreen.Enabled());
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"tables", "install /srv/games"}));

  // The image button itself reaches the destination screen in any stage.
  viewport_->buton1.Click();
  EXPECT_EQ(InstallStage, kStageDestination);
}

// Rows split at y 193: 192 and 73 choose -1, 193 and 313 choose 0. Without a StartGame link the
// area starts nothing, and x 222 is outside it.
TEST_F(ViewportTest, GameAreaChoosesByRowAndNeedsTheGames) {
  InstallStage = kStageGameChoice;
  Up(100, 150);
  EXPECT_EQ(InstallStage, kStageGameChoice) << "without the games the area starts nothing";

  int started = 0;
  viewport_->Links.StartGame = [&] { ++started; };
  struct Case {
    int y;
    int32_t choice;
  } cases[] = {{192, -1}, {193, 0}, {73, -1}, {313, 0}};
  for (const Case& c : cases) {
    InstallStage = kStageGameChoice;
    Up(41, c.y);
    EXPECT_EQ(InstallStage, kStageGame);
    EXPECT_EQ(GameChoice, c.choice) << c.y;
    EXPECT_EQ(PresetIndex, 14);
  }
  EXPECT_EQ(started, 4);
  InstallStage = kStageGameChoice;
  Up(222, 150);
  EXPECT_EQ(InstallStage, kStageGameChoice);
}

// AttachGames wires real games to both windows; the upper half starts Nibbles with a 3-long snake
// moving right, and an arrow key sent to the main window turns it upward.
TEST_F(ViewportTest, GamesStartFromTheBoardStepOnTheTimerAndTakeTheArrows) {
  games::TGames games;
  AttachGames(games, *viewport_, *settings_);
  InstallStage = kStageGameChoice;
  Up(100, 150);  // upper half: Nibbles
  ASSERT_EQ(InstallStage, kStageGame);
  EXPECT_TRUE(settings_->GameTimer.Enabled()) << "the game timer runs during a game";
  EXPECT_EQ(games.SnakeLength, 3);
  EXPECT_EQ(games.SnakeDX, 1);

  uint16_t up = games::kKeyUp;
  viewport_->DoKeyDown(up, 0);
  EXPECT_EQ(games.SnakeDY, -1) << "the main window's arrow keys reach the game";
  EXPECT_EQ(games.SnakeDX, 0);

  // The viewer open: the timer makes no step.
  ui::ManualScheduler& clock = ui::DefaultManualScheduler();
  const auto head = games.Snake[0];
  NfoOpen = kSwitchOn;
  clock.Advance(2000);
  EXPECT_EQ(games.Snake[0].Y, head.Y) << "no step while the NFO viewer is open";
  NfoOpen = kSwitchOff;
  clock.Advance(600);
  EXPECT_LT(games.Snake[0].Y, head.Y) << "the snake goes on once the viewer has closed";
}

// Before an install the exit rectangle hides the window, ends the application and calls the cancel
// hook exactly once.
TEST_F(ViewportTest, ExitClosesAtOnceBeforeAnInstall) {
  Up(400, 370);
  EXPECT_FALSE(viewport_->Visible());
  EXPECT_TRUE(ui::Application.Terminated());
  EXPECT_EQ(calls_.log, std::vector<std::string>{"cancel"});
}

// While an install runs, the first exit click only cancels; the second closes.
TEST_F(ViewportTest, ExitDuringAnInstallCancelsFirstAndClosesSecond) {
  InstallState = kInstallRunning;
  viewport_->buton4.Click();
  EXPECT_TRUE(viewport_->Visible());
  EXPECT_FALSE(ui::Application.Terminated());
  EXPECT_TRUE(CancelInstall);
  viewport_->buton4.Click();
  EXPECT_FALSE(viewport_->Visible());
  EXPECT_TRUE(ui::Application.Terminated());
}

// The image button and button 3's rectangle each toggle the music once.
TEST_F(ViewportTest, MusicButtonTogglesTheMusic) {
  viewport_->buton3.Click();
  Up(300, 370);
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"music", "music"}));
}

// Without VESK.NFO in the program folder an error is shown and the viewer state stays off.
TEST_F(ViewportTest, NfoButtonWithoutTheFileShowsTheError) {
  viewport_->buton2.Click();
  const auto messages = ui::DefaultScriptedDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Caption, "Error");
  EXPECT_EQ(messages[0].Text, "VESK.NFO not found!");
  EXPECT_EQ(messages[0].Kind, ui::MsgKind::Error);
  EXPECT_EQ(NfoOpen, kSwitchOff);
  EXPECT_TRUE(viewport_->Visible());
}

// With the file but no viewer link nothing happens. With the link, while the viewer runs the
// window is hidden, preset 14 is shown and NfoOpen holds -1; afterwards the hover is cleared,
// NfoOpen is off, preset 7 is reapplied, the window is shown and the idle handler is back.
TEST_F(ViewportTest, NfoButtonOpensTheViewerAndRestoresTheScene) {
  std::ofstream(program_dir_ / "VESK.NFO") << "release\n";
  // Without a viewer in the program the button opens nothing and changes nothing.
  viewport_->buton2.Click();
  EXPECT_TRUE(ui::DefaultScriptedDialogs().Messages().empty());
  EXPECT_EQ(NfoOpen, kSwitchOff);
  EXPECT_TRUE(calls_.presets.empty());

  PresetIndex = 7;
  HoverButton = 2;
  bool hidden_meanwhile = false;
  int32_t preset_meanwhile = 0, nfo_meanwhile = 0;
  viewport_->Links.ShowNfoViewer = [&] {
    hidden_meanwhile = !viewport_->Visible();
    preset_meanwhile = PresetIndex;
    nfo_meanwhile = NfoOpen;
  };
  viewport_->buton2.Click();
  EXPECT_TRUE(hidden_meanwhile);
  EXPECT_EQ(preset_meanwhile, 14);
  EXPECT_EQ(nfo_meanwhile, -1);
  EXPECT_EQ(HoverButton, kNoHover);
  EXPECT_EQ(NfoOpen, kSwitchOff);
  EXPECT_EQ(PresetIndex, 7);
  EXPECT_EQ(calls_.presets.back(), 7);
  EXPECT_TRUE(viewport_->Visible());
  EXPECT_TRUE(static_cast<bool>(ui::Application.OnIdle())) << "the main window's idle handler is back";
}

// Keys pressed in the main window reach the settings window's handler unchanged, whatever the
// shift state.
TEST_F(ViewportTest, KeysGoToTheSettingsWindow) {
  std::vector<uint16_t> keys;
  settings_->OnKeyDown = [&](ui::TObject*, uint16_t& key, ui::TShiftState) { keys.push_back(key); };
  uint16_t key = ui::VK_LEFT;
  viewport_->DoKeyDown(key, 0);
  key = 'P';
  viewport_->DoKeyDown(key, ui::ssShift);
  EXPECT_EQ(keys, (std::vector<uint16_t>{ui::VK_LEFT, 'P'}));
}

TEST(AutoPilot, AtFpsZeroAdvancesByHalfSizePlusOne) {
  int32_t px = 0, py = 0, x = 0, y = 0;
  AutoPilotStep(0, 422, 384, px, py, x, y);
  EXPECT_EQ(px, 212);
  EXPECT_EQ(py, 193);
  EXPECT_EQ(x, 389);  // 211 + round(sin(212 / 211) * 211)
  EXPECT_EQ(y, 295);  // 192 + round(cos(193 / 192) * 192)
  AutoPilotStep(0, 422, 384, px, py, x, y);
  EXPECT_EQ(px, 424);
  EXPECT_EQ(py, 386);
  EXPECT_EQ(x, 402);
  EXPECT_EQ(y, 110);
}

// The cases agree with rounding (size / 2 + 1) / fps up: 212 / 60 gives 4, 193 / 7 gives 28, and
// fps 1 gives the full 212 and 193 of fps 0. 5000 steps at frame rates 0..89 keep the light inside
// 0..w and 0..h.
TEST(AutoPilot, StepShrinksWithTheFrameRateAndStaysOnTheClientArea) {
  struct Case {
    int32_t fps, w, h, dx, dy;
  } cases[] = {{60, 422, 384, 4, 4}, {1, 422, 384, 212, 193}, {1000, 422, 384, 1, 1}, {7, 423, 385, 31, 28}};
  for (const Case& c : cases) {
    int32_t px = 100, py = 100, x = 0, y = 0;
    AutoPilotStep(c.fps, c.w, c.h, px, py, x, y);
    EXPECT_EQ(px - 100, c.dx) << c.fps;
    EXPECT_EQ(py - 100, c.dy) << c.fps;
  }
  int32_t px = 0, py = 0, x = 0, y = 0;
  for (int i = 0; i < 5000; ++i) {
    AutoPilotStep(i % 90, 422, 384, px, py, x, y);
    ASSERT_GE(x, 0);
    ASSERT_LE(x, 422);
    ASSERT_GE(y, 0);
    ASSERT_LE(y, 384);
  }
  // A window without a centre flies nowhere instead of dividing by zero.
  px = py = 0;
  // In a 1 x 1 window the light stays at (0, 0).
  AutoPilotStep(0, 1, 1, px, py, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// The cursor exactly on the right edge 522 or bottom 434 still counts as inside: the phase stays
// and the frame is drawn at the stored light (30, 40). One pixel beyond any edge moves the phase
// on by 212, the fps-0 step for width 422, and draws at the new light.
TEST_F(ViewportTest, IdleFollowsTheMouseOnTheEdgesAndFliesOneBeyond) {
  // Outer bounds (100, 50) 422 x 384: right edge 522, bottom 434.
  int cx = 0, cy = 0;
  ui::Application.HeadlessCursor = [&](int& x, int& y) {
    x = cx;
    y = cy;
    return true;
  };
  viewport_->LightX = 30;
  viewport_->LightY = 40;
  const int32_t phase = AutoPhaseX;
  for (auto [x, y] : {std::pair{522, 434}, {100, 50}}) {
    cx = x;
    cy = y;
    bool done = true;
    viewport_->Idle(viewport_.get(), done);
    EXPECT_FALSE(done);
    EXPECT_EQ(AutoPhaseX, phase) << "inside at " << x << "," << y;
    EXPECT_EQ(calls_.renders.back(), std::make_pair(int32_t(30), int32_t(40)));
  }
  for (auto [x, y] : {std::pair{523, 200}, {200, 435}, {99, 200}, {200, 49}}) {
    cx = x;
    cy = y;
    const int32_t before = AutoPhaseX;
    bool done = true;
    viewport_->Idle(viewport_.get(), done);
    EXPECT_EQ(AutoPhaseX, before + 212) << "outside at " << x << "," << y;
    EXPECT_EQ(calls_.renders.back(), std::make_pair(viewport_->LightX, viewport_->LightY));
  }
}

// Without a ready scene, idle draws nothing, keeps the phase and sets done so no more idle calls
// follow; once ready it draws one frame and asks for more.
TEST_F(ViewportTest, IdleWithoutASceneDoesNoWorkAndWaits) {
  bool ready = false;
  viewport_->Links.SceneReady = [&] { return ready; };
  const int32_t phase = AutoPhaseX;
  bool done = false;
  viewport_->Idle(viewport_.get(), done);
  EXPECT_TRUE(done) << "no further idle calls are asked for";
  EXPECT_TRUE(calls_.renders.empty());
  EXPECT_EQ(AutoPhaseX, phase);
  ready = true;
  viewport_->Idle(viewport_.get(), done);
  EXPECT_FALSE(done);
  EXPECT_EQ(calls_.renders.size(), 1u);
}

// The first tick comes at 13000 ms and applies preset 1 whatever was shown; after that the
// interval is 7777 ms.
TEST_F(ViewportTest, EggTimerCyclesFromPresetOneThenEvery7777) {
  ui::ManualScheduler& clock = ui::DefaultManualScheduler();
  PresetIndex = 11;
  clock.Advance(12999);
  EXPECT_TRUE(calls_.presets.empty());
  clock.Advance(1);
  EXPECT_EQ(calls_.presets, std::vector<int32_t>{1}) << "the first tick starts at preset 1 whatever was shown";
  EXPECT_EQ(viewport_->EggTimer.Interval(), 7777u);
  clock.Advance(7776);
  EXPECT_EQ(calls_.presets.size(), 1u);
  clock.Advance(1);
  EXPECT_EQ(calls_.presets, (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(calls_.renders.empty()) << "each step shows a frame";

  // Not on the install screen, nor while the NFO viewer is open; the timer keeps running.
  InstallStage = kStageDestination;
  clock.Advance(7777);
  NfoOpen = kSwitchOn;
  InstallStage = kStageIntro;
  clock.Advance(7777);
  EXPECT_EQ(calls_.presets.size(), 2u);
  EXPECT_TRUE(viewport_->EggTimer.Enabled());
  NfoOpen = kSwitchOff;

  // Once the egg is found the next tick switches the timer off and the preset stays.
  EggFound = kSwitchOn;
  clock.Advance(7777);
  EXPECT_FALSE(viewport_->EggTimer.Enabled());
  EXPECT_EQ(PresetIndex, 2);
  EXPECT_EQ(calls_.presets.size(), 2u);
}

// 1000 ms of clock give 10 renders, one per 100 ms tick.
TEST_F(ViewportTest, UpdateScreenTicksRenderEvery100ms) {
  viewport_->UpdateScreen.SetEnabled(true);
  calls_.renders.clear();
  ui::DefaultManualScheduler().Advance(1000);
  EXPECT_EQ(calls_.renders.size(), 10u);
}

}  // namespace
