/*
 * Hands ace::RemovePartialPaths to platform::EndCleanlyOnTermination as its termination cleanup.
 */
#include "signal_cleanup.h"

#include "ace/partial_files.h"
#include "platform/console.h"

namespace vesk::cli {

void CleanUpOnTerminationSignals() { platform::EndCleanlyOnTermination(&ace::RemovePartialPaths); }

}  // namespace vesk::cli
