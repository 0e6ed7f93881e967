#pragma once

// Termination signals in the command-line tools: remove every partial file
// (ace/partial_files.h), give the terminal back its settings, then end by the
// same signal, so that the caller sees status 128 + n.

#include <termios.h>

namespace vesk::cli {

void CleanUpOnTerminationSignals();

// The terminal's settings before a prompt changed them; restored by the
// handler if a signal comes while they are changed.
void RememberTerminal(int fd, const termios& settings);
void ForgetTerminal();

}  // namespace vesk::cli
