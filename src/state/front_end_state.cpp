/*
 * Defines the front-end variables and resets each one to its listed start-up value.
 */
#include "state/front_end_state.h"

VESK_FRONT_END_STATE(VESK_STATE_DEFINE)

void ResetFrontEndState() { VESK_FRONT_END_STATE(VESK_STATE_RESET) }
