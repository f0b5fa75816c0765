// Sound files to PCM for sound buffers: WAV files with the canonical 44-byte header, and MPEG
// audio (told apart by a frame sync at the start, not by the name), converted whole through
// the audio compression manager.
#pragma once
#include <cstdint>

struct WAVEFORMATEX;

// Decodes the file at `path` (read through LoadFile).
// - format (may be null) receives 16 bytes of PCM format.
// - data (may be null: no PCM handed out): when *data is null it receives a new zeroed block
//   (LocalAlloc; the caller frees it with LocalFree), else the PCM is copied into the caller's
//   block, which must hold the result's byte count.
// - limit: 0 for the whole data; else exactly that many bytes are wanted (zeros behind data
//   that is shorter). With neither data nor limit only the 44-byte header is read and the WAV
//   data count is answered.
// Returns the PCM byte count; 0 on failure (logged).
//
// MPEG files: the count is the exact decoded length (or the limit). Malformed input is refused
// with one log line: a WAV header cut short or whose data count reaches past the file, a frame
// header with a reserved layer or sampling-rate index or a free-format bit rate.
uint32_t DecodeSoundFile(const char* path, WAVEFORMATEX* format, void** data, uint32_t limit);
