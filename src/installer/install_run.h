// The install run: the main archive and then "crack.ace" extracted into the folder the
// user chose, with the outcome left in InstallState (kInstallComplete or kInstallFailed).
#pragma once

#include <cstdint>
#include <string>

// Runs the installation to its end; called from the destination screen's "OK". The
// callbacks process pending events meanwhile, so this may be reached again from one of
// them: such a nested call returns at once and changes nothing.
void RunInstall(const std::string& DestFolder);

// What the last run's extraction of "crack.ace" returned: 0 when it was extracted
// whole or there was none. The graphical run goes on to "Install complete" whatever
// it is; the unattended run fails on it.
int32_t CrackResult();
// The "crack.ace" of the release, empty when there is none.
std::string CrackArchivePath();

// Asks the running extraction to stop at its next state report (and every later one).
void RequestCancel();

// Whether RunInstall is under way right now.
bool InstallRunning();

// The folder an install goes to: DestFolder without one trailing separator, except that
// the root folder stays itself.
std::string InstallFolder(const std::string& DestFolder);

inline constexpr const char* kInstallCompleteText = "Install complete";
inline constexpr const char* kDestinationErrorText = "Unable to create the destination folder:\r\n";
