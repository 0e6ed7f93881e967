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

// Hears of every file an extraction could not deliver whole (CRC error, damaged data,
// refused name, write error), with the archive (volume) it is in. The graphical
// installer leaves it unset: its boxes tell the user; the unattended one must name
// each failure in its output and in its exit status.
struct FailureWatch {
  std::function<void(const std::string& Archive, const std::string& File, const std::string& What)> FileFailed;
};
FailureWatch& CurrentFailureWatch();

int32_t InfoCallback(vesk::unace::AceCallbackRecord& Record);
int32_t ErrorCallback(vesk::unace::AceCallbackRecord& Record);
int32_t RequestCallback(vesk::unace::AceCallbackRecord& Record);
int32_t StateCallback(vesk::unace::AceCallbackRecord& Record);
