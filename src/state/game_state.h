// State of the games played during the installation. The list is empty until
// the games (src/games) arrive; they fill it with their boards, pieces, scores
// and timers, and ResetProgramState resets them with everything else.
#pragma once

#include <cstdint>

#include "state/state_list.h"

#define VESK_GAME_STATE(X)

VESK_GAME_STATE(VESK_STATE_DECLARE)

void ResetGameState();
