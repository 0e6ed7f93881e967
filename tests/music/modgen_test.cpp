// The module writer and the demo song, checked through an independent decoder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "demo_song.h"
#include "mod_writer.h"
#include "synth.h"

using namespace modgen;
using namespace std::string_literals;

namespace {

// Root mean square as a fraction of full scale, 32768; an empty vector gives 0 rather than
// dividing by zero.
double Rms(const std::vector<int16_t>& Samples) {
  double sum = 0.0;
  for (int16_t s : Samples) sum += static_cast<double>(s) * s;
  return Samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(Samples.size())) / 32768.0;
}

// Renders Seconds of stereo sound (interleaved) from the module's current position.
std::vector<int16_t> Render(openmpt::module& Module, double Seconds) {
  // Room for Seconds at 44100 frames a second, two samples a frame; for example 2.0 seconds is
  // 88200 frames, 176400 samples.
  std::vector<int16_t> out(static_cast<size_t>(Seconds * 44100) * 2);
  size_t done = 0;
  while (done < out.size() / 2) {
    size_t n = Module.read_interleaved_stereo(44100, out.size() / 2 - done, out.data() + done * 2);
    // The decoder returns no frames once the song ends, so the loop stops early and the vector is
    // cut to what was rendered.
    if (n == 0) break;
    done += n;
  }
  out.resize(done * 2);
  return out;
}

std::unique_ptr<openmpt::module> Decode(const std::vector<uint8_t>& Bytes) {
  // Static, so the log stream outlives every module built here; decoder messages gather there and
  // are not checked.
  static std::ostringstream log;
  return std::make_unique<openmpt::module>(Bytes.data(), Bytes.size(), log);
}

// A minimal valid song: a 64-byte sample looped over bytes 16 to 48, a 10-byte one-shot sample, an
// empty pattern 0 and a pattern 1 with two notes, ordered 1, 0, 1 so both patterns are reached.
TModSong SmallSong() {
  TModSong song;
  song.Title = "small";
  TModSample looped;
  looped.Name = "looped";
  looped.Data = std::vector<int8_t>(64, 50);
  looped.Volume = 48;
  looped.FineTune = -1;
  looped.LoopStart = 16;
  looped.LoopLength = 32;
  TModSample once;
  once.Name = "once";
  once.Data = std::vector<int8_t>(10, -20);
  song.Samples = {looped, once};
  song.Patterns.resize(2);
  song.Patterns[1].At(0, 0) = TModCell{NoteFromName("A-1"), 2, FxSetVolume, 0x20};
  song.Patterns[1].At(5, 3) = TModCell{NoteFromName("C#3"), 1, FxArpeggio, 0x37};
  song.Order = {1, 0, 1};
  return song;
}

// Big-endian 16-bit value at At, as the format stores lengths; .at throws if the bytes run out.
uint16_t Word(const std::vector<uint8_t>& B, size_t At) { return static_cast<uint16_t>(B.at(At) << 8 | B.at(At + 1)); }

}  // namespace

TEST(MusicSynth, CycleSineStaysCloseToTheSine) {
  // Phases outside 0 to 1 check that the function repeats every whole cycle.
  for (double phase = -2.0; phase <= 3.0; phase += 0.0137)
    EXPECT_NEAR(CycleSine(phase), std::sin(2.0 * std::numbers::pi * phase), 0.002) << "phase " << phase;
}

TEST(MusicModWriter, NotesAndPeriods) {
  const struct {
    const char* Name;
    int Note;
    uint16_t Period;
  } table[] = {
      {"C-1", 0, 856}, {"A-1", 9, 508}, {"C#2", 13, 404}, {"C-3", 24, 214}, {"B-3", 35, 113},
  };
  for (const auto& row : table) {
    EXPECT_EQ(NoteFromName(row.Name), row.Note) << row.Name;
    EXPECT_EQ(NotePeriod(row.Note), row.Period) << row.Name;
  }
  // NoNote maps to period 0; valid notes run from 0 to 35, three octaves, so 36 and -2 are out of
  // range.
  EXPECT_EQ(NotePeriod(NoNote), 0);
  EXPECT_THROW(NotePeriod(36), std::out_of_range);
  EXPECT_THROW(NotePeriod(-2), std::out_of_range);
  // Each string breaks the name format: empty, unknown letter, octave 0 or 4, lower case, an extra
  // digit, or no separator.
  for (const char* bad : {"", "H-1", "C-0", "C-4", "c-1", "A-10", "A1"})
    EXPECT_THROW(NoteFromName(bad), std::invalid_argument) << bad;
}

TEST(MusicModWriter, LayoutOfTheClassicFormat) {
  const std::vector<uint8_t> bytes = WriteMod(SmallSong());
  // 1084 header bytes (20-byte title, 31 sample headers of 30 bytes, count, restart byte,
  // 128-entry order table, signature), then two patterns of 64 rows by 4 channels by 4 bytes, then
  // 64 and 10 sample bytes.
  ASSERT_EQ(bytes.size(), 1084u + 2 * 1024 + 64 + 10);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "small\0"s);
  // Sample 1: length in words, fine-tune nibble, volume, loop in words.
  EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 26), "looped");
  // Lengths are stored in words: 64 bytes give 32, loop start 16 gives 8 and loop length 32 gives
  // 16; fine-tune -1 is the nibble 0x0F.
  EXPECT_EQ(Word(bytes, 42), 32);
  EXPECT_EQ(bytes[44], 0x0F);
  EXPECT_EQ(bytes[45], 48);
  EXPECT_EQ(Word(bytes, 46), 8);
  EXPECT_EQ(Word(bytes, 48), 16);
  // Sample 2 plays once: the conventional one-word loop at 0.
  EXPECT_EQ(Word(bytes, 72), 5);
  EXPECT_EQ(Word(bytes, 76), 0);
  EXPECT_EQ(Word(bytes, 78), 1);
  // Unused sample slots are silent.
  EXPECT_EQ(bytes[20 + 30 * 2 + 25], 0);
  // At 950 the order count, 3, then from 952 the order table 1, 0, 1.
  EXPECT_EQ(bytes[950], 3);
  EXPECT_EQ(bytes[952], 1);
  EXPECT_EQ(bytes[953], 0);
  EXPECT_EQ(bytes[954], 1);
  EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
  // Pattern 1, row 0, channel 0: sample 2, period 508, effect C20.
  const size_t cell = 1084 + 1024;
  // A cell packs the sample's high nibble with the period's top 4 bits, the period's low byte, the
  // sample's low nibble with the effect, then the parameter: period 508 is 0x1FC, so sample 2 and
  // effect C give 0x01, 0xFC, 0x2C, 0x20.
  EXPECT_EQ(bytes[cell], 0x01);
  EXPECT_EQ(bytes[cell + 1], 0xFC);
  EXPECT_EQ(bytes[cell + 2], 0x2C);
  EXPECT_EQ(bytes[cell + 3], 0x20);
  // Sample data follows the patterns, in sample order.
  EXPECT_EQ(static_cast<int8_t>(bytes[1084 + 2048]), 50);
  EXPECT_EQ(static_cast<int8_t>(bytes[1084 + 2048 + 64]), -20);
}

TEST(MusicModWriter, AnIndependentDecoderReadsWhatWasWritten) {
  auto module = Decode(WriteMod(SmallSong()));
  EXPECT_EQ(module->get_num_orders(), 3);
  EXPECT_EQ(module->get_num_patterns(), 2);
  EXPECT_EQ(module->get_num_channels(), 4);
  EXPECT_EQ(module->get_order_pattern(0), 1);
  EXPECT_EQ(module->get_metadata("title"), "small");
  const auto cell = [&](int Row, int Channel, openmpt::module::command_index What) {
    return module->format_pattern_row_channel_command(1, Row, Channel, What);
  };
  // The decoder counts octaves from 0 and puts the format's lowest octave at 4.
  EXPECT_EQ(cell(0, 0, openmpt::module::command_note), "A-4");
  EXPECT_EQ(cell(0, 0, openmpt::module::command_instrument), "02");
  EXPECT_EQ(cell(5, 3, openmpt::module::command_note), "C#6");
  EXPECT_EQ(cell(5, 3, openmpt::module::command_instrument), "01");
  EXPECT_EQ(module->get_pattern_row_channel_command(1, 5, 3, openmpt::module::command_parameter), 0x37);
}

TEST(MusicModWriter, RefusesSongsTheFormatCannotHold) {
  const struct {
    const char* Why;
    void (*Break)(TModSong&);
  } table[] = {
      {"32 samples", [](TModSong& s) { s.Samples.resize(32); }},
      {"odd sample length", [](TModSong& s) { s.Samples[1].Data.push_back(0); }},
      {"sample too long", [](TModSong& s) { s.Samples[1].Data.resize(131072); }},
      {"volume 65", [](TModSong& s) { s.Samples[0].Volume = 65; }},
      {"fine-tune 8", [](TModSong& s) { s.Samples[0].FineTune = 8; }},
      {"loop past the end", [](TModSong& s) { s.Samples[0].LoopStart = 40; }},
      {"odd loop", [](TModSong& s) { s.Samples[0].LoopLength = 31; }},
      {"empty order list", [](TModSong& s) { s.Order.clear(); }},
      {"129 orders", [](TModSong& s) { s.Order.assign(129, 0); }},
      {"order names a missing pattern", [](TModSong& s) { s.Order = {2}; }},
      {"a pattern no order reaches", [](TModSong& s) { s.Order = {0}; }},
      {"65 patterns",
       [](TModSong& s) {
         s.Patterns.resize(65);
         s.Order = {64};
       }},
      {"cell names a missing sample", [](TModSong& s) { s.Patterns[0].At(0, 0).Sample = 3; }},
      {"effect above 15", [](TModSong& s) { s.Patterns[0].At(0, 0).Effect = 16; }},
      {"title too long", [](TModSong& s) { s.Title = std::string(21, 'x'); }},
      {"sample name too long", [](TModSong& s) { s.Samples[0].Name = std::string(23, 'x'); }},
  };
  // Each row breaks one rule on a fresh copy of the valid song, and each must be refused with
  // invalid_argument.
  for (const auto& row : table) {
    TModSong song = SmallSong();
    row.Break(song);
    EXPECT_THROW(WriteMod(song), std::invalid_argument) << row.Why;
  }
  TModSong badNote = SmallSong();
  // A note past the table fails in the period lookup, so it throws out_of_range rather than
  // invalid_argument.
  badNote.Patterns[0].At(0, 0).Note = 40;
  EXPECT_THROW(WriteMod(badNote), std::out_of_range);
}

TEST(MusicDemoSong, IsAFourChannelLoopOfFourPatterns) {
  const std::vector<uint8_t> bytes = BuildDemoModule();
  EXPECT_EQ(bytes, BuildDemoModule()) << "the generator must be deterministic";
  auto module = Decode(bytes);
  EXPECT_EQ(module->get_metadata("type"), "mod");
  EXPECT_EQ(module->get_num_channels(), 4);
  EXPECT_EQ(module->get_num_patterns(), 4);
  EXPECT_EQ(module->get_num_orders(), 4);
  // 4 patterns of 64 rows at 6 ticks of 20 ms each.
  EXPECT_NEAR(module->get_duration_seconds(), 4 * 64 * 6 * 0.02, 0.01);
}

TEST(MusicDemoSong, EveryChannelIsHeardAndNothingClips) {
  const std::vector<uint8_t> bytes = BuildDemoModule();
  const char* names[] = {"drums", "bass", "chords", "lead"};
  for (int solo = 0; solo < 4; ++solo) {
    static std::ostringstream log;
    openmpt::module_ext module(bytes.data(), bytes.size(), log);
    // The interactive extension mutes channels, so each pass leaves only the solo channel audible.
    auto* interactive = static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
    ASSERT_NE(interactive, nullptr);
    for (int c = 0; c < 4; ++c) interactive->set_channel_mute_status(c, c != solo);
    // Renders the whole song once, until the decoder stops at its end.
    const double rms = Rms(Render(module, module.get_duration_seconds()));
    EXPECT_GT(rms, 0.02) << names[solo] << " is (nearly) silent";
    EXPECT_LT(rms, 0.2) << names[solo] << " drowns the others";
  }
  auto module = Decode(bytes);
  const std::vector<int16_t> all = Render(*module, module->get_duration_seconds());
  int peak = 0;
  for (int16_t s : all) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // 32000 leaves a margin below the 16-bit limit of 32767.
  EXPECT_LT(peak, 32000) << "the mix clips";
  EXPECT_GT(Rms(all), 0.08);
}

TEST(MusicDemoSong, LoopsBackToTheFirstPhraseForEver) {
  auto module = Decode(BuildDemoModule());
  // A repeat count of -1 loops for ever, so rendering past the song's length carries on in the
  // loop instead of stopping.
  module->set_repeat_count(-1);
  const double once = module->get_duration_seconds();
  // Half a second past one full pass lands inside the second pass.
  Render(*module, once + 0.5);
  // The intro plays once; the loop starts again at the first melodic phrase.
  EXPECT_EQ(module->get_current_order(), kDemoLoopStart);
  EXPECT_GT(Rms(Render(*module, 2.0)), 0.05);
  // Two more full lengths go round the loop several times before the last loudness check.
  Render(*module, 2 * once);
  EXPECT_GT(Rms(Render(*module, 1.0)), 0.05) << "silent after several passes";
}

// The tool as the system's shell names it: Windows' shell reads '/' as a switch.
std::string ModgenCommand() {
  std::string tool = VESK_MODGEN_TOOL;
#ifdef _WIN32
  std::replace(tool.begin(), tool.end(), '/', '\\');
#endif
  // Quoting keeps a path with spaces as one argument.
  return "\"" + tool + "\"";
}

// std::system's result as the command's exit status.
int ExitStatus(int Result) {
#ifdef _WIN32
  // On Windows std::system already returns the command's exit code.
  return Result;
#else
  // On POSIX std::system returns a wait status; a tool killed by a signal yields -1, which no
  // expected code matches.
  return WIFEXITED(Result) ? WEXITSTATUS(Result) : -1;
#endif
}

#ifdef _WIN32
constexpr const char* kDropErrors = " 2>NUL";
#else
// Appended to the failing commands so their error messages do not clutter the test output.
constexpr const char* kDropErrors = " 2>/dev/null";
#endif

TEST(MusicModgenTool, WritesTheDemoModuleOrSaysWhyNot) {
  const std::string tool = ModgenCommand();
  const std::string out = testing::TempDir() + "vesk-modgen-test.mod";
  // Given an output path, the tool must succeed and write exactly what BuildDemoModule returns.
  ASSERT_EQ(ExitStatus(std::system((tool + " " + out).c_str())), 0);
  std::ifstream file(out, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, BuildDemoModule());
  std::remove(out.c_str());

  const auto exitCode = [](const std::string& Command) {
    return ExitStatus(std::system((Command + kDropErrors).c_str()));
  };
  // Without an argument the tool exits with 2, and with a path it cannot write it exits with 1.
  EXPECT_EQ(exitCode(tool), 2) << "usage";
  EXPECT_EQ(exitCode(tool + " /nonexistent-folder/demo.mod"), 1) << "unwritable output";
}
