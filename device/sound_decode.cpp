/*
 * Turns a sound file into PCM for a sound buffer. DecodeSoundFile loads the bytes, reading only
 * the header plus the limit when that is enough. It sends the bytes to DecodeMpeg when the first
 * two bytes carry a frame sync, and to DecodeWav otherwise, then frees them. DecodeWav reads a
 * fixed 44-byte header and copies the data behind it. DecodeMpeg builds an MP3 source format from
 * the first frame header and converts everything after it through one ACM stream. Both fill the
 * same outputs: an optional PCM format, an optional PCM block zero-padded up to the limit, and the
 * byte count, which is 0 on failure.
 */
#include "device/sound_decode.h"

#include <cstring>

#include "engine/file.h"
#include "engine/log.h"
#include "platform/acm/acm.h"
#include "platform/win32/memory.h"
#include "platform/win32/wave_format.h"

namespace {

// The canonical layout has the RIFF, fmt and data chunk headers back to back. The data byte count
// sits at offset 40 and the samples start right after the header.
constexpr uint32_t kWavHeaderBytes = 44;
// An ID3v1 tag is a fixed 128-byte block at the very end of the file that begins with "TAG".
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kFrameHeaderBytes = 4;
constexpr WORD kMp3CodecDelay = 1393;

// Kilobits per second: rows MPEG-1 layers I, II, III; MPEG-2 layers I, II, III; MPEG 2.5.
const uint16_t kBitRates[7][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// Rows are indexed by the version value DecodeMpeg derives: 0 MPEG-1, 1 MPEG-2, 2 MPEG 2.5. Index
// 3 of each row is reserved and is refused before this table is read.
const uint32_t kSampleRates[3][4] = {
    {44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

// The texts follow the multimedia system error codes 1 to 20 in order. Any other code,
// ACM-specific ones included, gives the generic text.
const char* AcmErrorText(MMRESULT code) {
  static const char* const texts[] = {
      "unspecified error.", "device ID out of range.", "driver failed enable.",
      "device already allocated.", "device handle is invalid.", "no device driver present.",
      "memory allocation error.", "function isn't supported.", "error value out of range.",
      "invalid flag passed.", "invalid parameter passed.", "handle being used.",
      "specified alias not found.", "bad registry database.", "registry key not found.",
      "registry read error.", "registry write error.", "registry delete error.",
      "registry value not found.", "driver does not call DriverCallback."};
  if (code >= 1 && code <= 20) return texts[code - 1];
  return "unknown error.";
}

void LogFormatError(const char* path, const char* text) {
  WriteLog("%s:Format Error(%s): %s", "dslib", path, text);
}

// Little-endian reads straight from the byte buffer, so alignment and host byte order do not
// matter.
uint16_t Read16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Hands the PCM to the caller: copies into the caller's block, or hands out `block` itself
// (which must be a LocalAlloc block of at least `size` bytes). Frees what is not handed out.
void HandOut(void** data, uint8_t* block, uint32_t size) {
  // With no out-pointer the block is freed and only the count reaches the caller. When the
  // caller's block is used, exactly `size` bytes are copied, so a limit below the decoded length
  // truncates.
  if (!data) {
    LocalFree(block);
  } else if (*data) {
    std::memcpy(*data, block, size);
    LocalFree(block);
  } else {
    *data = block;
  }
}

// Reads only fixed offsets of the canonical header; chunks in any other order or extra chunks are
// not searched for.
uint32_t DecodeWav(const char* path, const uint8_t* bytes, uint32_t loaded, bool wholeFile,
                   WAVEFORMATEX* format, void** data, uint32_t limit) {
  // The header is required even when only the data count is wanted.
  if (loaded < kWavHeaderBytes) {
    LogFormatError(path, "the WAV header is cut short.");
    return 0;
  }
  uint32_t count = Read32(bytes + 40);
  uint32_t available = loaded - kWavHeaderBytes;
  // When the whole file is loaded, its data count must lie inside it. With a limit only
  // the first limit bytes are read; they must be there unless the file ends first.
  if (wholeFile && count > available) {
    LogFormatError(path, "the WAV data size reaches past the end of the file.");
    return 0;
  }
  // Example: count 5000 with limit 1000 gives size 1000 and copy 1000. With limit 8000, size is
  // 8000, copy is 5000 and 3000 zero bytes follow. With limit 0, size is the header's count.
  uint32_t size = limit ? limit : count;
  if (data) {
    uint32_t copy = count < size ? count : size;
    if (copy > available) {
      LogFormatError(path, "the WAV data size reaches past the end of the file.");
      return 0;
    }
    // The caller's block is filled in place; otherwise LPTR gives a zeroed block that the caller
    // must free with LocalFree.
    uint8_t* block = static_cast<uint8_t*>(*data ? *data : LocalAlloc(LPTR, size));
    if (!block) return 0;
    std::memcpy(block, bytes + kWavHeaderBytes, copy);
    std::memset(block + copy, 0, size - copy);
    if (!*data) *data = block;
  }
  if (format) {
    uint16_t align = Read16(bytes + 32);
    uint32_t rate = Read32(bytes + 24);
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = Read16(bytes + 22);
    format->nSamplesPerSec = rate;
    // The average rate is derived rather than read from offset 28: a block align of 4 at 44100 Hz
    // gives 176400.
    format->nAvgBytesPerSec = (uint32_t)align * rate;
    format->nBlockAlign = align;
    format->wBitsPerSample = Read16(bytes + 34);
  }
  return size;
}

uint32_t DecodeMpeg(const char* path, uint8_t* bytes, uint32_t loaded, WAVEFORMATEX* format,
                    void** data, uint32_t limit) {
  // Only the first frame header is parsed; every later frame is assumed to share its version, rate
  // and channel count.
  if (loaded < kFrameHeaderBytes) {
    LogFormatError(path, "the MPEG frame header is cut short.");
    return 0;
  }
  uint8_t b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
  // Version bits: bit 4 clear means MPEG 2.5 (2), bit 3 set means MPEG-1 (0), otherwise MPEG-2
  // (1). Example: 0xFB has both bits set, so version 0; its layer bits (0xFB >> 1) & 3 = 1 give
  // layer 3 - 1 = 2, which is layer III.
  int version = !(b1 & 0x10) ? 2 : ((b1 & 0x08) ? 0 : 1);
  if (version != 2 && ((b1 >> 1) & 3) == 0) {
    LogFormatError(path, "the MPEG layer is reserved.");
    return 0;
  }
  // MPEG 2.5 has one bit-rate row, so its layer index is forced to 0 and the row is 6.
  int layer = version == 2 ? 0 : 3 - ((b1 >> 1) & 3);
  int bitIndex = b2 >> 4;
  int rateIndex = (b2 >> 2) & 3;
  if (rateIndex == 3) {
    LogFormatError(path, "the sampling-rate index is reserved.");
    return 0;
  }
  // Example: b2 = 0x90 gives bitIndex 9, so 128 kbps in row 2, and rateIndex 0, so 44100 Hz. Index
  // 0 (free format) and index 15 both hold 0 in the table and are refused here.
  uint32_t kbps = kBitRates[version * 3 + layer][bitIndex];
  if (kbps == 0) {
    LogFormatError(path, "free-format and invalid bit rates are not supported.");
    return 0;
  }
  uint32_t rate = kSampleRates[version][rateIndex];
  // Channel mode 3 is single channel; stereo, joint stereo and dual channel all become 2 channels.
  WORD channels = (b3 >> 6) == 3 ? 1 : 2;

  MPEGLAYER3WAVEFORMAT source;
  std::memset(&source, 0, sizeof source);
  source.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  source.wfx.nChannels = channels;
  source.wfx.nSamplesPerSec = rate;
  source.wfx.nAvgBytesPerSec = kbps * 1000 / 8;
  source.wfx.nBlockAlign = 1;
  source.wfx.wBitsPerSample = 0;
  source.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  source.wID = MPEGLAYER3_ID_MPEG;
  source.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
  // Example: 128 kbps at 44100 Hz gives 128 * 144000 / 44100 = 417 bytes, truncated.
  source.nBlockSize = (WORD)(kbps * 144000 / rate);
  source.nFramesPerBlock = 1;
  source.nCodecDelay = kMp3CodecDelay;

  // Stripping the tag keeps its 128 bytes out of the decoder input.
  uint32_t size = loaded;
  if (size >= kId3v1Bytes && std::memcmp(bytes + size - kId3v1Bytes, "TAG", 3) == 0)
    size -= kId3v1Bytes;
  if (size <= kFrameHeaderBytes) {
    LogFormatError(path, "the MPEG file holds no audio.");
    return 0;
  }
  // The first frame's four header bytes are skipped; the source pointer set below starts right
  // after them.
  size -= kFrameHeaderBytes;

  WAVEFORMATEX target;
  std::memset(&target, 0, sizeof target);
  target.wFormatTag = WAVE_FORMAT_PCM;
  ACMSTREAMHEADER header;
  std::memset(&header, 0, sizeof header);
  header.cbStruct = sizeof header;
  header.pbSrc = bytes + kFrameHeaderBytes;
  header.cbSrcLength = size;

  HACMSTREAM stream = nullptr;
  uint8_t* converted = nullptr;
  bool prepared = false;
  // Each ACM step runs only while the previous one returned 0, so mr always holds the first
  // failure. acmFormatSuggest fills target with the PCM format ACM chooses for this MP3 source.
  MMRESULT mr = acmFormatSuggest(nullptr, &source.wfx, &target, sizeof target,
                                 ACM_FORMATSUGGESTF_WFORMATTAG);
  if (mr == 0)
    mr = acmStreamOpen(&stream, nullptr, &source.wfx, &target, nullptr, 0, 0,
                       ACM_STREAMOPENF_NONREALTIME);
  DWORD destLength = 0;
  // Asks for the destination length needed for all `size` source bytes; the decoded output is
  // allocated at this length.
  if (mr == 0) mr = acmStreamSize(stream, size, &destLength, ACM_STREAMSIZEF_SOURCE);
  if (mr == 0) {
    converted = static_cast<uint8_t*>(LocalAlloc(LPTR, destLength));
    if (!converted) {
      // This early return skips the shared cleanup below, so the stream is closed here.
      acmStreamClose(stream, 0);
      return 0;
    }
    header.pbDst = converted;
    header.cbDstLength = destLength;
    mr = acmStreamPrepareHeader(stream, &header, 0);
    prepared = mr == 0;
  }
  if (mr == 0) mr = acmStreamConvert(stream, &header, 0);
  // Unprepare and close run on every path once the header was prepared or the stream opened, and
  // before the error check, so a failed conversion also gives the stream back.
  if (prepared) acmStreamUnprepareHeader(stream, &header, 0);
  if (stream) acmStreamClose(stream, 0);
  if (mr != 0) {
    LocalFree(converted);
    WriteLog("%s:ACM Error(%s): %s", "dslib", path, AcmErrorText(mr));
    return 0;
  }
  // The exact decoded length, or exactly the limit (zeros behind shorter audio).
  uint32_t decoded = header.cbDstLengthUsed;
  uint32_t pcm = limit ? limit : decoded;
  // The 16 bytes are the WAVEFORMATEX fields before cbSize.
  if (format) std::memcpy(format, &target, 16);
  // Example: with 9000 bytes decoded into a 10000-byte buffer, a limit of 12000 moves the 9000
  // bytes into a new zeroed block of 12000. A limit of 9500 only zeroes 500 bytes in place.
  if (data && pcm > destLength) {
    auto* grown = static_cast<uint8_t*>(LocalAlloc(LPTR, pcm));
    if (!grown) {
      LocalFree(converted);
      return 0;
    }
    std::memcpy(grown, converted, decoded);
    LocalFree(converted);
    converted = grown;
  } else if (data && pcm > decoded) {
    std::memset(converted + decoded, 0, pcm - decoded);
  }
  HandOut(data, converted, pcm);
  return pcm;
}

}  // namespace

uint32_t DecodeSoundFile(const char* path, WAVEFORMATEX* format, void** data, uint32_t limit) {
  if (!path) return 0;
  // Examples: a limit of 1000 reads at most 1044 bytes. No data and no limit reads only the
  // 44-byte header. Data without a limit passes 0, and the whole file is wanted.
  uint32_t request = (limit || !data) ? limit + kWavHeaderBytes : 0;
  uint32_t loaded = 0;
  auto* bytes = static_cast<uint8_t*>(LoadFile(path, &loaded, request));
  if (!bytes) return 0;
  // Fewer bytes than asked for means the whole file is here.
  bool wholeFile = request == 0 || loaded < request;
  uint32_t result;
  // 0xFF followed by the top three bits of the next byte set is the eleven-bit MPEG frame sync.
  if (loaded >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0)
    result = DecodeMpeg(path, bytes, loaded, format, data, limit);
  else
    result = DecodeWav(path, bytes, loaded, wholeFile, format, data, limit);
  LocalFree(bytes);
  return result;
}
