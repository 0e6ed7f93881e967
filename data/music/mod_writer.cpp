/*
 * Turns a song into module bytes. WriteMod first checks the counts, the order list and every
 * sample. Only then does it append the title, 31 sample headers (empty ones filling the unused
 * slots), the order count, a restart byte, 128 order slots, the "M.K." tag, every pattern's cells
 * and finally the raw sample data. Lengths and loop points are stored as two-byte words, high byte
 * first, so byte counts are halved on the way out.
 */
#include "mod_writer.h"

#include <algorithm>
#include <stdexcept>

namespace modgen {

namespace {

// Amiga periods at fine-tune 0, octaves 1 to 3.
constexpr std::array<uint16_t, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleNameBytes = 22;
// Sample lengths are stored as a 16-bit count of two-byte words, so 0xFFFF words is the most.
constexpr size_t kMaxSampleBytes = 2 * 0xFFFF;

void Fail(const std::string& Why) { throw std::invalid_argument("module: " + Why); }

// Text shorter than Width is zero-padded to exactly Width bytes; longer text throws rather than
// being cut.
void PutText(std::vector<uint8_t>& Out, const std::string& Text, size_t Width, const char* What) {
  if (Text.size() > Width) Fail(std::string(What) + " longer than " + std::to_string(Width) + " characters: " + Text);
  Out.insert(Out.end(), Text.begin(), Text.end());
  Out.insert(Out.end(), Width - Text.size(), 0);
}

void PutWord(std::vector<uint8_t>& Out, size_t Value) {
  Out.push_back(static_cast<uint8_t>(Value >> 8));
  Out.push_back(static_cast<uint8_t>(Value & 0xFF));
}

void CheckSample(const TModSample& S, size_t Number) {
  const std::string which = "sample " + std::to_string(Number) + " ";
  if (S.Data.size() % 2 != 0 || S.Data.size() > kMaxSampleBytes)
    Fail(which + "length must be even and at most 131070 bytes");
  if (S.Volume > 64) Fail(which + "volume above 64");
  if (S.FineTune < -8 || S.FineTune > 7) Fail(which + "fine-tune outside -8..7");
  // Loop bounds are halved into words, so odd offsets cannot be written; a loop also needs at
  // least 4 bytes.
  if (S.LoopStart % 2 != 0 || S.LoopLength % 2 != 0) Fail(which + "loop must start and end on even bytes");
  if (S.LoopLength != 0 && (S.LoopLength < 4 || S.LoopStart + S.LoopLength > S.Data.size()))
    Fail(which + "loop reaches past the sample's end or is too short");
}

void PutSampleHeader(std::vector<uint8_t>& Out, const TModSample& S) {
  PutText(Out, S.Name, kSampleNameBytes, "sample name");
  PutWord(Out, S.Data.size() / 2);
  // Fine-tune is kept as its low nibble in two's complement: -1 becomes 0x0F, -8 becomes 0x08.
  Out.push_back(static_cast<uint8_t>(S.FineTune) & 0x0F);
  Out.push_back(S.Volume);
  // A sample that plays once carries the conventional loop of one word at 0.
  PutWord(Out, S.LoopLength ? S.LoopStart / 2 : 0);
  PutWord(Out, S.LoopLength ? S.LoopLength / 2 : 1);
}

// The sample number is split across bytes 0 and 2 around the 12-bit period; e.g. sample 18 (0x12),
// period 428 (0x1AC) and effect 0xC give 0x11, 0xAC, 0x2C, then Param.
void PutCell(std::vector<uint8_t>& Out, const TModCell& C, size_t SampleCount) {
  if (C.Sample > SampleCount)
    Fail("cell names sample " + std::to_string(C.Sample) + " of " + std::to_string(SampleCount));
  if (C.Effect > 0xF) Fail("effect number above 15");
  const uint16_t period = NotePeriod(C.Note);
  Out.push_back(static_cast<uint8_t>((C.Sample & 0xF0) | (period >> 8)));
  Out.push_back(static_cast<uint8_t>(period & 0xFF));
  Out.push_back(static_cast<uint8_t>(((C.Sample & 0x0F) << 4) | C.Effect));
  Out.push_back(C.Param);
}

}  // namespace

uint16_t NotePeriod(int Note) {
  if (Note == NoNote) return 0;
  if (Note < 0 || Note >= kNoteCount) throw std::out_of_range("note outside the three octaves of the format");
  return kPeriods[static_cast<size_t>(Note)];
}

int NoteFromName(const std::string& Name) {
  static const std::array<const char*, 12> kNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};
  // The octave digit picks the block of 12: "C#2" is 1 + 12 = 13, "A-1" is 9.
  if (Name.size() == 3 && Name[2] >= '1' && Name[2] <= '3') {
    for (size_t i = 0; i < kNames.size(); ++i)
      if (Name.compare(0, 2, kNames[i]) == 0) return static_cast<int>(i) + 12 * (Name[2] - '1');
  }
  throw std::invalid_argument("not a note name: " + Name);
}

std::vector<uint8_t> WriteMod(const TModSong& Song) {
  if (Song.Samples.size() > static_cast<size_t>(kMaxSamples)) Fail("more than 31 samples");
  if (Song.Order.empty() || Song.Order.size() > static_cast<size_t>(kMaxOrders))
    Fail("order list must hold 1 to 128 positions");
  // Order {0, 1, 2, 3} gives 4 patterns; the order list was checked non-empty above, so
  // max_element has an element to return.
  const size_t patternCount = size_t{*std::max_element(Song.Order.begin(), Song.Order.end())} + 1;
  if (patternCount > static_cast<size_t>(kMaxPatterns)) Fail("more than 64 patterns");
  // The file holds as many patterns as the highest order names; any other count
  // would either lose patterns or leave orders pointing at nothing.
  if (Song.Patterns.size() != patternCount) Fail("the order list must name the last pattern");
  for (size_t i = 0; i < Song.Samples.size(); ++i) CheckSample(Song.Samples[i], i + 1);

  std::vector<uint8_t> out;
  PutText(out, Song.Title, kTitleBytes, "title");
  // Empty slots get a header with no name, length 0, volume 0 and the one-word loop.
  TModSample unused;
  unused.Volume = 0;
  for (size_t i = 0; i < static_cast<size_t>(kMaxSamples); ++i)
    PutSampleHeader(out, i < Song.Samples.size() ? Song.Samples[i] : unused);
  out.push_back(static_cast<uint8_t>(Song.Order.size()));
  out.push_back(127);  // restart byte of the classic layout; loops are made with position jumps
  for (size_t i = 0; i < static_cast<size_t>(kMaxOrders); ++i) out.push_back(i < Song.Order.size() ? Song.Order[i] : 0);
  for (char c : {'M', '.', 'K', '.'}) out.push_back(static_cast<uint8_t>(c));
  // Cells go out row by row, four channels each, in the same order At indexes them.
  for (const TModPattern& pattern : Song.Patterns)
    for (const TModCell& cell : pattern.Cells) PutCell(out, cell, Song.Samples.size());
  // Sample data follows in sample order; empty slots add no bytes.
  for (const TModSample& sample : Song.Samples)
    for (int8_t v : sample.Data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace modgen
