#include "music/music.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "state/release_state.h"
#include "state/front_end_state.h"
#include "music/module_player.h"

bool MusicAvailable = false;

namespace {

bool PlayerBound = false;

constexpr const char* kPlayerFileName = "modplayer";
constexpr int kDefaultDevice = -1;
constexpr int kMixRate = 44100;

// Reads the whole file; empty when it cannot be read.
std::vector<char> ReadWholeFile(const std::string& Path) {
  std::ifstream file(Path, std::ios::binary);
  if (!file)
    return {};
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TModulePlayer& MusicPlayer() {
  static TModulePlayer player;
  return player;
}

bool BindBassMod(const std::string& /*Folder*/, const std::string& /*FileName*/) {
  if (PlayerBound)
    return true;
  // Nothing to load and no entry point that could be missing: the player is part
  // of the program.
  PlayerBound = true;
  return PlayerBound;
}

void UnbindBassMod() {
  if (PlayerBound) {
    MusicPlayer().MusicFree();
    MusicPlayer().Free();
  }
  PlayerBound = false;
  // Nothing may be sent to a player that has been shut down.
  MusicAvailable = false;
}

void StartMusic() {
  if (!BindBassMod(WorkDir, kPlayerFileName)) {
    UnbindBassMod();
    return;
  }
  TModulePlayer& player = MusicPlayer();
  // A player of another version, or one without a sound device, is shut down at
  // once; play and stop calls still reach it later and do nothing.
  if (player.GetVersion() != TModulePlayer::Version)
    player.Free();
  else if (!player.Init(kDefaultDevice, kMixRate, 0))
    player.Free();
  MusicAvailable = true;

  player.MusicFree();
  if (ModFile.empty())
    return;
  std::vector<char> module = ReadWholeFile(ModFile);
  if (player.MusicLoad(module.data(), module.size(), /*Loop=*/true))
    player.MusicPlay();
}

void ToggleMusic() {
  MusicOn = MusicOn == 0 ? -1 : 0;
  if (!MusicAvailable)
    return;
  if (MusicOn == -1)
    MusicPlayer().MusicPlay();
  else
    MusicPlayer().MusicStop();
}
