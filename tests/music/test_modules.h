// Small modules built for the music tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace musictest {

// One channel holding a steady looped tone from the first row, for ever: any run of
// exact zeros in its output means the player was stopped, not that the music rests.
std::vector<uint8_t> ToneModule();

// Deterministic pseudo-random bytes.
std::vector<uint8_t> NoiseBytes(size_t Count, uint32_t Seed);

}  // namespace musictest
