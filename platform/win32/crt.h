// The C runtime's random number generator of the original platform, kept apart from the C
// library's rand/srand (whose sequence differs): a 32-bit linear congruential state,
// state = state * 214013 + 2531011 (mod 2^32), each value being bits 16 to 30 of the new state
// (0 to 32767). The state starts at 1, as the runtime's does. One state for the process.
#pragma once

#define CRT_RAND_MAX 0x7fff

void crt_srand(unsigned int seed);
int crt_rand();
