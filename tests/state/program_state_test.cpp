#include "app/state/program_state.h"

#include <gtest/gtest.h>

TEST(ProgramState, ResetRestoresStartupValues)
{
    PresetIndex = 3;
    GameChoice = 0;
    VolumesTotal = 7;
    CancelInstall = true;
    NfoText = {"x"};
    ResetProgramState();
    EXPECT_EQ(PresetIndex, 11);
    EXPECT_EQ(GameChoice, -1);
    EXPECT_EQ(VolumesTotal, 100);
    EXPECT_EQ(FileSize, 100);
    EXPECT_FALSE(CancelInstall);
    EXPECT_TRUE(RunEnabled);
    EXPECT_TRUE(NfoText.empty());
}
