/*
 * Defines the release and install-run variables and resets each one to its listed start-up value.
 */
#include "state/release_state.h"

VESK_RELEASE_STATE(VESK_STATE_DEFINE)

void ResetReleaseState() { VESK_RELEASE_STATE(VESK_STATE_RESET) }
