/*
 * Builds inputs for the music tests: a one-channel module that plays a looped sine tone from its
 * first row, and deterministic noise bytes from a linear congruential generator, used as data that
 * is no music.
 */
#include "test_modules.h"

#include "mod_writer.h"
#include "synth.h"

namespace musictest {

std::vector<uint8_t> ToneModule() {
  using namespace modgen;
  std::vector<double> cycle;
  for (int i = 0; i < 32 * 8; ++i) cycle.push_back(CycleSine(i / 32.0));
  TModSong song;
  song.Title = "tone";
  TModSample tone;
  tone.Name = "sine";
  tone.Data = ToSamples(cycle, 100.0);
  tone.LoopLength = static_cast<uint32_t>(tone.Data.size());
  song.Samples.push_back(tone);
  TModPattern pattern;
  pattern.At(0, 0) = TModCell{NoteFromName("A-2"), 1, 0, 0};
  song.Patterns.push_back(pattern);
  song.Order = {0};
  return WriteMod(song);
}

std::vector<uint8_t> NoiseBytes(size_t Count, uint32_t Seed) {
  std::vector<uint8_t> bytes(Count);
  for (uint8_t& b : bytes) {
    // A 32-bit linear congruential step. Unsigned arithmetic wraps modulo 2^32, and only the top
    // byte is kept because the low bits of such a generator repeat with short periods.
    Seed = Seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(Seed >> 24);
  }
  return bytes;
}

}  // namespace musictest
