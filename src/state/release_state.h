// The release being installed and the install run: what release discovery
// finds, the work folder, and the run's progress. Owned by the installer engine;
// the install screens read the progress, the music reads its module's name.
// One thread touches it (the GUI thread), so these are plain globals.
#pragma once

#include <cstdint>
#include <string>

#include "state/state_list.h"

// InstallState: how far the install run has come.
inline constexpr uint8_t kInstallNotStarted = 0;
inline constexpr uint8_t kInstallRunning = 1;
inline constexpr uint8_t kInstallComplete = 2;
inline constexpr uint8_t kInstallFailed = 3;  // failed or cancelled

#define VESK_RELEASE_STATE(X)                                                 \
  /* Folder of the unpacked data files, with a trailing separator: the        \
     executable's folder until the resources are unpacked, then the work      \
     folder. */                                                               \
  X(std::string, AppDir, {})                                                  \
  /* Private temporary work folder, without a trailing separator. */          \
  X(std::string, WorkDir, {})                                                 \
  /* Folder of the release (the executable's folder), with a trailing         \
     separator: taken from AppDir when discovery runs, before AppDir moves to \
     the work folder. */                                                      \
  X(std::string, ProgramDir, {})                                              \
  /* Release discovery. */                                                    \
  X(bool, RunEnabled, true)                                                   \
  X(std::string, AceName, {})                                                 \
  X(std::string, AppName, {})                                                 \
  X(std::string, DefFolder, {})                                               \
  X(std::string, IntroText, {})                                               \
  X(std::string, ModFile, {})                                                 \
  X(int32_t, Disks, 0)                                                        \
  /* Install run. */                                                          \
  X(uint8_t, InstallState, kInstallNotStarted)                                \
  X(bool, CancelInstall, false)                                               \
  X(int64_t, FileSize, 100)                                                   \
  X(int64_t, FileDone, 0)                                                     \
  X(int64_t, VolumesDone, 0)                                                  \
  X(int64_t, VolumesTotal, 100)                                               \
  /* Next-volume requests answered so far in this program run. */             \
  X(int32_t, VolumeCount, 0)

VESK_RELEASE_STATE(VESK_STATE_DECLARE)

void ResetReleaseState();
