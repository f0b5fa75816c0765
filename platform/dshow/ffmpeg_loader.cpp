// FFmpeg, opened when the first movie needs it. Linked the ordinary way, FFmpeg's libraries and
// the hundred-odd codec, network and picture libraries they pull in are loaded and initialised
// before the program's first line runs, which is most of the time a start takes, for movies
// that may never play. Instead, this file defines each FFmpeg function the movie code calls
// (checked against FFmpeg's own declarations) and forwards it to the real one, looked up in its
// library on first call. A library that cannot be opened makes its functions fail the way FFmpeg
// reports failures (an error code or null), so a movie does not play and nothing else changes.
//
// A new FFmpeg call in the movie code needs its line here; the link names any that is missing.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cerrno>

#include "platform/win32/lazy_libraries.h"

namespace {

enum FfmpegLibrary { AVUTIL, AVCODEC, AVFORMAT, SWSCALE, SWRESAMPLE, LIBRARY_COUNT };

// The sonames of the versions the program was built against.
const std::array<const char*, LIBRARY_COUNT> kLibraryNames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

// The function `name` of a library, the library opened on first use (once, also when that
// fails); null when either is missing. Movies decode on threads of their own: the opening is
// serialised.
void* Symbol(FfmpegLibrary library, const char* name) {
  static LazyLibraries<LIBRARY_COUNT> libraries("dshow", kLibraryNames);
  return libraries.Symbol(library, name);
}

}  // namespace

// One forwarding definition: RET NAME PARAMS calls the library's NAME with ARGS, or answers
// FAIL when it cannot be found.
#define FFMPEG_FORWARD(LIBRARY, RET, NAME, PARAMS, ARGS, FAIL)                        \
  RET NAME PARAMS {                                                                   \
    using Function = RET(*) PARAMS;                                                   \
    static const Function function = reinterpret_cast<Function>(Symbol(LIBRARY, #NAME)); \
    if (!function) return FAIL;                                                       \
    return function ARGS;                                                             \
  }

#define FFMPEG_NOT_THERE AVERROR(ENOSYS)

extern "C" {

// libavutil
FFMPEG_FORWARD(AVUTIL, int, av_channel_layout_compare, (const AVChannelLayout* chl, const AVChannelLayout* chl1),
               (chl, chl1), -1)
FFMPEG_FORWARD(AVUTIL, int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src), (dst, src),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVUTIL, void, av_channel_layout_default, (AVChannelLayout* ch_layout, int nb_channels),
               (ch_layout, nb_channels), void())
FFMPEG_FORWARD(AVUTIL, void, av_channel_layout_uninit, (AVChannelLayout* channel_layout), (channel_layout), void())
FFMPEG_FORWARD(AVUTIL, AVFrame*, av_frame_alloc, (void), (), nullptr)
FFMPEG_FORWARD(AVUTIL, void, av_frame_free, (AVFrame** frame), (frame), void())
FFMPEG_FORWARD(AVUTIL, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVUTIL, int, av_frame_make_writable, (AVFrame* frame), (frame), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVUTIL, void, av_frame_unref, (AVFrame* frame), (frame), void())
FFMPEG_FORWARD(AVUTIL, void, av_free, (void* ptr), (ptr), void())
FFMPEG_FORWARD(AVUTIL, void, av_freep, (void* ptr), (ptr), void())
FFMPEG_FORWARD(AVUTIL, void, av_log_set_level, (int level), (level), void())
FFMPEG_FORWARD(AVUTIL, void*, av_malloc, (size_t size), (size), nullptr)
FFMPEG_FORWARD(AVUTIL, void, av_max_alloc, (size_t max), (max), void())
FFMPEG_FORWARD(AVUTIL, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c), 0)

// libavcodec
FFMPEG_FORWARD(AVCODEC, AVPacket*, av_packet_alloc, (void), (), nullptr)
FFMPEG_FORWARD(AVCODEC, void, av_packet_free, (AVPacket** pkt), (pkt), void())
FFMPEG_FORWARD(AVCODEC, void, av_packet_rescale_ts, (AVPacket* pkt, AVRational tb_src, AVRational tb_dst),
               (pkt, tb_src, tb_dst), void())
FFMPEG_FORWARD(AVCODEC, void, av_packet_unref, (AVPacket* pkt), (pkt), void())
FFMPEG_FORWARD(AVCODEC, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
FFMPEG_FORWARD(AVCODEC, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id), nullptr)
FFMPEG_FORWARD(AVCODEC, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name), nullptr)
FFMPEG_FORWARD(AVCODEC, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx), void())
FFMPEG_FORWARD(AVCODEC, void, avcodec_free_context, (AVCodecContext** avctx), (avctx), void())
FFMPEG_FORWARD(AVCODEC, int, avcodec_open2, (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options),
               (avctx, codec, options), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_parameters_from_context, (AVCodecParameters* par, const AVCodecContext* codec),
               (par, codec), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_parameters_to_context, (AVCodecContext* codec, const AVCodecParameters* par),
               (codec, par), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_receive_packet, (AVCodecContext* avctx, AVPacket* avpkt), (avctx, avpkt),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_send_frame, (AVCodecContext* avctx, const AVFrame* frame), (avctx, frame),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVCODEC, int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt),
               FFMPEG_NOT_THERE)

// libavformat
FFMPEG_FORWARD(AVFORMAT, int, av_find_best_stream,
               (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                const AVCodec** decoder_ret, int flags),
               (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, int, av_seek_frame, (AVFormatContext* s, int stream_index, int64_t timestamp, int flags),
               (s, stream_index, timestamp, flags), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, int, av_write_trailer, (AVFormatContext* s), (s), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, AVFormatContext*, avformat_alloc_context, (void), (), nullptr)
FFMPEG_FORWARD(AVFORMAT, int, avformat_alloc_output_context2,
               (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename),
               (ctx, oformat, format_name, filename), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, void, avformat_close_input, (AVFormatContext** s), (s), void())
FFMPEG_FORWARD(AVFORMAT, int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options),
               (ic, options), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, void, avformat_free_context, (AVFormatContext* s), (s), void())
FFMPEG_FORWARD(AVFORMAT, AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* c), (s, c), nullptr)
FFMPEG_FORWARD(AVFORMAT, int, avformat_open_input,
               (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
               (ps, url, fmt, options), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, AVIOContext*, avio_alloc_context,
               (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                int64_t (*seek)(void* opaque, int64_t offset, int whence)),
               (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek), nullptr)
FFMPEG_FORWARD(AVFORMAT, int, avio_closep, (AVIOContext** s), (s), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(AVFORMAT, void, avio_context_free, (AVIOContext** s), (s), void())
FFMPEG_FORWARD(AVFORMAT, int, avio_open, (AVIOContext** s, const char* url, int flags), (s, url, flags),
               FFMPEG_NOT_THERE)

// libswscale
FFMPEG_FORWARD(SWSCALE, void, sws_freeContext, (struct SwsContext* swsContext), (swsContext), void())
FFMPEG_FORWARD(SWSCALE, struct SwsContext*, sws_getCachedContext,
               (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                const double* param),
               (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)
FFMPEG_FORWARD(SWSCALE, struct SwsContext*, sws_getContext,
               (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat,
                int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
               (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)
FFMPEG_FORWARD(SWSCALE, int, sws_scale,
               (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                int srcSliceH, uint8_t* const dst[], const int dstStride[]),
               (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), FFMPEG_NOT_THERE)

// libswresample
FFMPEG_FORWARD(SWRESAMPLE, int, swr_alloc_set_opts2,
               (struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                int in_sample_rate, int log_offset, void* log_ctx),
               (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
                log_offset, log_ctx),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(SWRESAMPLE, int, swr_convert,
               (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
               (s, out, out_count, in, in_count), FFMPEG_NOT_THERE)
FFMPEG_FORWARD(SWRESAMPLE, void, swr_free, (struct SwrContext** s), (s), void())
FFMPEG_FORWARD(SWRESAMPLE, int, swr_get_out_samples, (struct SwrContext* s, int in_samples), (s, in_samples),
               FFMPEG_NOT_THERE)
FFMPEG_FORWARD(SWRESAMPLE, int, swr_init, (struct SwrContext* s), (s), FFMPEG_NOT_THERE)

}  // extern "C"
