#include "music/module_player.h"

#include <SDL.h>
#ifdef VESK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>
#include <streambuf>

namespace {

// The decoder reports every oddity of a module to a log stream that must outlive
// the module. The installer has no log, so it goes nowhere.
class TNullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::ostream& QuietLog() {
  static TNullBuffer buffer;
  static std::ostream log(&buffer);
  return log;
}

#ifdef VESK_HAVE_ALSA
// On a machine without a sound card the ALSA library prints its failed look-ups
// to stderr while SDL probes it. No device simply means no music.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void SilenceSoundSystemErrors() {
#ifdef VESK_HAVE_ALSA
  snd_lib_error_set_handler(&QuietAlsa);
#endif
}

constexpr int kChannels = 2;
constexpr uint16_t kCallbackFrames = 2048;

}  // namespace

TModulePlayer::TModulePlayer() = default;

TModulePlayer::~TModulePlayer() { Free(); }

bool TModulePlayer::Init(int /*DeviceIndex*/, int Rate, uint32_t /*Flags*/) {
  if (Device != 0) return true;
  // SDL would otherwise take over SIGINT and SIGTERM, and the program would no
  // longer end when asked to.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SilenceSoundSystemErrors();
  if (!SubsystemUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SubsystemUp = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = Rate > 0 ? Rate : SampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kCallbackFrames;
  wanted.callback = &TModulePlayer::FillOutput;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the
  // callback always sees 16-bit stereo at the rate asked for.
  Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (Device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SubsystemUp = false;
    return false;
  }
  OutputRate = wanted.freq;
  Playing = false;  // a new device starts paused
  return true;
}

void TModulePlayer::Free() {
  if (Device != 0) {
    SDL_CloseAudioDevice(Device);  // waits for the callback to finish
    Device = 0;
  }
  if (SubsystemUp) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SubsystemUp = false;
  }
  Playing = false;
}

void TModulePlayer::ReleaseThreadState() { SDL_TLSCleanup(); }

bool TModulePlayer::MusicLoad(const void* Data, size_t Size, bool Loop) {
  std::unique_ptr<openmpt::module> loaded;
  if (Data != nullptr && Size != 0) {
    try {
      loaded = std::make_unique<openmpt::module>(Data, Size, QuietLog());
      loaded->set_repeat_count(Loop ? -1 : 0);
    } catch (...) {
      // Whatever the decoder or the allocator throws means the same thing here:
      // these bytes are no music.
      loaded.reset();
    }
  }
  // The old module goes in every case, like a player that frees before loading.
  LockOutput();
  Module.swap(loaded);
  UnlockOutput();
  loaded.reset();  // destroy the old module outside the audio lock
  return Module != nullptr;
}

void TModulePlayer::MusicFree() {
  std::unique_ptr<openmpt::module> old;
  LockOutput();
  Module.swap(old);
  UnlockOutput();
}

bool TModulePlayer::HasMusic() const { return Module != nullptr; }

void TModulePlayer::MusicPlay() {
  Playing = true;
  if (Device != 0) SDL_PauseAudioDevice(Device, 0);
}

void TModulePlayer::MusicStop() {
  Playing = false;
  if (Device != 0) SDL_PauseAudioDevice(Device, 1);
}

double TModulePlayer::PositionSeconds() const {
  LockOutput();
  double seconds = Module ? Module->get_position_seconds() : 0.0;
  UnlockOutput();
  return seconds;
}

void TModulePlayer::Render(int16_t* Out, size_t Frames) {
  LockOutput();
  RenderLocked(Out, Frames);
  UnlockOutput();
}

void TModulePlayer::RenderLocked(int16_t* Out, size_t Frames) {
  size_t done = 0;
  if (Module) {
    try {
      done = Module->read_interleaved_stereo(OutputRate, Frames, Out);
    } catch (...) {
      done = 0;  // nothing may escape into the audio thread
    }
  }
  done = std::min(done, Frames);
  std::memset(Out + done * kChannels, 0, (Frames - done) * kChannels * sizeof(int16_t));
}

void TModulePlayer::FillOutput(void* UserData, uint8_t* Stream, int Length) {
  // SDL holds the device lock while it calls us.
  auto* player = static_cast<TModulePlayer*>(UserData);
  size_t frames = static_cast<size_t>(Length) / (kChannels * sizeof(int16_t));
  player->RenderLocked(reinterpret_cast<int16_t*>(Stream), frames);
}

void TModulePlayer::LockOutput() const {
  if (Device != 0) SDL_LockAudioDevice(Device);
}

void TModulePlayer::UnlockOutput() const {
  if (Device != 0) SDL_UnlockAudioDevice(Device);
}
