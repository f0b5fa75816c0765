/*
 * Emulates the audio compression manager's MPEG layer 3 to 16-bit PCM conversion with mpg123. The
 * suggest and open calls accept only a layer 3 source of one or two channels at an MPEG rate, with
 * a PCM destination of the same rate and channels; the open handle is a heap Stream holding both
 * formats. acmStreamSize gives an upper bound of output bytes, the prepare calls only toggle a
 * status flag, and acmStreamConvert decodes a prepared header's whole source from memory.
 */
#include "platform/acm/acm.h"

#include <mpg123.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The object behind a HACMSTREAM: the formats fixed at open, read by acmStreamSize and
// acmStreamConvert.
struct Stream {
  MPEGLAYER3WAVEFORMAT source{};
  WAVEFORMATEX dest{};
};

// The bytes of one conversion, read by the decoder through its reader callbacks. The whole
// source is in memory, so the reader can seek: the decoder then checks a candidate first frame
// against the header that must follow it before it trusts it (see acm.h).
struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos;  // never past size
};

// Copies at most the requested bytes from pos on and returns 0 at the end, which the decoder reads
// as end of file; size 10, pos 8 and 4 asked gives 2.
mpg123_ssize_t ReadMemory(void* handle, void* out, size_t bytes) {
  auto* m = static_cast<MemorySource*>(handle);
  size_t n = m->size - m->pos;
  if (n > bytes) n = bytes;
  if (n) std::memcpy(out, m->data + m->pos, n);
  m->pos += n;
  return (mpg123_ssize_t)n;
}

// lseek's contract over the source: the new position, or -1 (position unchanged) for an unknown
// origin or a target outside the source.
off_t SeekMemory(void* handle, off_t offset, int whence) {
  // Example: size 100, pos 40, SEEK_CUR with -50 fails since -50 < -40; with 60 it lands on 100,
  // the end itself.
  auto* m = static_cast<MemorySource*>(handle);
  off_t base;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = (off_t)m->pos; break;
    case SEEK_END: base = (off_t)m->size; break;
    default: return -1;
  }
  // Compared before adding, so that no offset can overflow.
  if (offset < -base || offset > (off_t)m->size - base) return -1;
  m->pos = (size_t)(base + offset);
  return (off_t)m->pos;
}

// mpg123_init runs once per process, even when several threads make their first conversion
// together.
void InitDecoder() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// The nine rates are those of MPEG-1, 2 and 2.5; any other tag, channel count or rate is refused.
bool ValidMpegSource(const WAVEFORMATEX* f) {
  if (!f || f->wFormatTag != WAVE_FORMAT_MPEGLAYER3) return false;
  if (f->nChannels != 1 && f->nChannels != 2) return false;
  switch (f->nSamplesPerSec) {
    case 8000: case 11025: case 12000: case 16000: case 22050: case 24000:
    case 32000: case 44100: case 48000: return true;
    default: return false;
  }
}

}  // namespace

MMRESULT acmFormatSuggest(HACMDRIVER, const WAVEFORMATEX* source, WAVEFORMATEX* dest,
                          DWORD destSize, DWORD flags) {
  if (!source || !dest || destSize < 16) return MMSYSERR_INVALPARAM;
  if (!ValidMpegSource(source)) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && dest->wFormatTag != WAVE_FORMAT_PCM)
    return ACMERR_NOTPOSSIBLE;
  dest->wFormatTag = WAVE_FORMAT_PCM;
  dest->nChannels = source->nChannels;
  dest->nSamplesPerSec = source->nSamplesPerSec;
  dest->wBitsPerSample = 16;
  // Two bytes per 16-bit sample: stereo at 44100 gives a block of 4 and 176400 bytes a second.
  dest->nBlockAlign = (WORD)(dest->nChannels * 2);
  dest->nAvgBytesPerSec = dest->nBlockAlign * dest->nSamplesPerSec;
  // A 16-byte destination ends before cbSize, so cbSize is written only when it fits.
  if (destSize >= sizeof(WAVEFORMATEX)) dest->cbSize = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER, const WAVEFORMATEX* source,
                       const WAVEFORMATEX* dest, void* filter, DWORD_PTR callback, DWORD_PTR,
                       DWORD flags) {
  if (stream) *stream = nullptr;
  if (!source || !dest || filter || callback) return MMSYSERR_INVALPARAM;
  if ((flags & ACM_STREAMOPENF_ASYNC)) return MMSYSERR_NOTSUPPORTED;
  if (!ValidMpegSource(source)) return ACMERR_NOTPOSSIBLE;
  if (dest->wFormatTag != WAVE_FORMAT_PCM || dest->wBitsPerSample != 16 ||
      dest->nChannels != source->nChannels || dest->nSamplesPerSec != source->nSamplesPerSec)
    return ACMERR_NOTPOSSIBLE;
  // A query only checks the formats: nothing is allocated, and the handle pointer may be null.
  if (flags & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
  if (!stream) return MMSYSERR_INVALPARAM;
  auto* s = new Stream;
  // Only the 16 common bytes are kept; the rest of both formats stays zero from the
  // value-initialization.
  std::memcpy(&s->source.wfx, source, 16);
  std::memcpy(&s->dest, dest, 16);
  *stream = reinterpret_cast<HACMSTREAM>(s);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD) {
  if (!stream) return MMSYSERR_INVALHANDLE;
  delete reinterpret_cast<Stream*>(stream);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags) {
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!output) return MMSYSERR_INVALPARAM;
  if (flags != ACM_STREAMSIZEF_SOURCE) return MMSYSERR_NOTSUPPORTED;
  const Stream* s = reinterpret_cast<const Stream*>(stream);
  DWORD rate = s->source.wfx.nSamplesPerSec;
  // MPEG-1 (32000 Hz and up): 1152 samples a frame, at least 32 kbit/s; MPEG-2 and 2.5:
  // 576 samples a frame, at least 8 kbit/s. The smallest frame gives the most frames.
  bool mpeg1 = rate >= 32000;
  uint64_t samplesPerFrame = mpeg1 ? 1152 : 576;
  // Example: 48000 Hz stereo gives a 96-byte smallest frame, so 960 input bytes count 960 / 96 + 2
  // = 12 frames and 12 * 1152 * 4 = 55296 bytes.
  uint64_t smallestFrame = mpeg1 ? 144ull * 32000 / rate : 72ull * 8000 / rate;
  uint64_t frames = input / smallestFrame + 2;
  uint64_t bytes = frames * samplesPerFrame * s->dest.nBlockAlign;
  if (bytes > 0xFFFFFFFFull) return ACMERR_NOTPOSSIBLE;
  *output = (DWORD)bytes;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  // Preparing only marks the header; acmStreamConvert and acmStreamUnprepareHeader require the
  // mark.
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!header || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  if ((!header->pbSrc && header->cbSrcLength) || (!header->pbDst && header->cbDstLength))
    return MMSYSERR_INVALPARAM;
  const Stream* s = reinterpret_cast<const Stream*>(stream);
  header->cbSrcLengthUsed = 0;
  header->cbDstLengthUsed = 0;

  InitDecoder();
  int err = MPG123_OK;
  // A new decoder for every call: the whole source is decoded in one go and nothing carries over
  // between conversions.
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return MMSYSERR_NOMEM;
  MemorySource source{header->pbSrc, header->cbSrcLength, 0};
  // Quiet, and plain decoding: every frame gives all its samples (no gapless trimming).
  long flags = 0;
  double unused = 0;
  // The current flags are read and changed so that only the quiet and gapless bits are touched.
  mpg123_getparam(mh, MPG123_FLAGS, &flags, &unused);
  mpg123_param(mh, MPG123_FLAGS, (flags | MPG123_QUIET) & ~(long)MPG123_GAPLESS, 0);
  // Clearing every output format and allowing just one makes the decoder give 16-bit samples at
  // the destination's rate and channels.
  mpg123_format_none(mh);
  mpg123_format(mh, (long)s->dest.nSamplesPerSec, s->dest.nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                MPG123_ENC_SIGNED_16);
  MMRESULT result = MMSYSERR_NOERROR;
  size_t total = 0;
  if (mpg123_replace_reader_handle(mh, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, &source) != MPG123_OK) {
    result = ACMERR_NOTPOSSIBLE;
  } else {
    for (;;) {
      size_t done = 0;
      // Each read fills the space still free after the bytes already written; done is how many it
      // wrote.
      int ret = mpg123_read(mh, header->pbDst + total, header->cbDstLength - total, &done);
      total += done;
      if (ret == MPG123_DONE || total >= header->cbDstLength) break;
      // Anything else ends the data: the decoder skips frames it cannot read by itself.
      if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
    // A source with no decodable samples fails the whole conversion.
    if (total == 0) result = ACMERR_NOTPOSSIBLE;
  }
  mpg123_delete(mh);
  if (result != MMSYSERR_NOERROR) return result;
  // The whole source counts as used, even when the destination filled before its end.
  header->cbSrcLengthUsed = header->cbSrcLength;
  header->cbDstLengthUsed = (DWORD)total;
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}
