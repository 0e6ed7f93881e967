// The one way program state is written down: each state header lists its
// variables once, as X(type, name, start-up value), and these three macros turn
// that list into the declarations, the definitions and the reset. A start-up
// value therefore lives in one place, and a variable added to a list is reset
// with the others without anyone having to remember it.
#pragma once

#include <cstdint>

// A few switches keep the old program's way of storing a boolean in an integer:
// 0 off, -1 on (EggFound, MusicOn, NfoOpen). Anything else reads as on.
inline constexpr int32_t kSwitchOff = 0, kSwitchOn = -1;

#define VESK_STATE_DECLARE(type, name, initial) extern type name;
#define VESK_STATE_DEFINE(type, name, initial) type name = initial;
#define VESK_STATE_RESET(type, name, initial) name = initial;
