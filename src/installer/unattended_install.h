// The unattended installation (Install --unattended): the release found, its package
// read and its archives extracted exactly as the graphical run does, with no window and
// no music. Progress and every message go to a text stream as lines; a prompt that would
// wait for the user takes the careful answer: a missing volume or a damaged archive
// stops the run, an existing file is kept unless replacing was asked for, and encrypted
// entries get the package password only.
#pragma once

#include <csignal>
#include <ostream>
#include <string>

struct UnattendedOptions {
  std::string Destination;  // the folder to install into
  bool Overwrite = false;   // replace files that exist already
};

// Exit statuses of the unattended run; a signal ends it with 128 + its number.
inline constexpr int kUnattendedComplete = 0;
inline constexpr int kUnattendedFailed = 1;
inline constexpr int kUnattendedRefused = 2;

// Runs the installation from the release folder in AppDir to its end and returns the
// exit status. StopSignal is set (to the signal's number) by the caller's signal
// handler; the run then stops at the engine's next report, cleans up, and returns
// 128 + that number. The work folder is gone when this returns.
int RunUnattended(const UnattendedOptions& Options, std::ostream& Out, const volatile std::sig_atomic_t& StopSignal);
