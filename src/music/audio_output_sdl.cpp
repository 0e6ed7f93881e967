// The output on SDL2's audio subsystem.

#include "music/audio_output.h"

#include <SDL.h>
#ifdef VESK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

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

class TSdlAudioOutput final : public TAudioOutput {
 public:
  TSdlAudioOutput(SDL_AudioDeviceID Device, FillFunction Fill, void* User) : Device(Device), Fill(Fill), User(User) {}
  ~TSdlAudioOutput() override {
    if (Device == 0) return;       // never opened
    SDL_CloseAudioDevice(Device);  // waits for the callback to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void SetPaused(bool Paused) override { SDL_PauseAudioDevice(Device, Paused ? 1 : 0); }
  void Lock() override { SDL_LockAudioDevice(Device); }
  void Unlock() override { SDL_UnlockAudioDevice(Device); }

  // SDL holds the device lock while it calls us.
  static void Callback(void* UserData, uint8_t* Stream, int Length) {
    auto* output = static_cast<TSdlAudioOutput*>(UserData);
    const size_t frames = static_cast<size_t>(Length) / (kChannels * sizeof(int16_t));
    output->Fill(output->User, reinterpret_cast<int16_t*>(Stream), frames);
  }

  SDL_AudioDeviceID Device;

 private:
  FillFunction Fill;
  void* User;
};

}  // namespace

std::unique_ptr<TAudioOutput> TAudioOutput::OpenDefault(int Rate, FillFunction Fill, void* User) {
  // SDL would otherwise take over SIGINT and SIGTERM, and the program would no
  // longer end when asked to.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SilenceSoundSystemErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // The device id is known only once it is open, and the callback may run from
  // then on: it finds its output through a pointer made before.
  auto output = std::make_unique<TSdlAudioOutput>(0, Fill, User);
  SDL_AudioSpec wanted{};
  wanted.freq = Rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kCallbackFrames;
  wanted.callback = &TSdlAudioOutput::Callback;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the
  // callback always sees 16-bit stereo at the rate asked for. A new device
  // starts paused, so the callback does not run before the id is stored.
  output->Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (output->Device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return output;
}

void TAudioOutput::ReleaseThreadState() { SDL_TLSCleanup(); }
