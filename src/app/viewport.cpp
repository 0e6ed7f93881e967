/*
 * The main window. It owns four image buttons, a screen timer and an easter-egg timer, takes the
 * mouse position as the light position, and drives the settings window's renderer through Links,
 * so that each idle pass, timer tick or mouse move renders a frame and invalidates the window; the
 * paint handler then copies the finished frame. Mouse releases move the front end through its
 * stages by writing the shared globals. FormCreate unpacks the data files and installs the idle
 * handler, FormShow warms the scene up, and FormDestroy deletes the files and cleans up the
 * installer.
 */
#include "app/viewport.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/resources.h"
#include "bump/bump_form.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "installer/installer.h"
#include "music/music.h"
#include "nfo/show_nfo.h"
#include "overlay/install_screens.h"
#include "platform/file_names.h"
#include "platform/paths.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TViewport* Viewport = nullptr;

const char* const kEasterEggText =
    "You found an easter egg!\r\n"
    "\r\n"
    "There are 25 presets.\r\n"
    "Left click on [zq] to increase the preset.\r\n"
    "Right click on [zq] to decrease the preset.\r\n"
    "\r\n"
    "Dedicated to Q.N. - rest in peace.\r\n"
    "\r\n";

namespace {

// The preset shown from the destination stage onwards, including the game.
constexpr int32_t kInstallPreset = 14;
constexpr int32_t kFirstPreset = 1, kLastPreset = 25;
// The egg timer's interval during cycling; EggTimerTimer uses a different interval to recognise
// its first tick.
constexpr unsigned kEggCycleInterval = 7777;
// Settings window positions; a left edge of -480 parks it off screen instead of hiding it.
constexpr int kSettingsShownLeft = 50, kSettingsHiddenLeft = -480, kSettingsTop = 50;

// The phases only ever grow; they wrap like the machine's integers did instead of
// overflowing after weeks of running.
int32_t WrappingAdd(int32_t a, int32_t b) {
  // Unsigned addition wraps modulo 2^32 with defined behaviour: 2147483647 + 1 gives -2147483648
  // rather than signed overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The mouse went down over an image button or an on-scene button: its pressed look.
void PressHovered() {
  // The pressed look is the hovered number plus kButtonPressOffset; HoverArea has its own pairs of
  // hovered and pressed values.
  if (HoverButton >= kFirstImageButton && HoverButton <= kLastImageButton) HoverButton += kButtonPressOffset;
  if (HoverArea == kAreaOkHovered) HoverArea = kAreaOkPressed;
  else if (HoverArea == kAreaBrowseHovered) HoverArea = kAreaBrowsePressed;
}

// And back to the hovered look when it comes up.
void ReleasePressed() {
  // Only pressed numbers are shifted back, so a hovered or empty value is left alone.
  if (HoverButton >= kFirstImageButton + kButtonPressOffset && HoverButton <= kLastImageButton + kButtonPressOffset)
    HoverButton -= kButtonPressOffset;
  if (HoverArea == kAreaOkPressed) HoverArea = kAreaOkHovered;
  else if (HoverArea == kAreaBrowsePressed) HoverArea = kAreaBrowseHovered;
}

// Empty when the executable's path is unknown.
std::string ExecutableFolder() {
  const std::string exe = platform::ExecutablePath();
  return exe.empty()
             ? std::string()
             : platform::WithTrailingSeparator(platform::Utf8FromPath(platform::PathFromUtf8(exe).parent_path()));
}

}  // namespace

// Each renderer link checks BumpForm and RendererReady on every call, so it does nothing before
// the settings window exists or while its renderer is not ready, and SceneReady then reports
// false.
TViewportLinks DefaultViewportLinks() {
  TViewportLinks links;
  links.PrepareInstaller = [] { ::PrepareInstaller(); };
  links.CleanupInstaller = [] { ::CleanupInstaller(); };
  links.RunInstall = [](const std::string& folder) { ::RunInstall(folder); };
  links.RequestCancel = [] { ::RequestCancel(); };
  links.ToggleMusic = [] { ::ToggleMusic(); };
  links.ApplyPreset = [] {
    if (BumpForm && BumpForm->RendererReady()) BumpForm->ApplyPreset();
  };
  links.Render = [](int32_t x, int32_t y) {
    if (BumpForm && BumpForm->RendererReady()) BumpForm->Render(x, y);
  };
  links.RenderUnseen = [](int32_t x, int32_t y) {
    if (BumpForm && BumpForm->RendererReady()) BumpForm->RenderUnseen(x, y);
  };
  links.SceneReady = [] { return BumpForm && BumpForm->RendererReady(); };
  return links;
}

// The first button rectangle containing the point gives its tag, from kFirstImageButton onwards;
// no hit gives kNoHover.
int32_t ButtonAt(int32_t X, int32_t Y) {
  for (int32_t i = 0; i < 4; ++i)
    if (hit::kButtons[i].Contains(X, Y)) return kFirstImageButton + i;
  return kNoHover;
}

// Each phase grows by half the client size divided by the frame rate, plus 1, and the light sits
// on a sine and cosine around the centre. With 512 by 512 at Fps 25 and both phases at 0: hw =
// 256, each step is 256/25+1 = 11, sin(11/256)*256 rounds to 11 and cos to 256, so the light goes
// to (267, 512). A full turn takes about 2π·Fps frames. A frame rate of 0 or less counts as 1.
void AutoPilotStep(int32_t Fps, int32_t ClientWidth, int32_t ClientHeight, int32_t& PhaseX, int32_t& PhaseY,
                   int32_t& LightX, int32_t& LightY) {
  const int32_t d = Fps <= 0 ? 1 : Fps;
  const int32_t hw = ClientWidth >> 1, hh = ClientHeight >> 1;
  // A window too small to have a centre has no path to fly (and the angle
  // below would divide by zero).
  if (hw <= 0 || hh <= 0) {
    LightX = hw;
    LightY = hh;
    return;
  }
  PhaseX = WrappingAdd(PhaseX, hw / d + 1);
  PhaseY = WrappingAdd(PhaseY, hh / d + 1);
  // std::nearbyint rounds half to even in the default rounding mode.
  LightX = hw + static_cast<int32_t>(std::nearbyint(std::sin(double(PhaseX) / hw) * hw));
  LightY = hh + static_cast<int32_t>(std::nearbyint(std::cos(double(PhaseY) / hh) * hh));
}

TViewport::TViewport(TViewportLinks L) : ui::TForm("Viewport"), Links(std::move(L)) {
  SetCaption("Vesk Installer");
  // Bounds in client pixels; the index plus 1 becomes the tag.
  const struct {
    ui::TImageButton* button;
    int left, top, width, height;
  } layout[4] = {{&buton1, 0, 352, 100, 33},
                 {&buton2, 127, 352, 101, 33},
                 {&buton3, 255, 352, 101, 33},
                 {&buton4, 382, 351, 37, 34}};
  for (int i = 0; i < 4; ++i) {
    ui::TImageButton& b = *layout[i].button;
    b.SetParent(this);
    b.SetBounds(layout[i].left, layout[i].top, layout[i].width, layout[i].height);
    b.SetTag(i + 1);
    b.SetKeyColor(0xFF00FF);
    // All four buttons share buton1Click, which acts on the sender's tag, so the tags set above
    // decide what each button does.
    b.OnClick = [this](ui::TObject* sender) { buton1Click(sender); };
  }
  OnCreate = [this](ui::TObject* s) { FormCreate(s); };
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnDestroy = [this](ui::TObject* s) { FormDestroy(s); };
  OnPaint = [this](ui::TObject* s) { FormPaint(s); };
  OnMouseMove = [this](ui::TObject* s, ui::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
  OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    FormMouseDown(s, b, sh, x, y);
  };
  OnMouseUp = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    FormMouseUp(s, b, sh, x, y);
  };
  OnKeyDown = [this](ui::TObject* s, uint16_t& key, ui::TShiftState sh) { FormKeyDown(s, key, sh); };
  UpdateScreen.SetOnTimer([this](ui::TObject* s) { UpdateScreenTimer(s); });
  EggTimer.SetOnTimer([this](ui::TObject* s) { EggTimerTimer(s); });
  Viewport = this;
}

TViewport::~TViewport() {
  // The idle handler and the renderer host hold lambdas that capture this window. The idle handler
  // is removed only if this window installed one and one is still set.
  if (idle_installed_ && ui::Application.OnIdle()) ui::Application.SetOnIdle(nullptr);
  if (BumpForm) BumpForm->Host = TRendererHost{};
  if (Viewport == this) Viewport = nullptr;
}

// Tags 1 to 4 give the buttons; any other tag gives nullptr.
ui::TImageButton* TViewport::ImageButton(int32_t Tag) {
  switch (Tag) {
    case 1: return &buton1;
    case 2: return &buton2;
    case 3: return &buton3;
    case 4: return &buton4;
    default: return nullptr;
  }
}

// The renderer calls back here for frames, the client size, the light position and button
// releases; these lambdas capture this window and the destructor empties Host again. In the
// callback passed to InstallScreens, tags with no button are ignored.
void TViewport::AttachBumpForm(TBumpForm& Form) {
  Form.Host.UpdateFrame = [this] { UpdateFrame(); };
  Form.Host.SetClientSize = [this](int32_t w, int32_t h) { SetClientSize(w, h); };
  Form.Host.LightPosition = [this](int32_t& x, int32_t& y) {
    x = LightX;
    y = LightY;
  };
  Form.Host.ReleaseImageButtons = [this] {
    for (int32_t tag = 1; tag <= 4; ++tag) ImageButton(tag)->SetDown(false);
  };
  InstallScreens(Form.Renderer, [this](int32_t tag, bool down) {
    if (ui::TImageButton* b = ImageButton(tag)) b->SetDown(down);
  });
}

// ---- start-up and shutdown --------------------------------------------------------

void TViewport::FormCreate(ui::TObject*) {
  // The light starts at (256, 256) until the mouse moves or the auto pilot runs.
  PresetIndex = 11;
  LightX = 256;
  LightY = 256;
  if (AppDir.empty()) AppDir = ExecutableFolder();
  // ProgramFolder is taken before ExtractResources points AppDir at the work folder, so it keeps
  // naming the release folder that vesk.nfo is looked up in.
  ProgramFolder = platform::WithTrailingSeparator(AppDir);
  if (Links.PrepareInstaller) Links.PrepareInstaller();
  try {
    // ExtractResources throws when WorkDir is still empty, so whatever fills WorkDir has to run
    // before this.
    ExtractResources();
  } catch (const std::exception& e) {
    // Without its data files the program can show nothing; the box says why, and
    // the program ends instead of going on to a second, misleading complaint.
    ui::Application.ShowException(e);
    ui::Application.Terminate();
    return;
  }
  // Loaded from AppDir, which now names the work folder.
  LoadJpegLibrary(AppDir + "ijl15.dll");
  // With RunEnabled false no idle handler is installed, and FormShow closes the window.
  if (RunEnabled) InstallIdleHandler();
}

void TViewport::InstallIdleHandler() {
  ui::Application.SetOnIdle([this](ui::TObject* sender, bool& done) { Idle(sender, done); });
  idle_installed_ = true;
}

void TViewport::FormShow(ui::TObject*) {
  if (!RunEnabled) {
    Close();
    return;
  }
  ApplyPreset();
  for (int32_t tag = 1; tag <= 4; ++tag) ImageButton(tag)->SetDown(false);
  // Only the last of these frames is ever seen; the others move the light, the
  // spin and the counters on without composing a picture.
  for (int i = 0; i < kFramesBeforeShow; ++i) {
    // Every pass except the last renders unseen: with kFramesBeforeShow at 3, passes 0 and 1 are
    // unseen and pass 2 is rendered.
    warming_up_ = i + 1 < kFramesBeforeShow;
    bool done = false;
    Idle(this, done);
  }
  warming_up_ = false;
}

void TViewport::FormDestroy(ui::TObject*) {
  // The decoder is unloaded first, then the unpacked files are deleted from AppDir, then the
  // installer is cleaned up.
  UnloadJpegLibrary();
  DeleteResources();
  if (Links.CleanupInstaller) Links.CleanupInstaller();
}

// ---- drawing ----------------------------------------------------------------------

void TViewport::Render() {
  if (warming_up_ && Links.RenderUnseen) Links.RenderUnseen(LightX, LightY);
  else if (Links.Render) Links.Render(LightX, LightY);
}

void TViewport::ApplyPreset() {
  if (Links.ApplyPreset) Links.ApplyPreset();
}

// Showing a frame asks the window for a paint, and the paint copies the finished frame.
// So a frame is converted for the screen only when the display can show it, however
// fast the scene renders, and never while it is being drawn.
void TViewport::DrawFrame() { Invalidate(); }

void TViewport::UpdateFrame() {
  Render();
  DrawFrame();
}

void TViewport::FormPaint(ui::TObject*) {
  // With no presenter or no ready renderer, the paint draws nothing.
  if (Present && BumpForm && BumpForm->RendererReady()) BumpForm->Renderer.FrameDib.Draw(Present, 0, 0);
}

void TViewport::Idle(ui::TObject*, bool& Done) {
  // Nothing to draw (the decoder is missing and its box is up): no work, and no
  // further idle calls until an event comes, or the loop would spin for nothing.
  if (Links.SceneReady && !Links.SceneReady()) {
    // Done = true stops further idle calls until the next event arrives.
    Done = true;
    return;
  }
  int cx = 0, cy = 0;
  const bool known = ui::Application.CursorPos(cx, cy);
  int left = Left(), top = Top(), width = ClientWidth(), height = ClientHeight();
  // OuterBounds may replace the client rectangle with the window's outer area for the cursor test.
  if (Links.OuterBounds) Links.OuterBounds(left, top, width, height);
  // The auto pilot moves the light only when the cursor is outside or its position is unknown;
  // inside, the light stays where the last mouse move put it.
  if (!known || !CursorInside(cx, cy, left, top, width, height)) {
    const int32_t fps = BumpForm ? BumpForm->Renderer.Fps : 0;
    AutoPilotStep(fps, ClientWidth(), ClientHeight(), AutoPhaseX, AutoPhaseY, LightX, LightY);
  }
  Render();
  DrawFrame();
  // Done = false asks for another idle call at once, so frames keep coming while the program is
  // idle.
  Done = false;
}

void TViewport::UpdateScreenTimer(ui::TObject*) {
  Render();
  DrawFrame();
}

void TViewport::EggTimerTimer(ui::TObject*) {
  // The egg cycle runs only in the intro stage with the NFO closed; once the egg is found the
  // timer switches itself off.
  if (!RunEnabled || NfoOpen != kSwitchOff || InstallStage != kStageIntro) return;
  if (EggFound != kSwitchOff) {
    EggTimer.SetEnabled(false);
    return;
  }
  // The first tick, still at the start interval, resets the index to 0 so that the increment shows
  // preset 1; later ticks step 2, 3 and onwards.
  if (EggTimer.Interval() != kEggCycleInterval) PresetIndex = 0;
  EggTimer.SetInterval(kEggCycleInterval);
  ++PresetIndex;
  ApplyPreset();
  UpdateFrame();
}

// ---- mouse and keys -----------------------------------------------------------------

void TViewport::FormMouseMove(ui::TObject*, ui::TShiftState, int X, int Y) {
  // The light follows the cursor and a frame is rendered at once; hover is then recomputed, and
  // while the mouse is held the item under it shows pressed.
  LightX = X;
  LightY = Y;
  UpdateFrame();
  HoverButton = ButtonAt(X, Y);
  HoverArea = hit::kOk.Contains(X, Y) ? kAreaOkHovered : hit::kBrowse.Contains(X, Y) ? kAreaBrowseHovered : kAreaNone;
  if (MouseHeld) PressHovered();
}

void TViewport::ToggleSettingsWindow() {
  if (!BumpForm) return;
  // A negative left edge means parked, so the window alternates between x = 50 and x = -480, and
  // Show keeps it visible either way.
  BumpForm->SetLeft(BumpForm->Left() < 0 ? kSettingsShownLeft : kSettingsHiddenLeft);
  BumpForm->SetTop(kSettingsTop);
  BumpForm->Show();
}

void TViewport::StepPreset(ui::TMouseButton Button) {
  // The left button steps up and any other button steps down, wrapping round: up from 25 gives 1,
  // down from 1 gives 25.
  PresetIndex += Button == ui::TMouseButton::mbLeft ? 1 : -1;
  if (PresetIndex < kFirstPreset) PresetIndex = kLastPreset;
  if (PresetIndex > kLastPreset) PresetIndex = kFirstPreset;
  ApplyPreset();
}

void TViewport::FormMouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  if (hit::kLogo.Contains(X, Y)) {
    // The first click on the logo only reveals the egg and returns before the press handling
    // below; later clicks on it go on to that handling as well.
    if (EggFound == kSwitchOff) {
      EggFound = kSwitchOn;
      ui::ShowInformation(kEasterEggText, kEasterEggCaption);
      return;
    }
    if (Shift & ui::ssCtrl) ToggleSettingsWindow();
    else StepPreset(Button);
  }
  LightX = X;
  LightY = Y;
  MouseHeld = true;
  PressHovered();
  // Any press turns Auto Pilot off.
  if (BumpForm) BumpForm->AutoLightbox.SetChecked(false);
  UpdateFrame();
}

void TViewport::FormMouseUp(ui::TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  MouseHeld = false;
  ReleasePressed();

  // Release acts on the position, not on the button that was pressed: button 1 works only in the
  // intro stage, buttons 2 to 4 in every stage.
  if (hit::kButtons[0].Contains(X, Y) && InstallStage == kStageIntro) ButtonAction(1);
  if (hit::kButtons[1].Contains(X, Y)) ButtonAction(2);
  if (hit::kButtons[2].Contains(X, Y)) ButtonAction(3);
  if (hit::kButtons[3].Contains(X, Y)) ButtonAction(4);

  if (hit::kOk.Contains(X, Y) && InstallStage == kStageDestination) {
    InstallStage = kStageGameChoice;
    // The game tables are made before the install starts, and the screen timer keeps frames coming
    // while RunInstall does not return.
    PresetIndex = kInstallPreset;
    if (Links.InitGameTables) Links.InitGameTables();
    ApplyPreset();
    UpdateScreen.SetEnabled(true);
    // The installation runs to its end in here, keeping the program alive from its
    // callbacks.
    if (Links.RunInstall) Links.RunInstall(DestFolder);
  } else if (hit::kGame.Contains(X, Y) && InstallStage == kStageGameChoice) {
    // Without the games there is nothing to start, and a game stage without a game
    // would never return to the choice.
    if (!Links.StartGame) return;
    InstallStage = kStageGame;
    PresetIndex = kInstallPreset;
    // The upper part of the game area starts Nibbles and the rest starts Tetris.
    GameChoice = Y < hit::kTetrisTop ? kChoiceNibbles : kChoiceTetris;
    ApplyPreset();
    Links.StartGame();
  } else if (hit::kBrowse.Contains(X, Y) && InstallStage == kStageDestination) {
    ChooseFolder();
  }
}

void TViewport::FormKeyDown(ui::TObject*, uint16_t& Key, ui::TShiftState Shift) {
  // Keys go to the settings window, whose handler belongs to the games.
  if (BumpForm) BumpForm->DoKeyDown(Key, Shift);
}

void TViewport::buton1Click(ui::TObject* Sender) {
  // A sender that is not an image button does nothing.
  if (auto* button = dynamic_cast<ui::TImageButton*>(Sender)) ButtonAction(button->Tag());
}

// ---- actions ------------------------------------------------------------------------

void TViewport::ButtonAction(int32_t Tag) {
  switch (Tag) {
    case 1:
      InstallStage = kStageDestination;
      PresetIndex = kInstallPreset;
      ApplyPreset();
      break;
    case 2: ShowNfo(); break;
    case 3:
      if (Links.ToggleMusic) Links.ToggleMusic();
      break;
    case 4:
      // Before a run has started, or once a cancel has been asked, the window closes; the cancel
      // request is still sent in every case.
      if (InstallState == kInstallNotStarted || CancelInstall) Close();
      if (Links.RequestCancel) Links.RequestCancel();
      break;
    default: break;
  }
}

void TViewport::ChooseFolder() {
  ui::FolderRequest request;
  request.Title = kFolderDialogTitle;
  request.Label = kFolderDialogLabel;
  request.InitialFolder = DestFolder;
  request.NewFolderName = NewFolderName;
  request.NewFolderPrompt = "Folder:";
  // A cancelled dialog returns no folder and leaves DestFolder unchanged.
  if (const auto chosen = ui::CurrentDialogs().BrowseFolder(request)) DestFolder = *chosen;
}

void TViewport::ShowNfo() {
  nfo::TShowNfoHost host;
  host.NfoExists = [this] {
    // Looked up ignoring case in the release folder, not in the work folder.
    const auto nfo = platform::FindPathIgnoringCase(ProgramFolder + "vesk.nfo");
    return nfo && platform::IsFile(*nfo);
  };
  host.ShowError = [](const std::string& Text) { ui::ShowError(Text); };
  host.SetHoverButton = [](int32_t Value) { HoverButton = Value; };
  host.SetNfoOpen = [](int32_t Value) { NfoOpen = Value; };
  host.GetPresetIndex = [] { return PresetIndex; };
  host.SetPresetIndex = [](int32_t Value) { PresetIndex = Value; };
  host.GetSavedPresetIndex = [] { return SavedPresetIndex; };
  host.SetSavedPresetIndex = [](int32_t Value) { SavedPresetIndex = Value; };
  host.ApplyPreset = [this] { ApplyPreset(); };
  host.HideMainWindow = [this] { Hide(); };
  host.ShowMainWindow = [this] { Show(); };
  host.InstallMainIdleHandler = [this] { InstallIdleHandler(); };
  // The viewer is a window of its own; a program built without it has nothing to open.
  host.RunViewer = [this] {
    if (Links.ShowNfoViewer) Links.ShowNfoViewer();
  };
  // With no viewer link and an NFO present, nothing happens; without an NFO, ShowNfo still runs.
  if (!Links.ShowNfoViewer && host.NfoExists()) return;
  nfo::ShowNfo(host);
}
