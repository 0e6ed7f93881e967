// Writes four-channel tracker modules in the classic 31-sample "M.K." layout:
// 8-bit signed samples, 64-row patterns of four channels, an order list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modgen {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kMaxSamples = 31;
constexpr int kMaxPatterns = 64;
constexpr int kMaxOrders = 128;

// Notes are counted in semitones from C in the lowest octave of the format (0 is
// "C-1", 35 is "B-3"); NoNote leaves the cell without a note.
constexpr int NoNote = -1;
constexpr int kNoteCount = 36;

// Period of a note at fine-tune 0; 0 for NoNote. Throws std::out_of_range for a
// note outside the three octaves.
uint16_t NotePeriod(int Note);
// "A-1", "C#2", ... to a note number; throws std::invalid_argument on a bad name.
int NoteFromName(const std::string& Name);

// Effect numbers used by the generator.
enum : uint8_t {
  FxArpeggio = 0x0,
  FxVibrato = 0x4,
  FxPositionJump = 0xB,
  FxSetVolume = 0xC,
  FxPatternBreak = 0xD,
  FxExtended = 0xE,
  FxSpeed = 0xF,
};

struct TModSample {
  std::string Name;
  std::vector<int8_t> Data;  // even length, at most 131070 bytes
  uint8_t Volume = 64;       // 0..64
  int8_t FineTune = 0;       // -8..7
  uint32_t LoopStart = 0;    // bytes, even
  uint32_t LoopLength = 0;   // bytes, even; 0 = plays once
};

struct TModCell {
  int Note = NoNote;
  uint8_t Sample = 0;  // 1..31, 0 = none
  uint8_t Effect = 0;
  uint8_t Param = 0;
};

struct TModPattern {
  std::array<TModCell, kRows * kChannels> Cells{};
  TModCell& At(int Row, int Channel) { return Cells.at(static_cast<size_t>(Row * kChannels + Channel)); }
  const TModCell& At(int Row, int Channel) const { return Cells.at(static_cast<size_t>(Row * kChannels + Channel)); }
};

struct TModSong {
  std::string Title;
  std::vector<TModSample> Samples;  // sample 1 is Samples[0]
  std::vector<TModPattern> Patterns;
  std::vector<uint8_t> Order;  // pattern numbers, in playing order
};

// The module's bytes. Throws std::invalid_argument when the song does not fit the
// format (too many samples, patterns or orders, odd or oversized sample data, a
// loop past the sample's end, an order naming a missing pattern, a bad sample
// number or volume).
std::vector<uint8_t> WriteMod(const TModSong& Song);

}  // namespace modgen
