/*
 * Defines the NFO viewer's variables and resets each one to its listed start-up value.
 */
#include "state/nfo_state.h"

VESK_NFO_STATE(VESK_STATE_DEFINE)

void ResetNfoState() { VESK_NFO_STATE(VESK_STATE_RESET) }
