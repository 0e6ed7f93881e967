/*
 * Each draw advances the shared RandSeed by seed * 134775813 + 1 modulo 2^32, then scales it by N
 * or by 2^32.
 */
#include "gfx/random.h"

#include <chrono>

uint32_t RandSeed = 0;

uint32_t Random(uint32_t N) {
  RandSeed = RandSeed * 134775813u + 1u;
  return uint32_t((uint64_t(RandSeed) * N) >> 32);
}

double RandomUnit() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed / 4294967296.0;
}

void Randomize() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto sinceMidnight = now.time_since_epoch() % hours(24);
  // Two calls within the same millisecond of the day give the same seed.
  RandSeed = uint32_t(duration_cast<milliseconds>(sinceMidnight).count());
}
