// The log and the small services every subsystem uses: WriteLog, the clock, byte sizes and
// the C runtime's random numbers.
#pragma once
#include <cstdint>

// Writes one formatted line ("\r\n" appended) to the debugger output and to "karvo2.log".
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Switches the log on (not 0) or off (0).
void EnableLog(uint32_t on);
// Seconds of the high-resolution clock.
long double GetTime();
// The byte count as a short text with its unit, in a static buffer that each call overwrites.
const char* FormatByteSize(uint64_t count);
// A number in [0, n-1] from the C runtime's generator, seeded once from the clock; 0 for n = 0.
int32_t Random(int32_t n);
// Replayable runs: seeds Random's generator with `seed` now, so that it is not seeded from the
// clock (quake offsets and standing characters' winks then repeat from run to run).
void SeedRandom(uint32_t seed);
