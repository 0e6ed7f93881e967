#include "music/music.h"

#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "music/module_player.h"
#include "platform/paths.h"
#include "state/front_end_state.h"
#include "state/release_state.h"

bool MusicAvailable = false;

namespace {

bool PlayerBound = false;

constexpr const char* kPlayerFileName = "modplayer";
constexpr int kDefaultDevice = -1;
constexpr int kMixRate = 44100;

// Reads the whole file; empty when it cannot be read.
std::vector<char> ReadWholeFile(const std::string& Path) {
  std::ifstream file(platform::PathFromUtf8(Path), std::ios::binary);
  if (!file) return {};
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TModulePlayer& Player() {
  static TModulePlayer player;
  return player;
}

// Opening the sound device takes a tenth of a second or more (longer where the sound
// system probes for hardware that is not there), so the player starts on a thread of
// its own while the windows are built. Every use of the player waits for it first.
class TPlayerStartup {
 public:
  ~TPlayerStartup() { Wait(); }
  void Begin(std::vector<char> Module, bool HasModule) {
    Wait();
    thread_ = std::thread([Module = std::move(Module), HasModule] { StartPlayer(Module, HasModule); });
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  static void StartPlayer(const std::vector<char>& Module, bool HasModule) {
    TModulePlayer& player = Player();
    // A player of another version, or one without a sound device, is shut down at
    // once; play and stop calls still reach it later and do nothing.
    if (player.GetVersion() != TModulePlayer::Version) player.Free();
    else if (!player.Init(kDefaultDevice, kMixRate, 0)) player.Free();
    player.MusicFree();
    if (HasModule && player.MusicLoad(Module.data(), Module.size(), /*Loop=*/true)) player.MusicPlay();
    TModulePlayer::ReleaseThreadState();
  }

  std::thread thread_;
};

TPlayerStartup& PlayerStartup() {
  static TPlayerStartup startup;
  return startup;
}

}  // namespace

TModulePlayer& MusicPlayer() {
  PlayerStartup().Wait();
  return Player();
}

bool BindBassMod(const std::string& /*Folder*/, const std::string& /*FileName*/) {
  if (PlayerBound) return true;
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
  MusicAvailable = true;
  // The module is read here: the caller may delete its file as soon as this returns.
  std::vector<char> module;
  if (!ModFile.empty()) module = ReadWholeFile(ModFile);
  PlayerStartup().Begin(std::move(module), !ModFile.empty());
}

void ToggleMusic() {
  MusicOn = MusicOn == kSwitchOff ? kSwitchOn : kSwitchOff;
  if (!MusicAvailable) return;
  if (MusicOn == kSwitchOn) MusicPlayer().MusicPlay();
  else MusicPlayer().MusicStop();
}
