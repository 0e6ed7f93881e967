// The four callbacks through which the extraction engine reports to the installer:
// information (ignored), errors (boxes and retry prompts), requests (next volume,
// overwrite, password) and state (progress, cancel). They run on the caller's thread
// inside ExtractArchive, keep the program alive by processing pending events, and never
// let a failure escape into the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "installer/unace_protocol.h"

// What the callbacks do with an entry whose file exists already. The graphical
// installer replaces it without asking; the unattended one keeps it unless told
// otherwise, and hears of every file kept.
// What this installation wrote itself ("crack.ace" patching the release) is always
// replaced: only files that were there before count as existing.
struct OverwritePolicy {
  bool ReplaceExisting = true;
  std::function<void(const std::string& Name)> FileKept;
  std::set<std::string> Written;  // entries extracted whole so far (kept files only)
};
OverwritePolicy& CurrentOverwritePolicy();

int32_t InfoCallback(vesk::unace::AceCallbackRecord& Record);
int32_t ErrorCallback(vesk::unace::AceCallbackRecord& Record);
int32_t RequestCallback(vesk::unace::AceCallbackRecord& Record);
int32_t StateCallback(vesk::unace::AceCallbackRecord& Record);
