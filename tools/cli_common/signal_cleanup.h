#pragma once

// Termination signals (on Windows the console's control events) in the
// command-line tools: remove every partial file (ace/partial_files.h), give the
// terminal back its echo, then end with status 128 + n for signal n.

namespace vesk::cli {

void CleanUpOnTerminationSignals();

}  // namespace vesk::cli
