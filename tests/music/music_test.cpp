// The music front end: start-up from the module file, the music button, shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "music/module_player.h"
#include "music/music.h"
#include "platform/process.h"
#include "state/front_end_state.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "test_modules.h"

namespace fs = std::filesystem;

namespace {

class MusicFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    UnbindBassMod();
    // Plays into nothing: every machine has this driver, with or without sound.
    platform::SetEnvironment("SDL_AUDIODRIVER", "dummy");
    WorkDir = fs::temp_directory_path().string();
    ModFile = (fs::temp_directory_path() / ("vesk-music-" + std::to_string(platform::ProcessId()) + ".mod")).string();
    MusicOn = kSwitchOn;  // as the installer sets it before anything plays
  }
  void TearDown() override {
    UnbindBassMod();
    std::error_code ignored;
    fs::remove(ModFile, ignored);
    platform::UnsetEnvironment("SDL_AUDIODRIVER");
  }
  void WriteModFile(const std::vector<uint8_t>& Bytes) {
    std::ofstream(ModFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  }
};

}  // namespace

TEST_F(MusicFrontEnd, BindingTheLinkedPlayerAlwaysSucceeds) {
  EXPECT_TRUE(BindBassMod(WorkDir, "player"));
  EXPECT_TRUE(BindBassMod("", ""));
}

TEST_F(MusicFrontEnd, PlaysTheModuleFileWhichMayBeDeletedRightAfter) {
  WriteModFile(musictest::ToneModule());
  StartMusic();
  fs::remove(ModFile);
  EXPECT_TRUE(MusicAvailable);
  EXPECT_TRUE(MusicPlayer().HasOutput());
  EXPECT_TRUE(MusicPlayer().HasMusic());
  EXPECT_TRUE(MusicPlayer().IsPlaying());
}

TEST_F(MusicFrontEnd, ButtonStopsAndPlaysAgain) {
  WriteModFile(musictest::ToneModule());
  StartMusic();
  ToggleMusic();
  EXPECT_EQ(MusicOn, kSwitchOff);
  EXPECT_FALSE(MusicPlayer().IsPlaying());
  ToggleMusic();
  EXPECT_EQ(MusicOn, kSwitchOn);
  EXPECT_TRUE(MusicPlayer().IsPlaying());
  EXPECT_TRUE(MusicPlayer().HasMusic());
}

TEST_F(MusicFrontEnd, WithoutAPlayerTheButtonOnlyFlipsItsState) {
  MusicOn = kSwitchOff;
  ToggleMusic();
  EXPECT_EQ(MusicOn, kSwitchOn);
  EXPECT_FALSE(MusicPlayer().IsPlaying()) << "nothing may be called before the player started";
  ToggleMusic();
  EXPECT_EQ(MusicOn, kSwitchOff);
}

// No module, a module file that is missing, or one that is no music: the installer
// stays silent, says nothing, and the button still works.
TEST_F(MusicFrontEnd, NoMusicIsSilentAndQuiet) {
  const struct {
    const char* What;
    bool HasFile;
    std::vector<uint8_t> Bytes;
  } table[] = {
      {"no module", false, {}},
      {"missing file", false, {1}},
      {"empty file", true, {}},
      {"garbage", true, musictest::NoiseBytes(5000, 11)},
  };
  for (const auto& row : table) {
    SetUp();
    if (row.Bytes.empty() && !row.HasFile) ModFile.clear();
    if (row.HasFile) WriteModFile(row.Bytes);
    testing::internal::CaptureStderr();
    StartMusic();
    ToggleMusic();
    ToggleMusic();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.What;
    EXPECT_TRUE(MusicAvailable) << row.What;
    EXPECT_FALSE(MusicPlayer().HasMusic()) << row.What;
    EXPECT_EQ(MusicOn, kSwitchOn) << row.What;
    TearDown();
  }
}

// Without a usable device (an unknown driver, or a sound system that finds no
// such device and would like to complain about it) the player stays silent.
TEST_F(MusicFrontEnd, NoSoundDeviceMeansSilenceAndTheProgramGoesOn) {
  const struct {
    const char* Driver;
    const char* Device;
  } table[] = {
      {"no-such-driver", nullptr},
      {"alsa", "vesk-no-such-device"},
  };
  for (const auto& row : table) {
    SetUp();
    platform::SetEnvironment("SDL_AUDIODRIVER", row.Driver);
    if (row.Device) platform::SetEnvironment("AUDIODEV", row.Device);
    WriteModFile(musictest::ToneModule());
    testing::internal::CaptureStderr();
    StartMusic();
    ToggleMusic();
    EXPECT_EQ(MusicOn, kSwitchOff);
    ToggleMusic();
    EXPECT_EQ(MusicOn, kSwitchOn);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.Driver;
    EXPECT_TRUE(MusicAvailable);
    EXPECT_FALSE(MusicPlayer().HasOutput()) << row.Driver;
    platform::UnsetEnvironment("AUDIODEV");
    TearDown();
  }
}

TEST_F(MusicFrontEnd, ShutdownFreesTheMusicAndLaterPressesCallNothing) {
  WriteModFile(musictest::ToneModule());
  StartMusic();
  UnbindBassMod();
  EXPECT_FALSE(MusicAvailable);
  EXPECT_FALSE(MusicPlayer().HasMusic());
  EXPECT_FALSE(MusicPlayer().HasOutput());
  ToggleMusic();
  ToggleMusic();
  EXPECT_FALSE(MusicPlayer().IsPlaying());
  UnbindBassMod();  // a second shutdown is harmless
}

TEST_F(MusicFrontEnd, StartingAgainReplacesTheMusic) {
  WriteModFile(musictest::ToneModule());
  StartMusic();
  WriteModFile(musictest::NoiseBytes(3000, 5));
  StartMusic();
  EXPECT_FALSE(MusicPlayer().HasMusic()) << "the old music is dropped before the new one loads";
  EXPECT_TRUE(MusicPlayer().HasOutput());
}
