// The Audio Compression Manager's stream conversion, for one conversion only: MPEG layer-3
// audio to 16-bit PCM at the source's rate and channel count, decoded by libmpg123.
//
// Lengths: acmStreamSize answers an upper bound of the PCM that the source length can hold
// (every frame at the lowest bit rate of the source's MPEG version), never less than the
// decoded length. acmStreamConvert decodes the whole source in one call and reports the exact
// decoded length in cbDstLengthUsed; the rest of the destination is left as it was. Decoding is
// plain (no gapless trimming), so every decoded frame gives its full sample count.
//
// Where the PCM starts: the source may start anywhere in a stream, inside a frame too (the sound
// loader hands over a file without its first frame's header). The decoder reads the source
// through a reader that can seek, since all of it is in memory, and so takes a frame header for
// the first only when the header of a next frame of the same kind follows where the first one's
// length says. Through a one-way reader it would take the first header-shaped bytes in the cut
// frame's data for a frame: noise at full scale, and false frame lengths that carry the search
// past real frames. Feeding the decoder, or its read-ahead buffer for one-way readers, would make
// the same check on a copy of the source; declaring a one-way reader seekable only makes the
// check's seeks fail. A seekable source also lets the decoder find a 128-byte ID3v1 record at the
// end, which is not audio.
// From the first trusted frame on, every frame gives its samples. A frame whose bit reservoir
// reaches back before that frame (its data is not in the source) decodes as silence of its full
// length. The first frame decoded whole lacks the overlap of the frame before it (unless it
// begins the stream): its first granule of 576 samples, and through the synthesis filter the
// start of the next, fade in rather than match the decoding of the whole stream (where the
// stream is loud there, a little louder than it: the overlap they lack would cancel part of
// them). From there on the PCM is the decoding of the whole stream, to within one step of
// rounding (the synthesis filter's sums follow its position in its ring of past samples).
// Nothing but the stream's own frames comes out as sound.
// After damaged bytes the decoder searches for the next frame header and goes on from there. A
// source whose only frame has no next header to confirm it, and a source with no decodable
// frame, fail with ACMERR_NOTPOSSIBLE.
#pragma once
#include "platform/win32/types.h"
#include "platform/win32/wave_format.h"

KARVO_DECLARE_HANDLE(HACMSTREAM);
KARVO_DECLARE_HANDLE(HACMDRIVER);
typedef HACMSTREAM* LPHACMSTREAM;

#define WAVE_FORMAT_MPEGLAYER3 0x0055
#define MPEGLAYER3_WFX_EXTRA_BYTES 12
#define MPEGLAYER3_ID_UNKNOWN 0
#define MPEGLAYER3_ID_MPEG 1
#define MPEGLAYER3_ID_CONSTANTFRAMESIZE 2
#define MPEGLAYER3_FLAG_PADDING_ISO 0x00000000
#define MPEGLAYER3_FLAG_PADDING_ON 0x00000001
#define MPEGLAYER3_FLAG_PADDING_OFF 0x00000002

#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000u
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000u
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000u
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000u
#define ACM_STREAMOPENF_QUERY 0x00000001u
#define ACM_STREAMOPENF_ASYNC 0x00000002u
#define ACM_STREAMOPENF_NONREALTIME 0x00000004u
#define ACM_STREAMSIZEF_SOURCE 0x00000000u
#define ACM_STREAMSIZEF_DESTINATION 0x00000001u
#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004u
#define ACM_STREAMCONVERTF_START 0x00000010u
#define ACM_STREAMCONVERTF_END 0x00000020u
#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000u
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000u
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000u

#pragma pack(push, 1)
struct MPEGLAYER3WAVEFORMAT {
  WAVEFORMATEX wfx;
  WORD wID;
  DWORD fdwFlags;
  WORD nBlockSize;
  WORD nFramesPerBlock;
  WORD nCodecDelay;
};
#pragma pack(pop)
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "MPEGLAYER3WAVEFORMAT is 30 bytes");

struct ACMSTREAMHEADER {
  DWORD cbStruct;
  DWORD fdwStatus;
  DWORD_PTR dwUser;
  LPBYTE pbSrc;
  DWORD cbSrcLength;
  DWORD cbSrcLengthUsed;
  DWORD_PTR dwSrcUser;
  LPBYTE pbDst;
  DWORD cbDstLength;
  DWORD cbDstLengthUsed;
  DWORD_PTR dwDstUser;
  DWORD dwReservedDriver[10];
};

// Completes a PCM format for an MPEG layer-3 source: 16 bits, the source's channels and rate.
MMRESULT acmFormatSuggest(HACMDRIVER driver, const WAVEFORMATEX* source, WAVEFORMATEX* dest,
                          DWORD destSize, DWORD flags);
MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* dest, void* filter, DWORD_PTR callback,
                       DWORD_PTR instance, DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
