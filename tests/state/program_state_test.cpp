/*
 * Sets a sample of globals from several state headers to non-startup values, calls
 * ResetProgramState and checks each against its startup value. FileSize and RunEnabled are checked
 * although the test never changed them.
 */
#include "state/program_state.h"

#include <gtest/gtest.h>

#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"

TEST(ProgramState, ResetRestoresStartupValues) {
  PresetIndex = 3;
  GameChoice = kChoiceTetris;
  VolumesTotal = 7;
  VolumeCount = 4;
  ProgramDir = "/release/";
  CancelInstall = true;
  LightAngle = 12.5;
  NfoText = {"x"};
  NfoOpen = kSwitchOn;
  ResetProgramState();
  EXPECT_EQ(PresetIndex, 11);
  EXPECT_EQ(GameChoice, kChoiceNibbles);
  EXPECT_EQ(VolumesTotal, 100);
  EXPECT_EQ(VolumeCount, 0);
  EXPECT_TRUE(ProgramDir.empty());
  EXPECT_EQ(FileSize, 100);
  EXPECT_FALSE(CancelInstall);
  EXPECT_TRUE(RunEnabled);
  EXPECT_EQ(LightAngle, 0.0);
  EXPECT_TRUE(NfoText.empty());
  EXPECT_EQ(NfoOpen, kSwitchOff);
}
