// Listens to what the player really sends to a sound device: SDL's disk driver
// writes the mixed output to a file in real time, and a stopped device writes exact
// silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "music/module_player.h"
#include "music/music.h"
#include "platform/process.h"
#include "state/front_end_state.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "test_modules.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct TRun {
  size_t Start = 0;
  size_t Length = 0;
};

// The longest run of stereo frames that are exactly zero on both channels.
TRun LongestSilence(const std::vector<int16_t>& Frames) {
  TRun best, current;
  for (size_t i = 0; i + 1 < Frames.size(); i += 2) {
    if (Frames[i] == 0 && Frames[i + 1] == 0) {
      if (current.Length == 0) current.Start = i / 2;
      ++current.Length;
      if (current.Length > best.Length) best = current;
    } else {
      current.Length = 0;
    }
  }
  return best;
}

size_t NonZeroFrames(const std::vector<int16_t>& Frames, size_t From, size_t To) {
  size_t count = 0;
  for (size_t f = From; f < To && 2 * f + 1 < Frames.size(); ++f) count += Frames[2 * f] != 0 || Frames[2 * f + 1] != 0;
  return count;
}

std::vector<int16_t> ReadRaw(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace

TEST(MusicCapture, PlaysStopsWithExactSilenceAndResumes) {
  const std::string tag = std::to_string(platform::ProcessId());
  const fs::path capture = fs::temp_directory_path() / ("vesk-capture-" + tag + ".raw");
  const fs::path module = fs::temp_directory_path() / ("vesk-capture-" + tag + ".mod");
  const std::vector<uint8_t> tone = musictest::ToneModule();
  std::ofstream(module, std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));

  ResetProgramState();
  platform::SetEnvironment("SDL_AUDIODRIVER", "disk");
  platform::SetEnvironment("SDL_DISKAUDIOFILE", capture.c_str());
  WorkDir = fs::temp_directory_path().string();
  ModFile = module.string();
  MusicOn = kSwitchOn;
  StartMusic();
  fs::remove(module);
  ASSERT_TRUE(MusicPlayer().HasOutput()) << "SDL's disk audio driver is not available";
  ASSERT_TRUE(MusicPlayer().IsPlaying());

  std::this_thread::sleep_for(500ms);
  ToggleMusic();  // stop
  const double stoppedAt = MusicPlayer().PositionSeconds();
  std::this_thread::sleep_for(600ms);
  EXPECT_DOUBLE_EQ(MusicPlayer().PositionSeconds(), stoppedAt) << "a stopped player must not move on";
  ToggleMusic();  // play again
  std::this_thread::sleep_for(500ms);
  const double endedAt = MusicPlayer().PositionSeconds();
  UnbindBassMod();  // closes the device, which completes the file
  platform::UnsetEnvironment("SDL_AUDIODRIVER");
  platform::UnsetEnvironment("SDL_DISKAUDIOFILE");

  const std::vector<int16_t> frames = ReadRaw(capture);
  fs::remove(capture);
  const size_t rate = TModulePlayer::SampleRate;
  ASSERT_GT(frames.size() / 2, rate) << "the device wrote too little";

  // The pause shows as one long stretch of exact zeros between two stretches of
  // music. The margins leave room for device buffers and a busy machine.
  const TRun silence = LongestSilence(frames);
  EXPECT_GT(silence.Length, rate / 4) << "no exact silence while stopped";
  EXPECT_GT(NonZeroFrames(frames, 0, silence.Start), rate / 5) << "no music before the stop";
  EXPECT_GT(NonZeroFrames(frames, silence.Start + silence.Length, frames.size() / 2), rate / 5)
      << "no music after playing again";
  // Playing again resumes; it does not start the music over.
  EXPECT_GT(stoppedAt, 0.2);
  EXPECT_GT(endedAt, stoppedAt + 0.2);
}
