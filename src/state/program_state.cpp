/*
 * Resets the release, front-end, render and NFO state, in that order, to their listed start-up
 * values.
 */
#include "state/program_state.h"

#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"

void ResetProgramState() {
  ResetReleaseState();
  ResetFrontEndState();
  ResetRenderState();
  ResetNfoState();
}
