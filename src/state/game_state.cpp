/*
 * With an empty list, both the definitions and the reset expand to nothing.
 */
#include "state/game_state.h"

VESK_GAME_STATE(VESK_STATE_DEFINE)

void ResetGameState() { VESK_GAME_STATE(VESK_STATE_RESET) }
