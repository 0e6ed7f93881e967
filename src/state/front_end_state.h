// The front end: which screen the main window shows, what the mouse is over,
// the chosen destination and the music switch. Owned by the main window; the
// renderer reads the stage and the hovered button, the screens read the
// destination and the hovered area.
#pragma once

#include <cstdint>
#include <string>

#include "state/state_list.h"

#define VESK_FRONT_END_STATE(X)                                       \
  /* 0 intro, 1 destination, 2 installing and game choice, 3 game. */ \
  X(uint8_t, InstallStage, 0)                                         \
  /* 1..4 image button hovered, 5..8 pressed, 9..12 NFO arrows. */    \
  X(int32_t, HoverButton, 0)                                          \
  /* 1/2 "OK" hovered/pressed, 3/4 "Browse..." hovered/pressed. */    \
  X(uint8_t, HoverArea, 0)                                            \
  X(bool, MouseHeld, false)                                           \
  X(int32_t, EggFound, 0)    /* 0 / -1 */                             \
  X(int32_t, GameChoice, -1) /* -1 Nibbles, 0 Tetris */               \
  X(std::string, DestFolder, {})                                      \
  X(std::string, NewFolderName, {})                                   \
  X(int32_t, AutoPhaseX, 0)                                           \
  X(int32_t, AutoPhaseY, 0)                                           \
  /* Music toggle, 0 or -1. */                                        \
  X(int32_t, MusicOn, 0)

VESK_FRONT_END_STATE(VESK_STATE_DECLARE)

void ResetFrontEndState();
