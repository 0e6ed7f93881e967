// Program-wide state shared by the main window, the renderer, the screens, the
// games and the installer engine. One thread touches it (the GUI thread), so it is
// plain globals, as small and explicit as the program is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Folder of the unpacked data files, with a trailing separator: the executable's
// folder until the resources are unpacked, then the work folder.
extern std::string AppDir;
// Private temporary work folder, without a trailing separator.
extern std::string WorkDir;

// Release discovery (installer engine).
extern bool RunEnabled;
extern std::string AceName, AppName, DefFolder, IntroText, ModFile;
extern int32_t Disks;

// Install run: 0 not started, 1 running, 2 complete, 3 failed or cancelled.
extern uint8_t InstallState;
extern bool CancelInstall;
extern int64_t FileSize, FileDone, VolumesDone, VolumesTotal;

// Music toggle, 0 or -1.
extern int32_t MusicOn;

// Front end: 0 intro, 1 destination, 2 installing and game choice, 3 game.
extern uint8_t InstallStage;
extern int32_t NfoOpen;        // 0 / -1
extern int32_t HoverButton;    // 1..4 image button hovered, 5..8 pressed, 9..12 NFO arrows
extern uint8_t HoverArea;      // 1/2 "OK" hovered/pressed, 3/4 "Browse..." hovered/pressed
extern bool MouseHeld;
extern int32_t EggFound;       // 0 / -1
extern int32_t GameChoice;     // -1 Nibbles, 0 Tetris
extern int32_t PresetIndex;    // 1..25
extern int32_t SavedPresetIndex;
extern std::string DestFolder;
extern std::string NewFolderName;
extern int32_t AutoPhaseX, AutoPhaseY;
extern int32_t FrameCount;

// Renderer inputs.
extern std::string ImageFile, BumpFile, LightFile;
extern bool UseLightFile;
extern bool PresetLoading;
extern double LightAngle;
extern bool SyncingBars;

// NFO text and viewer scroll state.
extern std::vector<std::string> NfoText;
extern int32_t NfoTop, NfoThumbY;
extern bool NfoMouseHeld;

// Puts every value back to its start-up value (used by tests).
void ResetProgramState();
