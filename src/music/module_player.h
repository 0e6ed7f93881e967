// The module player behind the installer's background music: libopenmpt decodes the
// tracker module, the platform's audio output (audio_output.h) plays the decoded sound.
//
// Its operations mirror what the music front end (music.h) expects of a player:
// start the output, load a module from memory, play, stop, free. Loading does not
// need an output device, so a module can be loaded and decoded on a machine without
// sound; playing without a device is silently nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace openmpt {
class module;
}

class TAudioOutput;

class TModulePlayer {
 public:
  // The version the front end checks before starting the player (major 7 in the
  // high word, as the front end expects).
  static constexpr uint32_t Version = 7u << 16;
  static constexpr int SampleRate = 44100;

  TModulePlayer();
  ~TModulePlayer();
  TModulePlayer(const TModulePlayer&) = delete;
  TModulePlayer& operator=(const TModulePlayer&) = delete;

  uint32_t GetVersion() const { return Version; }

  // Opens the default output device (DeviceIndex -1) at Rate, stereo 16 bits, paused.
  // False when there is no usable sound system or device; the player then stays
  // silent. True at once when the output is open already.
  bool Init(int DeviceIndex, int Rate, uint32_t Flags);
  // Closes the output device and the sound system; keeps the loaded module.
  void Free();
  // What the sound system keeps for the calling thread (its error text); a thread
  // that started the output calls this before it ends.
  static void ReleaseThreadState();
  bool HasOutput() const { return Output != nullptr; }

  // Loads a module of any format the decoder knows from Size bytes at Data. The
  // player keeps its own copy of what it needs; Data may be released afterwards.
  // Bad bytes of any kind give false and leave no module loaded. The module loops
  // for ever when Loop is set.
  bool MusicLoad(const void* Data, size_t Size, bool Loop = true);
  // Drops the loaded module (the output, if playing, then plays silence).
  void MusicFree();
  bool HasMusic() const;

  // Starts the output; after MusicStop it resumes where the music stopped.
  void MusicPlay();
  // Stops the output; the music keeps its position.
  void MusicStop();
  bool IsPlaying() const { return Playing; }

  // Position of the decoder in the music, in seconds (0 without a module).
  double PositionSeconds() const;

  // Renders the next Frames stereo frames into Out exactly as the output does:
  // decoded music, zero-filled where the music has nothing. Lets the music be
  // decoded and checked without a device.
  void Render(int16_t* Out, size_t Frames);

 private:
  static void FillOutput(void* User, int16_t* Out, size_t Frames);
  void RenderLocked(int16_t* Out, size_t Frames);
  void LockOutput() const;
  void UnlockOutput() const;

  std::unique_ptr<openmpt::module> Module;
  std::unique_ptr<TAudioOutput> Output;  // null when closed
  int OutputRate = SampleRate;
  bool Playing = false;
};
