// The front end: which screen the main window shows, what the mouse is over,
// the chosen destination and the music switch. Owned by the main window; the
// renderer reads the stage and the hovered button, the screens read the
// destination and the hovered area.
#pragma once

#include <cstdint>
#include <string>

#include "state/state_list.h"

// InstallStage: the screen the main window shows.
inline constexpr uint8_t kStageIntro = 0;
inline constexpr uint8_t kStageDestination = 1;
inline constexpr uint8_t kStageGameChoice = 2;  // installing, with the game choice beside it
inline constexpr uint8_t kStageGame = 3;

// HoverButton: image button n (1..4) is n while hovered and n + kButtonPressOffset
// while pressed. The NFO viewer uses image button 4's numbers for its close box
// and has its own for the arrows (nfo/nfo_page.h mirrors them).
inline constexpr int32_t kNoHover = 0;
inline constexpr int32_t kFirstImageButton = 1, kLastImageButton = 4;
inline constexpr int32_t kButtonPressOffset = 4;
inline constexpr int32_t kHoverArrowUp = 9, kHoverArrowDown = 10;
inline constexpr int32_t kPressedArrowUp = 11, kPressedArrowDown = 12;

// HoverArea: the two on-scene buttons of the destination screen.
inline constexpr uint8_t kAreaNone = 0;
inline constexpr uint8_t kAreaOkHovered = 1, kAreaOkPressed = 2;
inline constexpr uint8_t kAreaBrowseHovered = 3, kAreaBrowsePressed = 4;

// GameChoice.
inline constexpr int32_t kChoiceNibbles = -1, kChoiceTetris = 0;

#define VESK_FRONT_END_STATE(X)          \
  X(uint8_t, InstallStage, kStageIntro)  \
  X(int32_t, HoverButton, kNoHover)      \
  X(uint8_t, HoverArea, kAreaNone)       \
  X(bool, MouseHeld, false)              \
  X(int32_t, EggFound, kSwitchOff)       \
  X(int32_t, GameChoice, kChoiceNibbles) \
  X(std::string, DestFolder, {})         \
  X(std::string, NewFolderName, {})      \
  X(int32_t, AutoPhaseX, 0)              \
  X(int32_t, AutoPhaseY, 0)              \
  X(int32_t, MusicOn, kSwitchOff)

VESK_FRONT_END_STATE(VESK_STATE_DECLARE)

void ResetFrontEndState();
