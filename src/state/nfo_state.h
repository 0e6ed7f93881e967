// The NFO text and its viewer: the lines, whether the viewer is open and where
// it is scrolled to. The viewer owns it; the renderer reads NfoOpen to pick the
// viewer's picture and to leave the install screens out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/state_list.h"

#define VESK_NFO_STATE(X)                  \
  X(int32_t, NfoOpen, kSwitchOff)          \
  X(std::vector<std::string>, NfoText, {}) \
  X(int32_t, NfoTop, 0)                    \
  X(int32_t, NfoThumbY, 0)                 \
  X(bool, NfoMouseHeld, false)

VESK_NFO_STATE(VESK_STATE_DECLARE)

void ResetNfoState();
