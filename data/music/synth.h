// Instruments of the generated music, synthesised from sine partials, noise and
// decaying envelopes. Only additions, multiplications and divisions are used (no
// library sine or exponential), so the bytes come out the same on every machine
// with IEEE arithmetic.
#pragma once

#include <cstdint>
#include <vector>

namespace modgen {

// Playback rates of a sample played at C-2 and C-3 (Amiga PAL clock / 2 / period).
constexpr double kRateC2 = 7093789.2 / (2 * 428);
constexpr double kRateC3 = 7093789.2 / (2 * 214);

// sin(2 pi Phase) for any Phase, within 0.002 of the true value.
double CycleSine(double Phase);

// Plucked bass: a saw-like tone whose upper partials fade faster than the
// fundamental. One cycle is 64 samples; plays once.
std::vector<int8_t> MakeBass();
// Lead: a 25 % pulse made of its first partials, a loop of whole 32-sample cycles.
std::vector<int8_t> MakeLead();
// Chord voice for arpeggios: a mellow saw, a loop of whole 32-sample cycles.
std::vector<int8_t> MakeChord();
// Kick drum for playing at C-2: a sine sweeping down from about 160 Hz to 50 Hz.
std::vector<int8_t> MakeKick();
// Snare for playing at C-3: a noise burst over a short low tone.
std::vector<int8_t> MakeSnare();
// Closed hi-hat for playing at C-3: a very short burst of bright noise.
std::vector<int8_t> MakeHiHat();

// Scales Wave so that its largest magnitude becomes Peak and rounds it to 8-bit
// samples; an odd length gets one zero sample appended (samples are stored in
// whole words).
std::vector<int8_t> ToSamples(const std::vector<double>& Wave, double Peak);

}  // namespace modgen
