// The sound card behind the module player: a stereo 16-bit output that asks for
// frames on a thread of its own. One implementation per platform: SDL2 on Linux,
// the Windows wave-out calls on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TAudioOutput {
 public:
  // Fills Frames stereo frames at Out. Called on the output's thread, with the
  // output's lock held.
  using FillFunction = void (*)(void* User, int16_t* Out, size_t Frames);

  virtual ~TAudioOutput() = default;

  // The default device at Rate, stereo 16 bits, paused; null when there is no
  // usable sound system or device.
  static std::unique_ptr<TAudioOutput> OpenDefault(int Rate, FillFunction Fill, void* User);
  // What the sound system keeps for the calling thread; a thread that opened the
  // output calls this before it ends.
  static void ReleaseThreadState();

  virtual void SetPaused(bool Paused) = 0;
  // Held around changes the fill function must not see half-done.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};
