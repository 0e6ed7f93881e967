#include "music/module_player.h"

#include "music/audio_output.h"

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

constexpr int kChannels = 2;

}  // namespace

TModulePlayer::TModulePlayer() = default;

TModulePlayer::~TModulePlayer() { Free(); }

bool TModulePlayer::Init(int /*DeviceIndex*/, int Rate, uint32_t /*Flags*/) {
  if (Output) return true;
  const int rate = Rate > 0 ? Rate : SampleRate;
  // The rate is set before the output can ask for frames, and kept only with it.
  const int previousRate = OutputRate;
  OutputRate = rate;
  Output = TAudioOutput::OpenDefault(rate, &TModulePlayer::FillOutput, this);
  if (!Output) {
    OutputRate = previousRate;
    return false;
  }
  Playing = false;  // a new output starts paused
  return true;
}

void TModulePlayer::Free() {
  Output.reset();  // waits for the output's thread to leave the fill
  Playing = false;
}

void TModulePlayer::ReleaseThreadState() { TAudioOutput::ReleaseThreadState(); }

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
  if (Output) Output->SetPaused(false);
}

void TModulePlayer::MusicStop() {
  Playing = false;
  if (Output) Output->SetPaused(true);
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

void TModulePlayer::FillOutput(void* User, int16_t* Out, size_t Frames) {
  // The output holds its lock while it calls us.
  static_cast<TModulePlayer*>(User)->RenderLocked(Out, Frames);
}

void TModulePlayer::LockOutput() const {
  if (Output) Output->Lock();
}

void TModulePlayer::UnlockOutput() const {
  if (Output) Output->Unlock();
}
