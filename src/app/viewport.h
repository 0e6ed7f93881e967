// TViewport: the main window. Its face is the live scene rendered by the settings
// window (BumpForm); its four image buttons and the areas drawn into the scene
// drive the installation, the music, the NFO viewer and the exit. The light
// follows the mouse, or flies the auto-pilot while the cursor is elsewhere.
//
// The class is display-free: the GTK program attaches a window to it
// (viewport_window.h) and wires Present; tests drive the handlers directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gfx/fastdib.h"
#include "nfo/show_nfo.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

class TBumpForm;

// What the main window calls in other parts of the program. The defaults reach
// the real installer engine, music and renderer; tests replace them. An empty
// function means that part does not exist (yet) and the action does nothing.
struct TViewportLinks {
  std::function<void()> PrepareInstaller;
  std::function<void()> CleanupInstaller;
  std::function<void(const std::string& DestFolder)> RunInstall;
  std::function<void()> RequestCancel;
  std::function<void()> ToggleMusic;
  // The renderer of the settings window (BumpForm).
  std::function<void()> ApplyPreset;
  std::function<void(int32_t X, int32_t Y)> Render;
  // A frame that will not be shown: everything a frame moves on, no picture
  // (empty: a full Render).
  std::function<void(int32_t X, int32_t Y)> RenderUnseen;
  // Whether the renderer has a scene to draw (empty: always).
  std::function<bool()> SceneReady;
  // The games; without them the game area starts nothing.
  std::function<void()> InitGameTables;
  std::function<void()> StartGame;
  // Shows the NFO viewer modally and returns when it closes; without it the NFO
  // button has nothing to open.
  std::function<void()> ShowNfoViewer;
  // The window's outer position and size on the screen; empty: the form's own.
  std::function<void(int& Left, int& Top, int& Width, int& Height)> OuterBounds;
};

// The links to the real parts of the program.
TViewportLinks DefaultViewportLinks();

// Hit rectangles in client pixels, every bound included.
struct THitRect {
  int32_t Left, Top, Right, Bottom;
  constexpr bool Contains(int32_t X, int32_t Y) const { return X >= Left && X <= Right && Y >= Top && Y <= Bottom; }
};
namespace hit {
constexpr THitRect kButtons[4] = {{0, 351, 100, 384}, {127, 351, 228, 384}, {255, 351, 356, 384}, {382, 351, 419, 384}};
constexpr THitRect kOk = {87, 206, 184, 250};
constexpr THitRect kBrowse = {228, 206, 332, 250};
constexpr THitRect kGame = {41, 73, 221, 313};
constexpr THitRect kLogo = {320, 33, 355, 68};
// Rows of the game area above this choose Nibbles, from it on Tetris.
constexpr int32_t kTetrisTop = 193;
}  // namespace hit

// 1..4 for the image button rectangle holding (X, Y), else 0.
int32_t ButtonAt(int32_t X, int32_t Y);

// One step of the auto-pilot: the light on an ellipse around the client area's
// centre, the phases advancing by (half size div frame rate) + 1 per frame.
void AutoPilotStep(int32_t Fps, int32_t ClientWidth, int32_t ClientHeight, int32_t& PhaseX, int32_t& PhaseY,
                   int32_t& LightX, int32_t& LightY);

// Whether the cursor is over the window: both edges count as inside.
constexpr bool CursorInside(int CursorX, int CursorY, int Left, int Top, int Width, int Height) {
  return CursorX >= Left && CursorX <= Left + Width && CursorY >= Top && CursorY <= Top + Height;
}

// Texts of the main window's boxes.
extern const char* const kEasterEggText;
inline constexpr const char* kEasterEggCaption = "Information";
inline constexpr const char* kNfoMissingText = nfo::kNfoMissingText;
inline constexpr const char* kFolderDialogTitle = "Choose the destination folder";
inline constexpr const char* kFolderDialogLabel = "Destination folder:";

class TViewport : public ui::TForm {
 public:
  explicit TViewport(TViewportLinks Links = DefaultViewportLinks());
  ~TViewport() override;

  // Image buttons along the bottom edge: install, NFO, music, exit.
  ui::TImageButton buton1{"buton1"}, buton2{"buton2"}, buton3{"buton3"}, buton4{"buton4"};
  // Keeps the scene and the progress panel moving while the install runs.
  ui::TTimer UpdateScreen{false, 100};
  // Cycles the presets on the intro screen until the easter egg is found.
  ui::TTimer EggTimer{true, 13000};

  int32_t LightX = 256, LightY = 256;

  TViewportLinks Links;
  // Copies the finished frame onto the window during its paint (set by the window;
  // empty headless).
  TPresenter Present;
  // Folder of the executable with a trailing separator, taken at creation.
  std::string ProgramFolder;

  // Hangs the main window on the settings window: frame requests, client size,
  // light position, image buttons and the install screens.
  void AttachBumpForm(TBumpForm& Form);
  // The image button of that Tag (1..4), or null.
  ui::TImageButton* ImageButton(int32_t Tag);

  // ---- window events ----
  void FormCreate(ui::TObject* Sender);
  void FormShow(ui::TObject* Sender);
  void FormDestroy(ui::TObject* Sender);
  void FormPaint(ui::TObject* Sender);
  void FormMouseMove(ui::TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FormMouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FormMouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FormKeyDown(ui::TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void buton1Click(ui::TObject* Sender);

  void ButtonAction(int32_t Tag);
  void ChooseFolder();
  void ShowNfo();

  // ---- frame loop ----
  void Idle(ui::TObject* Sender, bool& Done);
  void UpdateFrame();
  void UpdateScreenTimer(ui::TObject* Sender);
  void EggTimerTimer(ui::TObject* Sender);

  // How many frames the window shows before it is first seen.
  static constexpr int kFramesBeforeShow = 70;
  // Whether the idle handler was installed at creation.
  bool IdleInstalled() const { return idle_installed_; }

 private:
  void InstallIdleHandler();
  void DrawFrame();
  void Render();
  void ApplyPreset();
  void ToggleSettingsWindow();
  void StepPreset(ui::TMouseButton Button);

  bool idle_installed_ = false;
  // The frames before the window is first seen: only the last one is shown.
  bool warming_up_ = false;
};

// The main window, once created.
extern TViewport* Viewport;
