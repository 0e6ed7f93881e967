/*
 * Connects the games to the rest of the program without the games including the front end.
 * AttachGames fills a TGameHost with lambdas that read and write the shared front-end globals and
 * reach the settings window, then hooks the settings window's timer, key handler and game-frame
 * overlay, and the main window's game links, to Games. Every lambda keeps Games or Settings by
 * reference, so both must stay alive for as long as either window can call them.
 */
#include "app/games_link.h"

#include "app/viewport.h"
#include "bump/bump_form.h"
#include "games/dib_game_canvas.h"
#include "overlay/bitmap_text.h"
#include "overlay/install_screens.h"
#include "overlay/scene_pictures.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"

// The games keep their own copies of these numbers; if either pair drifts apart the build stops,
// instead of the games reading the wrong choice or stage.
static_assert(games::kChoiceTetris == kChoiceTetris && games::kStageGameChoice == kStageGameChoice,
              "the games' view of the front end's numbers");

void AttachGames(games::TGames& Games, TViewport& Main, TBumpForm& Settings) {
  games::TGameHost host;
  host.GameChoice = [] { return GameChoice; };
  host.NfoOpen = [] { return NfoOpen != kSwitchOff; };
  host.SetInstallStage = [](uint8_t Stage) { InstallStage = Stage; };
  host.ApplyPreset = [&Settings] {
    // Before the renderer is ready, applying a preset is skipped rather than done on an empty
    // scene.
    if (Settings.RendererReady()) Settings.ApplyPreset();
  };
  host.SetTimerEnabled = [&Settings](bool Enabled) { Settings.GameTimer.SetEnabled(Enabled); };
  Games.Host = std::move(host);

  Settings.GameTimer.SetOnTimer([&Games](ui::TObject*) { Games.GameTimerTimer(); });
  // The main window passes every key on to the settings window, whose key handler
  // belongs to the games.
  Settings.OnKeyDown = [&Games](ui::TObject*, uint16_t& Key, ui::TShiftState) { Games.FormKeyDown(Key); };
  Settings.Overlays.GameFrame = [&Games](TBumpRenderer& Scene) {
    // The canvas and the text helper live for this one frame only, borrowing the scene's image and
    // frame bitmaps and the two brick pictures.
    games::TDibGameCanvas canvas(Scene.ImageDib, Scene.FrameDib, BrickPic, Brick1Pic);
    TSceneText text(Scene);
    canvas.PrintFrameText = [&text](int32_t X, int32_t Y, const std::string& Text) { text.PrintFrame(X, Y, Text); };
    canvas.ProgressPanel = [&Scene] { DrawProgressPanel(Scene); };
    Games.GameFrame(canvas);
  };

  Main.Links.InitGameTables = [&Games] { Games.InitGameTables(); };
  Main.Links.StartGame = [&Games] { Games.StartGame(); };
}
