// The renderer's inputs that outlive one frame: the chosen preset, the files the
// scene was made from, the spin of an animated light map and the frame counter
// the rate is taken from. Owned by the renderer; the main window picks presets.
#pragma once

#include <cstdint>
#include <string>

#include "state/state_list.h"

#define VESK_RENDER_STATE(X)                                                 \
  X(int32_t, PresetIndex, 11) /* 1..25 */                                    \
  X(int32_t, SavedPresetIndex, 11)                                           \
  X(int32_t, FrameCount, 0)                                                  \
  X(std::string, ImageFile, {})                                              \
  X(std::string, BumpFile, {})                                               \
  X(std::string, LightFile, {})                                              \
  X(bool, UseLightFile, false)                                               \
  /* True while a preset is applied: the steps wait for the whole preset. */ \
  X(bool, PresetLoading, false)                                              \
  X(double, LightAngle, 0)                                                   \
  /* True while the "All" bars copy themselves onto the channel bars. */     \
  X(bool, SyncingBars, false)

VESK_RENDER_STATE(VESK_STATE_DECLARE)

void ResetRenderState();
