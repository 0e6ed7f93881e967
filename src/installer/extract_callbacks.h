// The four callbacks through which the extraction engine reports to the installer:
// information (ignored), errors (boxes and retry prompts), requests (next volume,
// overwrite, password) and state (progress, cancel). They run on the caller's thread
// inside ExtractArchive, keep the program alive by processing pending events, and never
// let a failure escape into the engine.
#pragma once

#include <cstdint>

#include "ace/unace_protocol.h"

int32_t InfoCallback(vesk::ace::AceCallbackRecord& Record);
int32_t ErrorCallback(vesk::ace::AceCallbackRecord& Record);
int32_t RequestCallback(vesk::ace::AceCallbackRecord& Record);
int32_t StateCallback(vesk::ace::AceCallbackRecord& Record);
