// The filter graph, the Video Mixing Renderer 9 and the picture pump (see dshow.h).
#include "platform/dshow/dshow.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/error.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/message.h"
#include "platform/win32/path.h"
#include "platform/win32/sdl_window.h"

// Class and interface ids of this stand-in (values of our own; only compared with each other).
#define KARVO_DSHOW_GUID(n) {0x4b61a003, 0x0003, 0x4b52, {0x64, 0x73, 0x68, 0x77, 0, 0, 0, n}}
const CLSID CLSID_FilterGraph = KARVO_DSHOW_GUID(1);
const CLSID CLSID_VideoMixingRenderer9 = KARVO_DSHOW_GUID(2);
const IID IID_IUnknown = KARVO_DSHOW_GUID(10);
const IID IID_IBaseFilter = KARVO_DSHOW_GUID(11);
const IID IID_IGraphBuilder = KARVO_DSHOW_GUID(12);
const IID IID_IMediaControl = KARVO_DSHOW_GUID(13);
const IID IID_IMediaSeeking = KARVO_DSHOW_GUID(14);
const IID IID_IMediaEvent = KARVO_DSHOW_GUID(15);
const IID IID_IMediaEventEx = KARVO_DSHOW_GUID(16);
const IID IID_IVideoWindow = KARVO_DSHOW_GUID(17);
const IID IID_IBasicVideo = KARVO_DSHOW_GUID(18);
const IID IID_IBasicAudio = KARVO_DSHOW_GUID(19);
const IID IID_IVMRFilterConfig9 = KARVO_DSHOW_GUID(20);
const IID IID_IVMRWindowlessControl9 = KARVO_DSHOW_GUID(21);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOutRate = 44100;
constexpr int kAudioRingFrames = kOutRate;       // one second of sound decoded ahead
constexpr int kAudioLowFrames = kOutRate / 10;    // below this the sound is starving
constexpr int kMaxVideoSlots = 8;
constexpr int kMinVideoSlots = 3;
constexpr size_t kVideoQueueBytes = 64u << 20;    // bound of the decoded pictures kept
constexpr int kMaxDimension = 4096;
constexpr int kMaxPixels = 2048 * 2048;
constexpr int kFirstFramePackets = 4096;          // packets read at most to find the first picture
// Sound rates the converter takes: a damaged header can name millions of samples a second,
// whose converter takes seconds to build (and a stop waits for it) and holds nothing audible.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;
constexpr int64_t kUnitsPerSecond = 10000000;     // REFERENCE_TIME
// The picture converter writes whole blocks of pixels: a row whose width is not a multiple of
// its block runs a few pixels past its end, into the next row, which is written after it. The
// last row's run needs room behind the picture (a clip 14 pixels wide runs 2 pixels on).
constexpr size_t kPictureSlack = 64;

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

bool SoundRateTaken(int rate) { return rate >= kMinSoundRate && rate <= kMaxSoundRate; }

// The largest block the decoder libraries may ask for at once. Their readers allocate (and
// clear) what a file's size fields say before they find the data missing, so that a file of a
// few bytes can name a tag of a gigabyte or more. The largest picture here is 16 MB; indexes of
// long clips and packets stay well under this.
constexpr size_t kMaxLibraryBlock = 128u << 20;

// Once: the libraries' log quiet (unless debug output is asked for) and their blocks bounded.
void SetUpLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* debug = std::getenv("KARVO_DEBUG_OUTPUT");
    av_log_set_level(debug && std::strcmp(debug, "1") == 0 ? AV_LOG_ERROR : AV_LOG_QUIET);
    av_max_alloc(kMaxLibraryBlock);
  });
}

// ---- the file and its decoders ----------------------------------------------------------------

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int MemoryRead(void* opaque, uint8_t* buf, int n) {
  auto* m = static_cast<MemorySource*>(opaque);
  if (m->pos >= m->size) return AVERROR_EOF;
  size_t take = std::min((size_t)n, m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return (int)take;
}

int64_t MemorySeek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemorySource*>(opaque);
  if (whence & AVSEEK_SIZE) return (int64_t)m->size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = (int64_t)m->pos; break;
    case SEEK_END: base = (int64_t)m->size; break;
    default: return -1;
  }
  int64_t to = base + offset;
  if (to < 0 || to > (int64_t)m->size) return -1;
  m->pos = (size_t)to;
  return to;
}

// One opened file: the demuxer, the decoders of its first video and first audio stream and the
// converters to BGRA pictures and 44100 Hz stereo 16-bit sound.
struct Clip {
  AVFormatContext* fmt = nullptr;
  AVIOContext* io = nullptr;
  MemorySource memory{nullptr, 0, 0};
  std::string path;
  int videoIndex = -1, audioIndex = -1;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVChannelLayout swrLayout{};
  int swrRate = 0, swrFormat = -1;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int width = 0, height = 0;
  double frameSeconds = 0.04;  // nominal length of one picture
  double startSeconds = 0;
  int64_t durationUnits = 0;

  ~Clip() { Close(); }

  void Close() {
    sws_freeContext(sws);
    sws = nullptr;
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    swrRate = 0;
    swrFormat = -1;
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    if (fmt) avformat_close_input(&fmt);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    videoIndex = audioIndex = -1;
  }

  HRESULT OpenFile(const std::string& linuxPath) {
    Close();
    path = linuxPath;
    int r = avformat_open_input(&fmt, linuxPath.c_str(), nullptr, nullptr);
    if (r < 0) {
      fmt = nullptr;
      return r == AVERROR(ENOENT) ? VFW_E_NOT_FOUND : VFW_E_UNKNOWN_FILE_TYPE;
    }
    return OpenStreams();
  }

  HRESULT OpenMemory(const uint8_t* data, size_t size) {
    Close();
    if (!data || size == 0) return VFW_E_FILE_TOO_SHORT;
    memory = MemorySource{data, size, 0};
    const int kBuffer = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return E_OUTOFMEMORY;
    io = avio_alloc_context(buffer, kBuffer, 0, &memory, MemoryRead, nullptr, MemorySeek);
    if (!io) {
      av_free(buffer);
      return E_OUTOFMEMORY;
    }
    fmt = avformat_alloc_context();
    if (!fmt) return E_OUTOFMEMORY;
    fmt->pb = io;
    if (avformat_open_input(&fmt, nullptr, nullptr, nullptr) < 0) {
      fmt = nullptr;  // freed by the failed open
      return VFW_E_UNKNOWN_FILE_TYPE;
    }
    return OpenStreams();
  }

  static AVCodecContext* OpenDecoder(AVStream* st) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->thread_count = 1;  // the graph decodes on a thread of its own already
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    return ctx;
  }

  HRESULT OpenStreams() {
    if (avformat_find_stream_info(fmt, nullptr) < 0) return VFW_E_INVALID_FILE_FORMAT;
    videoIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0) videoIndex = -1;
    if (audioIndex < 0) audioIndex = -1;
    if (videoIndex < 0 && audioIndex < 0) return VFW_E_CANNOT_RENDER;
    if (videoIndex >= 0) {
      AVStream* st = fmt->streams[videoIndex];
      width = st->codecpar->width;
      height = st->codecpar->height;
      if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
          (int64_t)width * height > kMaxPixels)
        return VFW_E_INVALIDMEDIATYPE;
      vdec = OpenDecoder(st);
      if (!vdec) return VFW_E_UNSUPPORTED_STREAM;
      AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) {
        double s = av_q2d(av_inv_q(rate));
        if (s > 0.001 && s < 10.0) frameSeconds = s;
      }
    }
    if (audioIndex >= 0) {
      // A sound stream without a decoder, or at a rate no converter takes, is left out; the
      // pictures still play.
      adec = OpenDecoder(fmt->streams[audioIndex]);
      if (!adec || !SoundRateTaken(adec->sample_rate) || adec->ch_layout.nb_channels <= 0) {
        avcodec_free_context(&adec);
        audioIndex = -1;
      }
    }
    if (videoIndex < 0 && audioIndex < 0) return VFW_E_UNSUPPORTED_STREAM;
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    if (!pkt || !frame) return E_OUTOFMEMORY;
    startSeconds = fmt->start_time != AV_NOPTS_VALUE ? (double)fmt->start_time / AV_TIME_BASE : 0.0;
    if (startSeconds < 0) startSeconds = 0;
    durationUnits = fmt->duration > 0 ? av_rescale(fmt->duration, kUnitsPerSecond, AV_TIME_BASE) : 0;
    return S_OK;
  }

  // Seconds from the start of the file of a decoded frame of stream `index`, or -1 unknown.
  double FrameSeconds(const AVFrame* f, int index) const {
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return -1;
    double s = (double)ts * av_q2d(fmt->streams[index]->time_base) - startSeconds;
    return s < 0 ? 0 : s;
  }

  // Decodes until the first picture (or, without pictures, the first sound) comes out.
  HRESULT DecodeFirst() {
    AVCodecContext* ctx = vdec ? vdec : adec;
    int index = vdec ? videoIndex : audioIndex;
    for (int n = 0; n < kFirstFramePackets; ++n) {
      int r = av_read_frame(fmt, pkt);
      if (r < 0) break;
      if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0 &&
          avcodec_receive_frame(ctx, frame) >= 0) {
        av_packet_unref(pkt);
        return ValidFirstFrame() ? S_OK : VFW_E_INVALIDMEDIATYPE;
      }
      av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    if (avcodec_receive_frame(ctx, frame) >= 0) return ValidFirstFrame() ? S_OK : VFW_E_INVALIDMEDIATYPE;
    return VFW_E_FILE_TOO_SHORT;
  }

  bool ValidFirstFrame() {
    bool ok = true;
    if (vdec) {
      // The picture must convert; the converter is kept for playback.
      sws = sws_getCachedContext(sws, frame->width, frame->height, (AVPixelFormat)frame->format, width, height,
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      ok = sws != nullptr && frame->width > 0 && frame->height > 0;
    }
    av_frame_unref(frame);
    return ok;
  }

  // Reads the next packet and decodes it, handing every frame that comes out to
  // deliver(stream index) (the frame is in `frame` until deliver returns). Damaged packets are
  // skipped: a decoder that refuses one goes on with the next. At the end of the file, or at a
  // read error, both decoders hand out what they still hold, and the answer is false.
  template <class Deliver>
  bool DecodePacket(Deliver&& deliver) {
    if (av_read_frame(fmt, pkt) < 0) {
      if (vdec && avcodec_send_packet(vdec, nullptr) >= 0) Drain(vdec, videoIndex, deliver);
      if (adec && avcodec_send_packet(adec, nullptr) >= 0) Drain(adec, audioIndex, deliver);
      return false;
    }
    AVCodecContext* ctx = nullptr;
    if (pkt->stream_index == videoIndex) ctx = vdec;
    else if (pkt->stream_index == audioIndex) ctx = adec;
    if (ctx && avcodec_send_packet(ctx, pkt) >= 0) Drain(ctx, pkt->stream_index, deliver);
    av_packet_unref(pkt);
    return true;
  }

  template <class Deliver>
  void Drain(AVCodecContext* ctx, int index, Deliver& deliver) {
    while (avcodec_receive_frame(ctx, frame) >= 0) {
      deliver(index);
      av_frame_unref(frame);
    }
  }

  // Forgets the sound converter's held-back samples (a seek).
  void ResetConverter() {
    swr_free(&swr);
    swrRate = 0;
  }

  // Back to the start of the file with empty decoders; reopens a file that cannot seek.
  bool Rewind() {
    ResetConverter();
    if (fmt && av_seek_frame(fmt, -1, fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0,
                             AVSEEK_FLAG_BACKWARD) >= 0) {
      if (vdec) avcodec_flush_buffers(vdec);
      if (adec) avcodec_flush_buffers(adec);
      return true;
    }
    if (path.empty()) return false;
    std::string p = path;
    return SUCCEEDED(OpenFile(p));
  }

  bool SeekTo(double seconds) {
    if (seconds <= 0) return Rewind();
    ResetConverter();
    int64_t ts = (int64_t)((seconds + startSeconds) * AV_TIME_BASE);
    if (av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) return Rewind();
    if (vdec) avcodec_flush_buffers(vdec);
    if (adec) avcodec_flush_buffers(adec);
    return true;
  }

  // The pixels of a buffer ConvertPicture writes into: the picture and the converter's slack.
  size_t PictureSize() const { return (size_t)width * height + kPictureSlack; }

  // Converts the current picture into a BGRA buffer of PictureSize pixels (width x height, the
  // slack behind them).
  bool ConvertPicture(uint32_t* out) {
    if (frame->width <= 0 || frame->height <= 0) return false;
    sws = sws_getCachedContext(sws, frame->width, frame->height, (AVPixelFormat)frame->format, width, height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return false;
    uint8_t* dst[4] = {(uint8_t*)out, nullptr, nullptr, nullptr};
    int dstStride[4] = {width * 4, 0, 0, 0};
    return sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
  }

  // Converts the current sound frame; the result is in `out` (interleaved stereo), the count of
  // frames is returned (-1 on failure).
  int ConvertSound(std::vector<int16_t>* out) {
    if (frame->nb_samples <= 0 || !SoundRateTaken(frame->sample_rate) || frame->ch_layout.nb_channels <= 0) return -1;
    if (!swr || swrRate != frame->sample_rate || swrFormat != frame->format ||
        av_channel_layout_compare(&swrLayout, &frame->ch_layout) != 0) {
      swr_free(&swr);
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &frame->ch_layout,
                              (AVSampleFormat)frame->format, frame->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        return -1;
      }
      av_channel_layout_uninit(&swrLayout);
      av_channel_layout_copy(&swrLayout, &frame->ch_layout);
      swrRate = frame->sample_rate;
      swrFormat = frame->format;
    }
    int room = swr_get_out_samples(swr, frame->nb_samples);
    if (room <= 0) return 0;
    if (out->size() < (size_t)room * 2) out->resize((size_t)room * 2);  // grows rarely
    uint8_t* dst[1] = {(uint8_t*)out->data()};
    return swr_convert(swr, dst, room, (const uint8_t**)frame->extended_data, frame->nb_samples);
  }
};

class Graph;

// ---- the Video Mixing Renderer 9 --------------------------------------------------------------

class Vmr9 final : public IBaseFilter, public IVMRFilterConfig9, public IVMRWindowlessControl9 {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IBaseFilter)) {
      *out = static_cast<IBaseFilter*>(this);
    } else if (SameGuid(iid, IID_IVMRFilterConfig9)) {
      *out = static_cast<IVMRFilterConfig9*>(this);
    } else if (SameGuid(iid, IID_IVMRWindowlessControl9)) {
      *out = static_cast<IVMRWindowlessControl9*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT SetRenderingMode(DWORD mode) override {
    if (mode != VMR9Mode_Windowed && mode != VMR9Mode_Windowless && mode != VMR9Mode_Renderless)
      return E_INVALIDARG;
    if (connected_) return VFW_E_WRONG_STATE;
    if (mode == VMR9Mode_Renderless) return E_NOTIMPL;
    mode_ = mode;
    return S_OK;
  }
  HRESULT GetRenderingMode(DWORD* mode) override {
    if (!mode) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }

  HRESULT GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectWidth, LONG* aspectHeight) override {
    if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
    if (!connected_) return VFW_E_NOT_CONNECTED;
    if (width) *width = videoW_;
    if (height) *height = videoH_;
    if (aspectWidth) *aspectWidth = videoW_;
    if (aspectHeight) *aspectHeight = videoH_;
    return S_OK;
  }
  HRESULT SetVideoPosition(const RECT* source, const RECT* dest) override {
    if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
    if (!source && !dest) return E_POINTER;
    if (source) {
      if (source->left < 0 || source->top < 0 || source->left >= source->right || source->top >= source->bottom ||
          (connected_ && (source->right > videoW_ || source->bottom > videoH_)))
        return E_INVALIDARG;
      source_ = *source;
      hasSource_ = true;
    }
    if (dest) {
      if (dest->left > dest->right || dest->top > dest->bottom) return E_INVALIDARG;
      dest_ = *dest;
    }
    return S_OK;
  }
  HRESULT GetVideoPosition(RECT* source, RECT* dest) override {
    if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
    if (!source && !dest) return E_POINTER;
    if (source) *source = hasSource_ ? source_ : RECT{0, 0, videoW_, videoH_};
    if (dest) *dest = dest_;
    return S_OK;
  }
  HRESULT SetVideoClippingWindow(HWND window) override {
    if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
    if (window && !IsWindow(window)) return E_INVALIDARG;
    clip_ = window;
    return S_OK;
  }
  HRESULT RepaintVideo(HWND, HDC) override { return mode_ == VMR9Mode_Windowless ? S_OK : VFW_E_WRONG_STATE; }

  // The graph renders its pictures through this filter.
  void Connect(LONG w, LONG h) {
    connected_ = true;
    videoW_ = w;
    videoH_ = h;
  }
  bool Windowless() const { return mode_ == VMR9Mode_Windowless; }
  HWND ClipWindow() const { return clip_; }
  RECT Source() const { return hasSource_ ? source_ : RECT{0, 0, videoW_, videoH_}; }
  RECT Dest() const { return dest_; }

 private:
  ~Vmr9() = default;
  std::atomic<ULONG> refs_{1};
  DWORD mode_ = VMR9Mode_Windowed;
  bool connected_ = false;
  LONG videoW_ = 0, videoH_ = 0;
  HWND clip_ = nullptr;
  RECT source_{0, 0, 0, 0};
  bool hasSource_ = false;
  RECT dest_{0, 0, 0, 0};
};

// ---- the filter graph -------------------------------------------------------------------------

std::vector<Graph*> g_graphs;  // live graphs (main thread)
void PumpPictures();

struct Event {
  LONG code;
  LONG_PTR p1, p2;
};

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaSeeking,
                    public IMediaEventEx,
                    public IVideoWindow,
                    public IBasicVideo,
                    public IBasicAudio {
 public:
  Graph() {
    SetUpLibraries();
    if (g_graphs.empty()) Win32_AddPumpHook(PumpPictures);
    g_graphs.push_back(this);
  }

  // ---- IUnknown
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IGraphBuilder)) {
      *out = static_cast<IGraphBuilder*>(this);
    } else if (SameGuid(iid, IID_IMediaControl)) {
      *out = static_cast<IMediaControl*>(this);
    } else if (SameGuid(iid, IID_IMediaSeeking)) {
      *out = static_cast<IMediaSeeking*>(this);
    } else if (SameGuid(iid, IID_IMediaEvent) || SameGuid(iid, IID_IMediaEventEx)) {
      *out = static_cast<IMediaEventEx*>(this);
    } else if (SameGuid(iid, IID_IVideoWindow)) {
      *out = static_cast<IVideoWindow*>(this);
    } else if (SameGuid(iid, IID_IBasicVideo)) {
      *out = static_cast<IBasicVideo*>(this);
    } else if (SameGuid(iid, IID_IBasicAudio)) {
      *out = static_cast<IBasicAudio*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // ---- IGraphBuilder
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR) override {
    if (!filter) return E_POINTER;
    auto* vmr = dynamic_cast<Vmr9*>(filter);
    if (!vmr) return E_INVALIDARG;
    if (vmr_ || rendered_) return VFW_E_WRONG_STATE;
    vmr->AddRef();
    vmr_ = vmr;
    return S_OK;
  }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
    if (!file) return E_POINTER;
    if (playList) return E_INVALIDARG;
    if (rendered_) return VFW_E_WRONG_STATE;
    char narrow[MAX_PATH * 2];
    if (WideCharToMultiByte(CP_ACP, 0, file, -1, narrow, (int)sizeof narrow, nullptr, nullptr) == 0)
      return VFW_E_NOT_FOUND;
    std::string linuxPath;
    if (Win32_MapPath(narrow, &linuxPath) != 0) return VFW_E_NOT_FOUND;
    HRESULT hr = clip_.OpenFile(linuxPath);
    if (SUCCEEDED(hr)) hr = clip_.DecodeFirst();
    if (SUCCEEDED(hr) && !clip_.Rewind()) hr = VFW_E_INVALID_FILE_FORMAT;
    if (FAILED(hr)) {
      clip_.Close();
      return hr;
    }
    hasVideo_ = clip_.videoIndex >= 0;
    hasAudio_ = clip_.audioIndex >= 0;
    if (hasVideo_) {
      size_t bytes = (size_t)clip_.width * clip_.height * 4;
      int slots = (int)std::clamp<size_t>(kVideoQueueBytes / bytes, kMinVideoSlots, kMaxVideoSlots);
      try {
        slots_.resize((size_t)slots);
        for (auto& s : slots_) s.pixels.assign(clip_.PictureSize(), 0xFF000000u);
        queue_.reserve((size_t)slots);
      } catch (const std::bad_alloc&) {
        slots_.clear();
        clip_.Close();
        return E_OUTOFMEMORY;
      }
      windowPos_ = RECT{0, 0, clip_.width, clip_.height};
      if (vmr_) vmr_->Connect(clip_.width, clip_.height);
    }
    if (hasAudio_) OpenSound();
    audioRing_.assign((size_t)kAudioRingFrames * 2, 0);
    rendered_ = true;
    decoder_ = std::thread([this] { DecoderMain(); });
    return S_OK;
  }

  // ---- IMediaControl
  HRESULT Run() override {
    if (!rendered_) return VFW_E_WRONG_STATE;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (state_ == State_Running) return S_OK;
      state_ = State_Running;
      runStart_ = Clock::now();
      windowVisible_ = true;  // the video window shows itself when the graph runs
    }
    cv_.notify_all();
    if (sound_) sound_->Play(0, 0, DSBPLAY_LOOPING);
    return S_OK;
  }
  HRESULT Pause() override { return Hold(State_Paused); }
  HRESULT Stop() override { return Hold(State_Stopped); }
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard<std::mutex> lk(mu_);
    *state = state_;
    return S_OK;
  }

  // ---- IMediaSeeking
  HRESULT GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    if (!rendered_) return VFW_E_WRONG_STATE;
    *duration = clip_.durationUnits;
    return S_OK;
  }
  HRESULT GetCurrentPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    std::lock_guard<std::mutex> lk(mu_);
    *position = (LONGLONG)(ClockLocked() * kUnitsPerSecond);
    return S_OK;
  }
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    if (!rendered_) return VFW_E_WRONG_STATE;
    if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
      (void)stop;
      return E_NOTIMPL;
    }
    DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> lk(mu_);
    double target = (double)*current / kUnitsPerSecond;
    if (how == AM_SEEKING_RelativePositioning) target += ClockLocked();
    else if (how != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
    if (target < 0) target = 0;
    ++epoch_;
    decoderIdle_ = false;
    seekTarget_ = target;
    seekPending_ = true;
    // Everything decoded so far belongs to the old position; the picture on screen stays until
    // the first one of the new position is due.
    for (int index : queue_) slots_[(size_t)index].state = Slot::kFree;
    queue_.clear();
    audioRead_ = audioCount_ = 0;
    base_ = target;
    consumed_ = 0;
    wallAccum_ = 0;
    runStart_ = Clock::now();
    drained_ = false;
    eof_ = false;
    completePosted_ = false;
    cv_.notify_all();
    return S_OK;
  }

  // ---- IMediaEvent(Ex)
  HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG timeoutMs) override {
    if (!code || !p1 || !p2) return E_POINTER;
    std::unique_lock<std::mutex> lk(evMu_);
    if (events_.empty() && timeoutMs != 0) {
      if (timeoutMs < 0) {
        evCv_.wait(lk, [this] { return !events_.empty(); });
      } else {
        evCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); });
      }
    }
    if (events_.empty()) return E_ABORT;
    Event e = events_.front();
    events_.pop_front();
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    return S_OK;
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override {
    HWND w = (HWND)window;
    if (w && !IsWindow(w)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lk(evMu_);
    notifyWindow_ = w;
    notifyMessage_ = (UINT)message;
    notifyData_ = instanceData;
    return S_OK;
  }

  // ---- IVideoWindow (a rectangle of the owner's client area)
  HRESULT put_Owner(OAHWND owner) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    if (owner && !IsWindow((HWND)owner)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lk(mu_);
    owner_ = (HWND)owner;
    return S_OK;
  }
  HRESULT get_Owner(OAHWND* owner) override { return Read(owner, (OAHWND)owner_); }
  HRESULT put_MessageDrain(OAHWND drain) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    drain_ = (HWND)drain;
    return S_OK;
  }
  HRESULT get_MessageDrain(OAHWND* drain) override { return Read(drain, (OAHWND)drain_); }
  HRESULT put_WindowStyle(LONG style) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    style_ = style;
    return S_OK;
  }
  HRESULT get_WindowStyle(LONG* style) override { return Read(style, style_); }
  HRESULT put_Visible(LONG visible) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lk(mu_);
    windowVisible_ = visible != 0;
    return S_OK;
  }
  HRESULT get_Visible(LONG* visible) override { return Read(visible, windowVisible_ ? -1 : 0); }
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    if (width < 0 || height < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lk(mu_);
    windowPos_ = RECT{left, top, left + width, top + height};
    return S_OK;
  }
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    if (!left || !top || !width || !height) return E_POINTER;
    std::lock_guard<std::mutex> lk(mu_);
    *left = windowPos_.left;
    *top = windowPos_.top;
    *width = windowPos_.right - windowPos_.left;
    *height = windowPos_.bottom - windowPos_.top;
    return S_OK;
  }
  HRESULT put_FullScreenMode(LONG on) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lk(mu_);
    fullScreen_ = on != 0;
    return S_OK;
  }
  HRESULT get_FullScreenMode(LONG* on) override { return Read(on, fullScreen_ ? -1 : 0); }
  HRESULT SetWindowForeground(LONG) override { return VideoWindowUsable(); }
  HRESULT NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return VideoWindowUsable(); }
  HRESULT HideCursor(LONG hide) override {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    cursorHidden_ = hide != 0;
    return S_OK;
  }
  HRESULT IsCursorHidden(LONG* hidden) override { return Read(hidden, cursorHidden_ ? -1 : 0); }

  // ---- IBasicVideo
  HRESULT GetVideoSize(LONG* width, LONG* height) override {
    if (!width || !height) return E_POINTER;
    if (!hasVideo_) return VFW_E_NOT_CONNECTED;
    *width = clip_.width;
    *height = clip_.height;
    return S_OK;
  }
  HRESULT get_AvgTimePerFrame(REFTIME* seconds) override {
    if (!seconds) return E_POINTER;
    if (!hasVideo_) return VFW_E_NOT_CONNECTED;
    *seconds = clip_.frameSeconds;
    return S_OK;
  }

  // ---- IBasicAudio
  HRESULT put_Volume(LONG volume) override {
    if (!sound_) return E_NOTIMPL;
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    return sound_->SetVolume(volume);
  }
  HRESULT get_Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    if (!sound_) return E_NOTIMPL;
    return sound_->GetVolume(volume);
  }

  // ---- for the picture pump and the controls
  // Draws the picture due at the clock into the window's device and presents it.
  void PresentDue();
  bool WaitDecoder(DWORD ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lk(mu_);
    return idleCv_.wait_until(lk, until, [this] { return !rendered_ || decoderIdle_ || quit_; });
  }
  int Presented() const { return presented_.load(); }

 private:
  struct Slot {
    enum State { kFree, kFilling, kQueued, kShown };
    std::vector<uint32_t> pixels;
    double seconds = 0;
    State state = kFree;
  };

  ~Graph() override {
    {
      std::lock_guard<std::mutex> lk(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    if (decoder_.joinable()) decoder_.join();
    if (sound_) {
      sound_->Stop();
      sound_->Release();  // after this the mixer pulls nothing more from this graph
    }
    if (soundDevice_) soundDevice_->Release();
    if (vmr_) vmr_->Release();
    g_graphs.erase(std::remove(g_graphs.begin(), g_graphs.end(), this), g_graphs.end());
    if (g_graphs.empty()) Win32_RemovePumpHook(PumpPictures);
  }

  template <typename T, typename V>
  HRESULT Read(T* out, V value) {
    if (HRESULT hr = VideoWindowUsable(); FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    *out = (T)value;
    return S_OK;
  }
  // The graph's video window exists when it renders pictures and no windowless renderer
  // draws them.
  HRESULT VideoWindowUsable() const {
    if (!rendered_ || !hasVideo_ || (vmr_ && vmr_->Windowless())) return E_NOINTERFACE;
    return S_OK;
  }

  void OpenSound() {
    soundDevice_ = DSound_AcquireDevice();
    if (!soundDevice_) {
      IDirectSound8* own = nullptr;
      if (FAILED(DirectSoundCreate8(nullptr, &own, nullptr))) return;  // pictures only
      soundDevice_ = own;
    }
    offlineSound_ = DSound_IsOfflineDevice(soundDevice_);
    if (FAILED(DSound_CreateStreamBuffer(soundDevice_, DSBCAPS_CTRLVOLUME, &Graph::Pull, this, &sound_))) {
      sound_ = nullptr;
      soundDevice_->Release();
      soundDevice_ = nullptr;
    }
  }

  // The mixer takes the next frames of sound (mixing thread, mixer lock held).
  static void Pull(void* user, int16_t* out, DWORD frames) {
    static_cast<Graph*>(user)->PullFrames(out, frames);
  }
  void PullFrames(int16_t* out, DWORD frames) {
    size_t got = 0;
    {
      std::lock_guard<std::mutex> lk(mu_);
      const size_t ring = (size_t)kAudioRingFrames;
      while (got < frames && audioCount_ > 0) {
        size_t run = std::min({(size_t)frames - got, audioCount_, ring - audioRead_});
        std::memcpy(out + got * 2, audioRing_.data() + audioRead_ * 2, run * 4);
        got += run;
        audioRead_ = (audioRead_ + run) % ring;
        audioCount_ -= run;
      }
      consumed_ += (int64_t)got;
      if (got > 0) decoderIdle_ = false;  // room again: the decoder has work
      if (got < frames && audioEnded_ && audioCount_ == 0 && !drained_) {
        drained_ = true;
        wallAtDrain_ = WallLocked();
        decoderIdle_ = false;  // the end may have come: the decoder looks again
      }
    }
    if (got < frames) std::memset(out + got * 2, 0, (size_t)(frames - got) * 4);
    cv_.notify_all();
  }

  double WallLocked() const {
    double w = wallAccum_;
    if (state_ == State_Running) w += std::chrono::duration<double>(Clock::now() - runStart_).count();
    return w;
  }
  // Seconds from the start of the file: the sound's position while sound plays, else the wall.
  // A device that plays through SDL never puts the sound ahead of the wall clock: an output that
  // takes sound faster than it could be heard (the dummy driver) does not hurry the pictures.
  // An offline device's time is only its mixing (tests).
  double ClockLocked() const {
    if (!sound_) return base_ + WallLocked();
    double t = base_ + (double)consumed_ / kOutRate;
    if (drained_) t += WallLocked() - wallAtDrain_;
    if (!offlineSound_) t = std::min(t, base_ + WallLocked());
    return t;
  }

  HRESULT Hold(OAFilterState state) {
    if (!rendered_) return state == State_Stopped ? S_OK : VFW_E_WRONG_STATE;
    bool wasRunning;
    {
      std::lock_guard<std::mutex> lk(mu_);
      wasRunning = state_ == State_Running;
      if (wasRunning) wallAccum_ = WallLocked();
      state_ = state;
    }
    if (wasRunning && sound_) sound_->Stop();
    cv_.notify_all();
    return S_OK;
  }

  void QueueEvent(LONG code) {
    std::lock_guard<std::mutex> lk(evMu_);
    events_.push_back(Event{code, 0, 0});
    evCv_.notify_all();
    if (notifyWindow_) PostMessageA(notifyWindow_, notifyMessage_, 0, notifyData_);
  }

  // ---- the decoder thread
  void DecoderMain();
  bool PushPicture(uint64_t epoch, double seconds);
  bool PushSound(uint64_t epoch, const int16_t* frames, size_t count);
  void DeliverFrame(int index, uint64_t epoch);
  // True when the decoded sound reaches less than a tenth of a second past the clock.
  bool SoundStarvingLocked() const {
    if (!sound_ || audioEnded_) return false;
    double end = base_ + (double)(consumed_ + (int64_t)audioCount_) / kOutRate;
    return end - ClockLocked() < (double)kAudioLowFrames / kOutRate;
  }
  // Drops the oldest queued picture when a newer one is due already (mu_ held).
  // decoderIdle_ tells that the decoder waits for room (or the end is reached); whoever makes
  // room clears it, so that a waiter sees the queues filled again.
  bool DropStaleLocked();

  std::atomic<ULONG> refs_{1};
  Clip clip_;  // decoder thread only, once rendered
  Vmr9* vmr_ = nullptr;
  bool rendered_ = false;
  bool hasVideo_ = false, hasAudio_ = false;
  IDirectSound* soundDevice_ = nullptr;
  IDirectSoundBuffer* sound_ = nullptr;
  bool offlineSound_ = false;
  std::thread decoder_;
  std::vector<int16_t> convert_;  // decoder thread: converted sound of one frame

  // Guarded by mu_.
  std::mutex mu_;
  std::condition_variable cv_;      // wakes the decoder
  std::condition_variable idleCv_;  // the decoder waits or has reached the end
  bool quit_ = false;
  OAFilterState state_ = State_Stopped;
  uint64_t epoch_ = 0;
  bool seekPending_ = false;
  double seekTarget_ = 0;
  bool eof_ = false;
  bool audioEnded_ = false;
  bool decoderIdle_ = false;
  bool completePosted_ = false;
  double videoEnd_ = 0;
  std::vector<Slot> slots_;
  std::vector<int> queue_;  // queued slots, oldest first
  int shown_ = -1;
  std::vector<int16_t> audioRing_;
  size_t audioRead_ = 0, audioCount_ = 0;
  double base_ = 0;
  int64_t consumed_ = 0;
  bool drained_ = false;
  double wallAtDrain_ = 0;
  double wallAccum_ = 0;
  Clock::time_point runStart_ = Clock::now();
  HWND owner_ = nullptr;
  HWND drain_ = nullptr;
  LONG style_ = 0;
  bool windowVisible_ = false;
  bool fullScreen_ = false;
  bool cursorHidden_ = false;
  RECT windowPos_{0, 0, 0, 0};

  std::atomic<int> presented_{0};

  // Events, guarded by evMu_.
  std::mutex evMu_;
  std::condition_variable evCv_;
  std::deque<Event> events_;
  HWND notifyWindow_ = nullptr;
  UINT notifyMessage_ = 0;
  LONG_PTR notifyData_ = 0;
};

bool Graph::DropStaleLocked() {
  if (queue_.size() < 2) return false;
  double now = ClockLocked();
  if (slots_[(size_t)queue_[1]].seconds > now) return false;
  slots_[(size_t)queue_[0]].state = Slot::kFree;
  queue_.erase(queue_.begin());
  decoderIdle_ = false;
  return true;
}

bool Graph::PushPicture(uint64_t epoch, double seconds) {
  int index = -1;
  {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      if (quit_ || epoch_ != epoch) return false;
      for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].state == Slot::kFree) {
          index = (int)i;
          break;
        }
      if (index >= 0) break;
      // Full: a picture already overtaken by the clock makes room; so does the oldest one when
      // the sound is starving (the file's streams lie far apart).
      if (DropStaleLocked()) continue;
      if (SoundStarvingLocked() && !queue_.empty()) {
        slots_[(size_t)queue_[0]].state = Slot::kFree;
        queue_.erase(queue_.begin());
        continue;
      }
      decoderIdle_ = true;
      idleCv_.notify_all();
      cv_.wait_for(lk, std::chrono::milliseconds(5));
      decoderIdle_ = false;
    }
    slots_[(size_t)index].state = Slot::kFilling;
  }
  bool ok = clip_.ConvertPicture(slots_[(size_t)index].pixels.data());
  std::lock_guard<std::mutex> lk(mu_);
  Slot& s = slots_[(size_t)index];
  if (!ok || epoch_ != epoch) {
    s.state = Slot::kFree;
    return ok;
  }
  s.seconds = seconds;
  s.state = Slot::kQueued;
  queue_.push_back(index);
  videoEnd_ = std::max(videoEnd_, seconds + clip_.frameSeconds);
  return true;
}

bool Graph::PushSound(uint64_t epoch, const int16_t* frames, size_t count) {
  const size_t ring = (size_t)kAudioRingFrames;
  while (count > 0) {
    std::unique_lock<std::mutex> lk(mu_);
    if (quit_ || epoch_ != epoch) return false;
    size_t space = ring - audioCount_;
    if (space == 0) {
      decoderIdle_ = true;
      idleCv_.notify_all();
      cv_.wait_for(lk, std::chrono::milliseconds(20));
      decoderIdle_ = false;
      continue;
    }
    size_t write = (audioRead_ + audioCount_) % ring;
    size_t run = std::min({count, space, ring - write});
    std::memcpy(audioRing_.data() + write * 2, frames, run * 4);
    audioCount_ += run;
    frames += run * 2;
    count -= run;
  }
  return true;
}

void Graph::DeliverFrame(int index, uint64_t epoch) {
  AVFrame* f = clip_.frame;
  double seconds = clip_.FrameSeconds(f, index);
  double target;
  {
    std::lock_guard<std::mutex> lk(mu_);
    target = seekTarget_;
  }
  if (index == clip_.videoIndex) {
    if (seconds < 0) seconds = videoEnd_;  // no time stamp: right after the last picture
    // After a seek the pictures before the target are decoded but not shown.
    if (seconds + clip_.frameSeconds <= target + 1e-6) return;
    PushPicture(epoch, seconds);
    return;
  }
  if (!sound_) return;
  int n = clip_.ConvertSound(&convert_);
  if (n <= 0) return;
  size_t skip = 0;
  if (seconds >= 0 && seconds < target) skip = std::min((size_t)n, (size_t)((target - seconds) * kOutRate));
  PushSound(epoch, convert_.data() + skip * 2, (size_t)n - skip);
}

void Graph::DecoderMain() {
  for (;;) {
    uint64_t epoch;
    bool seek = false, atEnd;
    double target = 0;
    {
      std::unique_lock<std::mutex> lk(mu_);
      if (quit_) return;
      epoch = epoch_;
      if (seekPending_) {
        seek = true;
        target = seekTarget_;
        seekPending_ = false;
        audioEnded_ = false;
        videoEnd_ = target;
      }
      atEnd = eof_;
      if (atEnd && !seek) {
        // The end is reached: EC_COMPLETE once the last picture and the sound have played.
        bool done = state_ == State_Running && !completePosted_ && (!sound_ || drained_) &&
                    (!hasVideo_ || ClockLocked() >= videoEnd_);
        if (done) completePosted_ = true;
        if (!done) {
          decoderIdle_ = true;
          idleCv_.notify_all();
          cv_.wait_for(lk, std::chrono::milliseconds(5));
          decoderIdle_ = false;
          continue;
        }
        lk.unlock();
        QueueEvent(EC_COMPLETE);
        continue;
      }
    }
    if (seek) {
      if (!clip_.SeekTo(target)) {
        std::lock_guard<std::mutex> lk(mu_);
        eof_ = true;
        audioEnded_ = true;
      }
      continue;
    }
    if (!clip_.DecodePacket([&](int index) { DeliverFrame(index, epoch); })) {
      // The end of the file, or a read error: the streams end here.
      std::lock_guard<std::mutex> lk(mu_);
      if (epoch_ == epoch) {
        eof_ = true;
        audioEnded_ = true;
        if (sound_ && audioCount_ == 0 && !drained_ && state_ != State_Running) {
          // Nothing is left for the mixer to take: the sound has ended already.
          drained_ = true;
          wallAtDrain_ = WallLocked();
        }
      }
      idleCv_.notify_all();
    }
  }
}

void Graph::PresentDue() {
  HWND window = nullptr;
  RECT source{0, 0, 0, 0}, dest{0, 0, 0, 0};
  const uint32_t* pixels = nullptr;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (!rendered_ || !hasVideo_ || state_ != State_Running) return;
    // The newest picture that is due; older ones are dropped.
    while (DropStaleLocked()) {
    }
    if (queue_.empty() || slots_[(size_t)queue_[0]].seconds > ClockLocked()) return;
    int next = queue_[0];
    queue_.erase(queue_.begin());
    if (shown_ >= 0) {
      slots_[(size_t)shown_].state = Slot::kFree;
      decoderIdle_ = false;
    }
    shown_ = next;
    slots_[(size_t)next].state = Slot::kShown;
    pixels = slots_[(size_t)next].pixels.data();
    if (vmr_ && vmr_->Windowless()) {
      window = vmr_->ClipWindow();
      source = vmr_->Source();
      dest = vmr_->Dest();
    } else if (owner_ && windowVisible_) {
      window = owner_;
      source = RECT{0, 0, clip_.width, clip_.height};
      dest = windowPos_;
      if (fullScreen_) GetClientRect(owner_, &dest);
    }
  }
  cv_.notify_all();  // a slot came free
  if (!window || dest.right <= dest.left || dest.bottom <= dest.top) return;
  IDirect3DDevice9* device = D3D9_FindDeviceForWindow(window);
  if (!device || D3D9_InScene(device) || device->TestCooperativeLevel() != D3D_OK) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  LONG cw = client.right - client.left, ch = client.bottom - client.top;
  IDirect3DSurface9* back = nullptr;
  if (cw <= 0 || ch <= 0 || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  // Client coordinates onto the back buffer, in proportion.
  RECT target{(LONG)((int64_t)dest.left * desc.Width / cw), (LONG)((int64_t)dest.top * desc.Height / ch),
              (LONG)((int64_t)dest.right * desc.Width / cw), (LONG)((int64_t)dest.bottom * desc.Height / ch)};
  if (target.right <= target.left || target.bottom <= target.top) return;
  if (!D3D9_DrawPicture(device, pixels, (UINT)clip_.width, (UINT)clip_.height, &source, &target)) return;
  ++presented_;
  Win32_BeforePresent(window, device);
  // A before-present hook may have ended this graph's window or device: look them up again.
  if (D3D9_FindDeviceForWindow(window) == device) device->Present(nullptr, nullptr, nullptr, nullptr);
}

void PumpPictures() {
  std::vector<Graph*> graphs = g_graphs;
  for (Graph* g : graphs) {
    if (std::find(g_graphs.begin(), g_graphs.end(), g) == g_graphs.end()) continue;
    g->AddRef();
    g->PresentDue();
    g->Release();
  }
}

Graph* AsGraph(IUnknown* unknown) {
  if (!unknown) return nullptr;
  IGraphBuilder* builder = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IGraphBuilder, (void**)&builder))) return nullptr;
  Graph* g = static_cast<Graph*>(builder);
  builder->Release();
  return g;
}

HRESULT Probe(Clip& clip, HRESULT opened) {
  HRESULT hr = opened;
  if (SUCCEEDED(hr)) hr = clip.DecodeFirst();
  clip.Close();
  return hr;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return (HRESULT)0x80040110;  // CLASS_E_NOAGGREGATION
  IUnknown* object = nullptr;
  if (SameGuid(clsid, CLSID_FilterGraph)) {
    object = static_cast<IGraphBuilder*>(new (std::nothrow) Graph);
  } else if (SameGuid(clsid, CLSID_VideoMixingRenderer9)) {
    object = static_cast<IBaseFilter*>(new (std::nothrow) Vmr9);
  } else {
    return (HRESULT)0x80040154;  // REGDB_E_CLASSNOTREG
  }
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT DShow_ProbeFile(const char* linuxPath) {
  if (!linuxPath) return E_POINTER;
  SetUpLibraries();
  Clip clip;
  return Probe(clip, clip.OpenFile(linuxPath));
}

HRESULT DShow_ProbeMemory(const uint8_t* data, size_t size) {
  SetUpLibraries();
  Clip clip;
  return Probe(clip, clip.OpenMemory(data, size));
}

HRESULT DShow_DecodeMemory(const uint8_t* data, size_t size) {
  SetUpLibraries();
  Clip clip;
  HRESULT hr = clip.OpenMemory(data, size);
  if (SUCCEEDED(hr)) hr = clip.DecodeFirst();
  if (SUCCEEDED(hr) && !clip.Rewind()) hr = VFW_E_INVALID_FILE_FORMAT;
  if (FAILED(hr)) return hr;
  std::vector<uint32_t> picture;
  std::vector<int16_t> sound;
  bool overran = false;
  constexpr uint32_t kMark = 0x5A5A5A5Au;
  // A few kilobytes can hold minutes of sound (a tracker module loops): the play-through
  // stops after this many frames, far more than the small clips it is given need.
  constexpr int kMaxFrames = 1024;
  int frames = 0;
  while (frames < kMaxFrames && clip.DecodePacket([&](int index) {
    ++frames;
    if (index == clip.videoIndex) {
      // Made at the first picture, as a graph makes its slots; the slack is marked, and a
      // converter that ran past it leaves its mark on the last pixel.
      if (picture.empty()) picture.assign(clip.PictureSize(), 0xFF000000u);
      picture.back() = kMark;
      clip.ConvertPicture(picture.data());
      overran = overran || picture.back() != kMark;
    } else {
      clip.ConvertSound(&sound);
    }
  })) {
  }
  return overran ? E_UNEXPECTED : S_OK;
}

bool DShow_WaitDecoder(IUnknown* graph, DWORD milliseconds) {
  Graph* g = AsGraph(graph);
  return g && g->WaitDecoder(milliseconds);
}

bool DShow_WaitDecoders(DWORD milliseconds) {
  bool all = true;
  std::vector<Graph*> graphs = g_graphs;
  for (Graph* g : graphs) all = g->WaitDecoder(milliseconds) && all;
  return all;
}

void DShow_PresentNow() { PumpPictures(); }

int DShow_PresentedCount(IUnknown* graph) {
  Graph* g = AsGraph(graph);
  return g ? g->Presented() : 0;
}
