/*
 * Defines the renderer's variables and resets each one to its listed start-up value.
 */
#include "state/render_state.h"

VESK_RENDER_STATE(VESK_STATE_DEFINE)

void ResetRenderState() { VESK_RENDER_STATE(VESK_STATE_RESET) }
