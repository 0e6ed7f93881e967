// The output on Windows' wave-out calls: a few buffers queued on the device, and
// a thread that refills each one as the device hands it back. The system's own
// audio mixer resamples and mixes; nothing else is needed for one stereo stream.

#include "music/audio_output.h"

// windows.h first: the headers below rely on its definitions.
#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr size_t kBufferFrames = 2048;  // about 46 ms at 44.1 kHz, as on Linux
constexpr size_t kBufferCount = 3;

class TWaveOutput final : public TAudioOutput {
 public:
  TWaveOutput(FillFunction Fill, void* User) : Fill(Fill), User(User) {}

  ~TWaveOutput() override {
    if (Device == nullptr) return;
    Stopping = true;
    SetEvent(Ready);
    if (Feeder.joinable()) Feeder.join();
    waveOutReset(Device);  // hands back every queued buffer
    for (Buffer& b : Buffers)
      if (b.Header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(Device, &b.Header, sizeof b.Header);
    waveOutClose(Device);
    CloseHandle(Ready);
  }

  bool Open(int Rate) {
    Ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (Ready == nullptr) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kChannels;
    format.nSamplesPerSec = DWORD(Rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(kChannels * sizeof(int16_t));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (waveOutOpen(&Device, WAVE_MAPPER, &format, DWORD_PTR(Ready), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
      Device = nullptr;
      CloseHandle(Ready);
      return false;
    }
    // Paused before the first buffer goes in, as a new output should be.
    waveOutPause(Device);
    for (Buffer& b : Buffers) {
      b.Samples.assign(kBufferFrames * kChannels, 0);
      b.Header.lpData = reinterpret_cast<LPSTR>(b.Samples.data());
      b.Header.dwBufferLength = DWORD(b.Samples.size() * sizeof(int16_t));
      if (waveOutPrepareHeader(Device, &b.Header, sizeof b.Header) != MMSYSERR_NOERROR) return false;
      Queue(b);
    }
    Feeder = std::thread([this] { Feed(); });
    return true;
  }

  void SetPaused(bool Paused) override {
    if (Paused) waveOutPause(Device);
    else waveOutRestart(Device);
  }
  void Lock() override { Mutex.lock(); }
  void Unlock() override { Mutex.unlock(); }

 private:
  struct Buffer {
    WAVEHDR Header{};
    std::vector<int16_t> Samples;
  };

  void Queue(Buffer& b) {
    {
      const std::lock_guard<std::mutex> hold(Mutex);
      Fill(User, b.Samples.data(), kBufferFrames);
    }
    waveOutWrite(Device, &b.Header, sizeof b.Header);
  }

  // The device signals the event each time it finishes a buffer.
  void Feed() {
    while (!Stopping) {
      WaitForSingleObject(Ready, INFINITE);
      if (Stopping) break;
      for (Buffer& b : Buffers)
        if (b.Header.dwFlags & WHDR_DONE) Queue(b);
    }
  }

  FillFunction Fill;
  void* User;
  HWAVEOUT Device = nullptr;
  HANDLE Ready = nullptr;
  std::array<Buffer, kBufferCount> Buffers;
  std::mutex Mutex;
  std::atomic<bool> Stopping{false};
  std::thread Feeder;
};

}  // namespace

std::unique_ptr<TAudioOutput> TAudioOutput::OpenDefault(int Rate, FillFunction Fill, void* User) {
  auto output = std::make_unique<TWaveOutput>(Fill, User);
  if (!output->Open(Rate)) return nullptr;
  return output;
}

void TAudioOutput::ReleaseThreadState() {}
