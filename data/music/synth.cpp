#include "synth.h"

#include <algorithm>
#include <cmath>

namespace modgen {

namespace {

// A quantity that falls by the same fraction at every sample: a simple
// exponential envelope with time constant Samples.
struct TDecay {
  double Value;
  double Factor;
  TDecay(double Start, double Samples) : Value(Start), Factor(1.0 - 1.0 / Samples) {}
  double Next() {
    double v = Value;
    Value *= Factor;
    return v;
  }
};

// Deterministic white noise in [-1, 1).
struct TNoise {
  uint32_t Seed;
  explicit TNoise(uint32_t Start) : Seed(Start) {}
  double Next() {
    Seed = Seed * 1664525u + 1013904223u;
    return static_cast<double>(Seed >> 8) / 8388608.0 - 1.0;
  }
};

// Fades the first and last samples in and out so one-shot sounds neither click nor
// start away from zero.
void Fade(std::vector<double>& Wave, size_t In, size_t Out) {
  In = std::min(In, Wave.size());
  Out = std::min(Out, Wave.size());
  for (size_t i = 0; i < In; ++i) Wave[i] *= static_cast<double>(i) / static_cast<double>(In);
  for (size_t i = 0; i < Out; ++i) Wave[Wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(Out);
}

// Whole cycles of a periodic wave given by its partials' amplitudes (Amplitudes[0]
// is the fundamental).
std::vector<double> Cycles(const std::vector<double>& Amplitudes, size_t CycleLength, size_t Count) {
  std::vector<double> wave(CycleLength * Count, 0.0);
  for (size_t i = 0; i < wave.size(); ++i) {
    const double phase = static_cast<double>(i % CycleLength) / static_cast<double>(CycleLength);
    for (size_t n = 0; n < Amplitudes.size(); ++n)
      wave[i] += Amplitudes[n] * CycleSine(phase * static_cast<double>(n + 1));
  }
  return wave;
}

}  // namespace

double CycleSine(double Phase) {
  double p = Phase - std::floor(Phase);
  const double sign = p < 0.5 ? 1.0 : -1.0;
  const double x = p < 0.5 ? 2.0 * p : 2.0 * p - 1.0;
  // Bhaskara's rational approximation of sin(pi x) on [0, 1].
  const double q = x * (1.0 - x);
  return sign * 16.0 * q / (5.0 - 4.0 * q);
}

std::vector<int8_t> ToSamples(const std::vector<double>& Wave, double Peak) {
  double largest = 0.0;
  for (double v : Wave) largest = std::max(largest, std::fabs(v));
  const double scale = largest > 0.0 ? Peak / largest : 0.0;
  std::vector<int8_t> out;
  out.reserve(Wave.size() + 1);
  for (double v : Wave) out.push_back(static_cast<int8_t>(std::clamp<long>(std::lround(v * scale), -128, 127)));
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

std::vector<int8_t> MakeBass() {
  constexpr size_t kCycle = 64;
  constexpr size_t kLength = 4096;
  constexpr size_t kPartials = 14;
  std::vector<TDecay> partials;
  for (size_t n = 1; n <= kPartials; ++n) {
    // Higher partials die away sooner: the tone starts bright and mellows.
    const double timeConstant = 2200.0 / (1.0 + 0.45 * static_cast<double>(n - 1));
    partials.emplace_back(1.0 / static_cast<double>(n), timeConstant);
  }
  std::vector<double> wave(kLength, 0.0);
  for (size_t i = 0; i < kLength; ++i) {
    const double phase = static_cast<double>(i % kCycle) / kCycle;
    for (size_t n = 0; n < kPartials; ++n)
      wave[i] += partials[n].Next() * CycleSine(phase * static_cast<double>(n + 1));
  }
  Fade(wave, 12, 256);
  return ToSamples(wave, 118.0);
}

std::vector<int8_t> MakeLead() {
  std::vector<double> amplitudes;
  for (size_t n = 1; n <= 12; ++n) {
    // Fourier series of a pulse a quarter of the period wide.
    const double harmonic = static_cast<double>(n);
    amplitudes.push_back(CycleSine(harmonic / 8.0) / harmonic);
  }
  return ToSamples(Cycles(amplitudes, 32, 8), 112.0);
}

std::vector<int8_t> MakeChord() {
  std::vector<double> amplitudes;
  double rolloff = 1.0;
  for (size_t n = 1; n <= 10; ++n) {
    rolloff *= 0.82;
    amplitudes.push_back(rolloff / static_cast<double>(n));
  }
  return ToSamples(Cycles(amplitudes, 32, 8), 112.0);
}

std::vector<int8_t> MakeKick() {
  const size_t length = static_cast<size_t>(0.32 * kRateC2);
  TDecay sweep(1.0, 0.035 * kRateC2);
  TDecay level(1.0, 0.13 * kRateC2);
  std::vector<double> wave(length);
  double phase = 0.0;
  for (size_t i = 0; i < length; ++i) {
    const double frequency = 48.0 + 115.0 * sweep.Next();
    const double tone = CycleSine(phase);
    // A gentle saturation gives the drum its thump.
    const double driven = 1.6 * tone;
    wave[i] = level.Next() * driven / (1.0 + std::fabs(driven));
    phase += frequency / kRateC2;
  }
  Fade(wave, 4, 128);
  return ToSamples(wave, 124.0);
}

std::vector<int8_t> MakeSnare() {
  const size_t length = static_cast<size_t>(0.22 * kRateC3);
  TNoise noise(0x5A17u);
  TDecay rattle(1.0, 0.055 * kRateC3);
  TDecay body(0.9, 0.028 * kRateC3);
  std::vector<double> wave(length);
  double smooth = 0.0;
  double phase = 0.0;
  for (size_t i = 0; i < length; ++i) {
    // Half-way low-passed noise: a snare's rattle is bright but not hissy.
    smooth += 0.55 * (noise.Next() - smooth);
    wave[i] = rattle.Next() * smooth + body.Next() * CycleSine(phase);
    phase += 185.0 / kRateC3;
  }
  Fade(wave, 8, 256);
  return ToSamples(wave, 118.0);
}

std::vector<int8_t> MakeHiHat() {
  const size_t length = static_cast<size_t>(0.07 * kRateC3);
  TNoise noise(0xC0FFEEu);
  TDecay level(1.0, 0.013 * kRateC3);
  std::vector<double> wave(length);
  double previous = 0.0;
  for (size_t i = 0; i < length; ++i) {
    // The difference of successive noise values keeps only the top of the band.
    const double white = noise.Next();
    wave[i] = level.Next() * (white - previous);
    previous = white;
  }
  Fade(wave, 4, 64);
  return ToSamples(wave, 96.0);
}

}  // namespace modgen
