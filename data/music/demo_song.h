// The demo release's background music: a short loop in A minor over the chords
// Am - F - C - G at 125 beats per minute. Channel 1 plays the drums, 2 a plucked
// bass line, 3 the chords as fast arpeggios, 4 the lead melody.
//
// Order: an intro without melody, then phrase A, phrase B and phrase B ending in a
// drum fill, which jumps back to phrase A for ever.
#pragma once

#include <cstdint>
#include <vector>

#include "mod_writer.h"

namespace modgen {

constexpr int kDemoSpeed = 6;      // ticks per row
constexpr int kDemoTempo = 125;    // beats per minute of four rows
constexpr int kDemoLoopStart = 1;  // order position the song jumps back to

// Sample numbers of the demo's instruments.
enum : uint8_t { SmpKick = 1, SmpSnare, SmpHiHat, SmpBass, SmpChord, SmpLead };

TModSong BuildDemoSong();
std::vector<uint8_t> BuildDemoModule();

}  // namespace modgen
