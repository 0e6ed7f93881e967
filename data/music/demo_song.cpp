#include "demo_song.h"

#include <stdexcept>
#include <string>

#include "synth.h"

namespace modgen {

namespace {

constexpr int kRowsPerBar = 16;
constexpr int kBarsPerPattern = kRows / kRowsPerBar;

enum EChannel { ChDrums = 0, ChBass = 1, ChChords = 2, ChLead = 3 };

struct TChord {
  const char* BassRoot;   // bass note of the bar, lowest octave
  const char* BassFifth;  // the fifth above the root, for the walk-up
  const char* ArpBase;    // lowest note of the arpeggio
  uint8_t Arpeggio;       // semitones above the base: minor 3-7, major 4-7
};

// One chord per bar; each pattern plays the progression once.
constexpr TChord kProgression[kBarsPerPattern] = {
    {"A-1", "E-2", "A-1", 0x37},  // A minor
    {"F-1", "C-2", "F-1", 0x47},  // F major
    {"C-1", "G-1", "C-2", 0x47},  // C major
    {"G-1", "D-2", "G-1", 0x47},  // G major
};

// Drum rows of one bar: K kick, S snare, s soft snare, H hi-hat, h soft hi-hat,
// > snare of a rising roll, . nothing.
constexpr const char* kFourOnTheFloor = "K.h.K.h.K.h.K.hH";
constexpr const char* kGroove = "K.h.S.h.K.KhS.hH";
constexpr const char* kFill = "K.h.S.h.Kh>>>>>>";

struct TMelodyNote {
  int Row;           // row within the pattern
  const char* Note;  // "---" ends the previous note
};

// Phrase A: settles on the chord tones.
const std::vector<TMelodyNote> kPhraseA = {
    {0, "A-2"},  {4, "C-3"},  {6, "B-2"},  {8, "A-2"},  {12, "E-2"}, {16, "F-2"}, {18, "A-2"},
    {20, "C-3"}, {24, "F-3"}, {26, "E-3"}, {28, "C-3"}, {32, "E-3"}, {36, "D-3"}, {38, "C-3"},
    {40, "G-2"}, {44, "C-3"}, {48, "B-2"}, {52, "D-3"}, {54, "C-3"}, {56, "B-2"}, {62, "---"},
};

// Phrase B: answers higher up and comes down to G.
const std::vector<TMelodyNote> kPhraseB = {
    {0, "E-3"},  {3, "E-3"},  {6, "D-3"},  {8, "C-3"},  {10, "D-3"}, {12, "E-3"}, {16, "F-3"},
    {20, "E-3"}, {22, "C-3"}, {24, "A-2"}, {30, "C-3"}, {32, "G-3"}, {36, "E-3"}, {38, "C-3"},
    {40, "E-3"}, {42, "D-3"}, {44, "C-3"}, {48, "D-3"}, {52, "B-2"}, {56, "G-2"}, {62, "---"},
};

// Phrase B with a turn at the end that leads back into phrase A.
const std::vector<TMelodyNote> kPhraseBEnding = {
    {0, "E-3"},  {3, "E-3"},  {6, "D-3"},  {8, "C-3"},  {10, "D-3"}, {12, "E-3"}, {16, "F-3"}, {20, "E-3"},
    {22, "C-3"}, {24, "A-2"}, {30, "C-3"}, {32, "G-3"}, {36, "E-3"}, {38, "C-3"}, {40, "E-3"}, {42, "D-3"},
    {44, "C-3"}, {48, "D-3"}, {50, "E-3"}, {52, "D-3"}, {54, "B-2"}, {56, "G-2"}, {60, "B-2"},
};

constexpr uint8_t kLeadVibrato = 0x44;  // speed 4, depth 4
constexpr int kVibratoDelay = 3;        // rows a note is held before it wavers
constexpr int kVibratoMinLength = 6;    // shorter notes stay plain

void SetCell(TModPattern& P, int Row, int Channel, int Note, uint8_t Sample, uint8_t Effect = 0, uint8_t Param = 0) {
  TModCell& cell = P.At(Row, Channel);
  cell.Note = Note;
  cell.Sample = Sample;
  cell.Effect = Effect;
  cell.Param = Param;
}

void SetEffect(TModPattern& P, int Row, int Channel, uint8_t Effect, uint8_t Param) {
  TModCell& cell = P.At(Row, Channel);
  if (cell.Effect != 0 || cell.Param != 0)
    throw std::logic_error("two effects in one cell at row " + std::to_string(Row));
  cell.Effect = Effect;
  cell.Param = Param;
}

void WriteDrumBar(TModPattern& P, int Bar, const char* Rows) {
  static const int kick = NoteFromName("C-2");
  static const int high = NoteFromName("C-3");
  int rollVolume = 0x18;
  for (int i = 0; i < kRowsPerBar; ++i) {
    const int row = Bar * kRowsPerBar + i;
    switch (Rows[i]) {
      case 'K': SetCell(P, row, ChDrums, kick, SmpKick); break;
      case 'S': SetCell(P, row, ChDrums, high, SmpSnare); break;
      case 's': SetCell(P, row, ChDrums, high, SmpSnare, FxSetVolume, 0x20); break;
      case 'H': SetCell(P, row, ChDrums, high, SmpHiHat, FxSetVolume, 0x30); break;
      case 'h': SetCell(P, row, ChDrums, high, SmpHiHat, FxSetVolume, 0x1C); break;
      case '>':
        SetCell(P, row, ChDrums, high, SmpSnare, FxSetVolume, static_cast<uint8_t>(rollVolume));
        rollVolume += 0x08;
        break;
      default: break;
    }
  }
}

void WriteBassBar(TModPattern& P, int Bar, const TChord& Chord) {
  const int root = NoteFromName(Chord.BassRoot);
  const int fifth = NoteFromName(Chord.BassFifth);
  const int octave = root + 12;
  // A syncopated eighth-note line: root, root, octave, then a walk through the fifth.
  const struct {
    int Row;
    int Note;
  } line[] = {
      {0, root}, {3, root}, {6, octave}, {8, root}, {10, root}, {11, fifth}, {12, octave}, {14, root},
  };
  for (const auto& step : line) SetCell(P, Bar * kRowsPerBar + step.Row, ChBass, step.Note, SmpBass);
}

void WriteChordBar(TModPattern& P, int Bar, const TChord& Chord) {
  const int base = NoteFromName(Chord.ArpBase);
  for (int i = 0; i < kRowsPerBar; ++i) {
    const int row = Bar * kRowsPerBar + i;
    // Struck on a 3-3-2 rhythm; the arpeggio runs on every row in between.
    const bool struck = i == 0 || i == 6 || i == 12;
    SetCell(P, row, ChChords, struck ? base : NoNote, struck ? SmpChord : 0, FxArpeggio, Chord.Arpeggio);
  }
}

void WriteMelody(TModPattern& P, const std::vector<TMelodyNote>& Notes) {
  for (size_t i = 0; i < Notes.size(); ++i) {
    const int start = Notes[i].Row;
    const int end = i + 1 < Notes.size() ? Notes[i + 1].Row : kRows;
    if (std::string(Notes[i].Note) == "---") {
      SetCell(P, start, ChLead, NoNote, 0, FxSetVolume, 0);
      continue;
    }
    SetCell(P, start, ChLead, NoteFromName(Notes[i].Note), SmpLead);
    if (end - start >= kVibratoMinLength)
      for (int row = start + kVibratoDelay; row < end; ++row) SetEffect(P, row, ChLead, FxVibrato, kLeadVibrato);
  }
}

TModPattern MakePattern(const char* DrumBars[kBarsPerPattern], const std::vector<TMelodyNote>* Melody) {
  TModPattern p;
  for (int bar = 0; bar < kBarsPerPattern; ++bar) {
    WriteDrumBar(p, bar, DrumBars[bar]);
    WriteBassBar(p, bar, kProgression[bar]);
    WriteChordBar(p, bar, kProgression[bar]);
  }
  if (Melody) WriteMelody(p, *Melody);
  return p;
}

std::vector<TModSample> MakeInstruments() {
  std::vector<TModSample> samples(6);
  samples[SmpKick - 1] = {"kick", MakeKick(), 64, 0, 0, 0};
  samples[SmpSnare - 1] = {"snare", MakeSnare(), 52, 0, 0, 0};
  samples[SmpHiHat - 1] = {"hi-hat", MakeHiHat(), 40, 0, 0, 0};
  samples[SmpBass - 1] = {"pluck bass", MakeBass(), 58, 0, 0, 0};
  std::vector<int8_t> chord = MakeChord();
  const uint32_t chordLength = static_cast<uint32_t>(chord.size());
  samples[SmpChord - 1] = {"arpeggio", std::move(chord), 22, 0, 0, chordLength};
  std::vector<int8_t> lead = MakeLead();
  const uint32_t leadLength = static_cast<uint32_t>(lead.size());
  samples[SmpLead - 1] = {"pulse lead", std::move(lead), 44, 0, 0, leadLength};
  return samples;
}

}  // namespace

TModSong BuildDemoSong() {
  TModSong song;
  song.Title = "vesk demo loop";
  song.Samples = MakeInstruments();

  const char* intro[kBarsPerPattern] = {kFourOnTheFloor, kFourOnTheFloor, kGroove, kGroove};
  const char* verse[kBarsPerPattern] = {kGroove, kGroove, kGroove, kGroove};
  const char* ending[kBarsPerPattern] = {kGroove, kGroove, kGroove, kFill};

  TModPattern introPattern = MakePattern(intro, nullptr);
  // Speed and tempo stated once at the top, so no player has to assume them.
  SetEffect(introPattern, 0, ChLead, FxSpeed, kDemoSpeed);
  SetEffect(introPattern, 1, ChLead, FxSpeed, kDemoTempo);

  TModPattern endingPattern = MakePattern(ending, &kPhraseBEnding);
  SetEffect(endingPattern, kRows - 1, ChLead, FxPositionJump, kDemoLoopStart);

  song.Patterns = {introPattern, MakePattern(verse, &kPhraseA), MakePattern(verse, &kPhraseB), endingPattern};
  song.Order = {0, 1, 2, 3};
  return song;
}

std::vector<uint8_t> BuildDemoModule() { return WriteMod(BuildDemoSong()); }

}  // namespace modgen
