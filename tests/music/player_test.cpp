// The module player: loading from memory with bytes of every kind, looping, and a
// player without a sound device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "demo_song.h"
#include "music/module_player.h"
#include "platform/process.h"
#include "test_modules.h"

namespace {

// Renders Seconds of sound and tells how many samples were not zero.
size_t NonZeroSamples(TModulePlayer& Player, double Seconds) {
  std::vector<int16_t> buffer(static_cast<size_t>(Seconds * TModulePlayer::SampleRate) * 2, 1234);
  Player.Render(buffer.data(), buffer.size() / 2);
  size_t count = 0;
  for (int16_t s : buffer) count += s != 0;
  return count;
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& Bytes, size_t Length) {
  return std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Length));
}

}  // namespace

TEST(MusicPlayer, LoadsFromMemoryAndKeepsItsOwnCopy) {
  TModulePlayer player;
  EXPECT_FALSE(player.HasMusic());
  {
    std::vector<uint8_t> bytes = modgen::BuildDemoModule();
    ASSERT_TRUE(player.MusicLoad(bytes.data(), bytes.size()));
    std::fill(bytes.begin(), bytes.end(), 0xEE);  // the caller's block is gone
  }
  EXPECT_TRUE(player.HasMusic());
  EXPECT_GT(NonZeroSamples(player, 0.5), 10000u);
  EXPECT_GT(player.PositionSeconds(), 0.45);
  player.MusicFree();
  EXPECT_FALSE(player.HasMusic());
  EXPECT_EQ(NonZeroSamples(player, 0.1), 0u) << "without music the output is exact silence";
}

TEST(MusicPlayer, BytesThatAreNoMusicLoadNothing) {
  const std::vector<uint8_t> demo = modgen::BuildDemoModule();
  const std::string text(3000, 'x');
  const struct {
    const char* What;
    std::vector<uint8_t> Bytes;
  } table[] = {
      {"empty", {}},
      {"one byte", {0x4D}},
      {"cut inside the title", Prefix(demo, 20)},
      {"cut inside the sample headers", Prefix(demo, 600)},
      {"cut just before the signature ends", Prefix(demo, 1083)},
      {"random, short", musictest::NoiseBytes(16, 1)},
      {"random, header-sized", musictest::NoiseBytes(1084, 2)},
      {"random, long", musictest::NoiseBytes(20000, 3)},
      {"zeros", std::vector<uint8_t>(65536, 0)},
      {"text", std::vector<uint8_t>(text.begin(), text.end())},
  };
  for (const auto& row : table) {
    TModulePlayer player;
    ASSERT_TRUE(player.MusicLoad(demo.data(), demo.size()));
    EXPECT_FALSE(player.MusicLoad(row.Bytes.data(), row.Bytes.size())) << row.What;
    EXPECT_FALSE(player.HasMusic()) << row.What << ": the previous music must be gone";
    EXPECT_EQ(NonZeroSamples(player, 0.05), 0u) << row.What;
  }
  TModulePlayer player;
  EXPECT_FALSE(player.MusicLoad(nullptr, 100));
}

// The decoder is lenient with damaged modules (a module cut after its patterns
// still plays what is there). Whatever it accepts must decode without harm; the
// sanitizer build makes this test bite.
TEST(MusicPlayer, DamagedModulesNeverCrash) {
  const std::vector<uint8_t> demo = modgen::BuildDemoModule();
  for (size_t length = 0; length < demo.size(); length += 509) {
    TModulePlayer player;
    if (player.MusicLoad(demo.data(), length)) NonZeroSamples(player, 0.05);
  }
  std::vector<uint8_t> noise = musictest::NoiseBytes(demo.size(), 7);
  for (size_t variant = 0; variant < 24; ++variant) {
    std::vector<uint8_t> damaged = demo;
    // Overwrite a stretch of the header, the patterns or the samples with noise.
    const size_t start = (variant * 733) % demo.size();
    const size_t end = std::min(demo.size(), start + 40 + variant * 17);
    std::copy(noise.begin() + static_cast<std::ptrdiff_t>(start), noise.begin() + static_cast<std::ptrdiff_t>(end),
              damaged.begin() + static_cast<std::ptrdiff_t>(start));
    TModulePlayer player;
    if (player.MusicLoad(damaged.data(), damaged.size())) NonZeroSamples(player, 0.05);
  }
  // Sample lengths claiming far more data than the file holds.
  std::vector<uint8_t> oversized = demo;
  for (size_t header = 20; header < 20 + 31 * 30; header += 30) oversized[header + 22] = oversized[header + 23] = 0xFF;
  TModulePlayer player;
  if (player.MusicLoad(oversized.data(), oversized.size())) NonZeroSamples(player, 0.05);
}

TEST(MusicPlayer, LoopsForEverOnlyWhenAsked) {
  const std::vector<uint8_t> tone = musictest::ToneModule();  // one pattern, 7.68 s
  TModulePlayer once;
  ASSERT_TRUE(once.MusicLoad(tone.data(), tone.size(), /*Loop=*/false));
  NonZeroSamples(once, 7.8);
  EXPECT_EQ(NonZeroSamples(once, 0.2), 0u) << "a module played once ends in silence";

  TModulePlayer looped;
  ASSERT_TRUE(looped.MusicLoad(tone.data(), tone.size()));
  NonZeroSamples(looped, 7.8);
  EXPECT_GT(NonZeroSamples(looped, 0.2), 10000u) << "a looped module goes on";
}

#ifndef _WIN32  // the missing sound system is asked for through SDL's driver choice
TEST(MusicPlayer, WithoutASoundSystemPlayAndStopAreHarmless) {
  platform::SetEnvironment("SDL_AUDIODRIVER", "no-such-driver");
  TModulePlayer player;
  EXPECT_FALSE(player.Init(-1, TModulePlayer::SampleRate, 0));
  EXPECT_FALSE(player.HasOutput());
  const std::vector<uint8_t> tone = musictest::ToneModule();
  EXPECT_TRUE(player.MusicLoad(tone.data(), tone.size())) << "loading needs no device";
  player.MusicPlay();
  EXPECT_TRUE(player.IsPlaying());
  player.MusicStop();
  EXPECT_FALSE(player.IsPlaying());
  player.Free();
  player.Free();
  platform::UnsetEnvironment("SDL_AUDIODRIVER");
}
#endif
