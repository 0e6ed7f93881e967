// The program-wide pseudo-random generator: one 32-bit linear congruential
// sequence shared by the effects and the games, so a reseed affects both.
#pragma once

#include <cstdint>

extern uint32_t RandSeed;

// Advances the seed and returns a draw in [0, N): the high 32 bits of seed * N.
// N = 0 yields 0 (the seed still advances).
uint32_t Random(uint32_t N);
// Advances the seed and returns a value in [0, 1).
double RandomUnit();
// Reseeds from the time of day in milliseconds.
void Randomize();
