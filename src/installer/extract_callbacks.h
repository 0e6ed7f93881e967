// The four callbacks through which the extraction engine reports to the installer:
// information (ignored), errors (boxes and retry prompts), requests (next volume,
// overwrite, password) and state (progress, cancel). They run on the caller's thread
// inside ExtractArchive, keep the program alive by processing pending events, and never
// let a failure escape into the engine.
#pragma once

#include <cstdint>

#include "installer/unace_protocol.h"

// Next-volume requests answered so far in this program run; never reset.
extern int32_t VolumeCount;

int32_t InfoCallback(vesk::unace::AceCallbackRecord& Record);
int32_t ErrorCallback(vesk::unace::AceCallbackRecord& Record);
int32_t RequestCallback(vesk::unace::AceCallbackRecord& Record);
int32_t StateCallback(vesk::unace::AceCallbackRecord& Record);
