/*
 * Draws a test picture into a BGRA buffer and encodes a series of them, with an optional sine
 * tone, into an AVI file through libavformat and libavcodec. Clip_Write checks the description,
 * then opens the muxer and the video encoder, and an audio encoder when audioRate > 0. It writes
 * the header, then encodes the two streams in time order, drawing each picture with
 * ClipPicture_Draw and converting it with swscale. Writer owns every library object and frees it
 * on any return, so each failure simply returns Fail with a reason.
 */
#include "platform/dshow/clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Seven-segment digits: bits a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle).
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Clips the rectangle to the picture, so shapes partly outside draw only their visible part and
// empty ones draw nothing; stride doubles as the width, so rows must be exactly width pixels long.
void Fill(uint32_t* out, int stride, int height, int x0, int y0, int x1, int y1, uint32_t c) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > stride) x1 = stride;
  if (y1 > height) y1 = height;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out[(size_t)y * stride + x] = c;
}

// Segment thickness is a fifth of the digit width, at least 1 (dw 20 gives 4); the middle bar is
// centred on mid; digit must be 0 to 9 because it indexes kSegments.
void Digit(uint32_t* out, int w, int h, int x, int y, int dw, int dh, int digit, uint32_t c) {
  int t = dw / 5 > 0 ? dw / 5 : 1;
  uint8_t s = kSegments[digit];
  int mid = y + dh / 2;
  if (s & 0x01) Fill(out, w, h, x, y, x + dw, y + t, c);
  if (s & 0x02) Fill(out, w, h, x + dw - t, y, x + dw, mid, c);
  if (s & 0x04) Fill(out, w, h, x + dw - t, mid, x + dw, y + dh, c);
  if (s & 0x08) Fill(out, w, h, x, y + dh - t, x + dw, y + dh, c);
  if (s & 0x10) Fill(out, w, h, x, mid, x + t, y + dh, c);
  if (s & 0x20) Fill(out, w, h, x, y, x + t, mid, c);
  if (s & 0x40) Fill(out, w, h, x, mid - t / 2, x + dw, mid - t / 2 + t, c);
}

// Owns the encoders, frames, converter and muxer of one Clip_Write call; the destructor frees
// whatever was made, and closes the file only when it was opened.
struct Writer {
  AVFormatContext* oc = nullptr;
  AVCodecContext* vctx = nullptr;
  AVCodecContext* actx = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  AVFrame* vframe = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  std::string* error = nullptr;

  ~Writer() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&vframe);
    av_frame_free(&aframe);
    avcodec_free_context(&vctx);
    avcodec_free_context(&actx);
    if (oc) {
      if (oc->pb) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }
  // Returns false so that callers can write return wr.Fail(...).
  bool Fail(const std::string& why) {
    if (error) *error = why;
    return false;
  }
  // Sends a frame (null: flush) and writes every packet that comes out.
  bool Encode(AVCodecContext* ctx, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(ctx, frame) < 0) return Fail("encoding failed");
    for (;;) {
      int r = avcodec_receive_packet(ctx, pkt);
      // EAGAIN means the encoder wants more input; EOF follows a flush.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail("encoding failed");
      // Packets carry codec time-base stamps, and the muxer's stream time base may differ once the
      // header is written.
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(oc, pkt) < 0) return Fail("writing failed");
    }
  }
};

}  // namespace

void ClipPicture_Draw(const CLIP_DESC& desc, int frame, uint32_t* out) {
  const int w = desc.width, h = desc.height;
  Fill(out, w, h, 0, 0, w, h, desc.background);
  for (int i = 0; i < 8; ++i) {
    // Cell i shows bit 7 - i: frame 5 (00000101) lights cells 5 and 7.
    uint32_t c = (frame >> (7 - i)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    // The edges i * w / 8 tile the whole width with no gaps despite integer division.
    Fill(out, w, h, i * w / 8, 0, (i + 1) * w / 8, h / 8, c);
  }
  int corner = h / 6;
  Fill(out, w, h, 0, h - corner, corner, h, 0xFFFF0000u);
  Fill(out, w, h, w - corner, h - corner, w, h, 0xFF00FF00u);
  char text[16];
  // Negative frames are drawn as 0; n is the digit count.
  int n = snprintf(text, sizeof text, "%d", frame < 0 ? 0 : frame);
  // For 160 x 120: dh 40, dw 20, gap 6; frame 12 gives total 46, so the digits start at x 57, y
  // 40.
  int dh = h / 3, dw = dh / 2, gap = dw / 3 > 0 ? dw / 3 : 1;
  int total = n * dw + (n - 1) * gap;
  int x = (w - total) / 2, y = (h - dh) / 2;
  for (int i = 0; i < n; ++i) Digit(out, w, h, x + i * (dw + gap), y, dw, dh, text[i] - '0', 0xFFFFFFFFu);
}

bool Clip_Write(const char* path, const CLIP_DESC& desc, std::string* error) {
  Writer wr;
  wr.error = error;
  // 4:2:0 chroma halves both sides, so width and height must be even.
  if (!path || desc.width < 16 || desc.height < 16 || (desc.width & 1) || (desc.height & 1) || desc.fps <= 0 ||
      desc.frames <= 0)
    return wr.Fail("bad clip size");
  if (avformat_alloc_output_context2(&wr.oc, nullptr, "avi", path) < 0 || !wr.oc) return wr.Fail("no AVI muxer");
  wr.pkt = av_packet_alloc();

  const AVCodec* vc = avcodec_find_encoder_by_name(desc.videoCodec);
  if (!vc) return wr.Fail(std::string("no video encoder ") + desc.videoCodec);
  wr.vst = avformat_new_stream(wr.oc, nullptr);
  wr.vctx = avcodec_alloc_context3(vc);
  wr.vctx->width = desc.width;
  wr.vctx->height = desc.height;
  wr.vctx->time_base = AVRational{1, desc.fps};
  wr.vctx->framerate = AVRational{desc.fps, 1};
  wr.vctx->gop_size = desc.fps;
  // MJPEG gets the full-range format; an encoder that does not list the choice gets its first
  // listed format, and swscale converts to whichever is kept.
  wr.vctx->pix_fmt = vc->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  if (vc->pix_fmts) {
    bool found = false;
    for (const AVPixelFormat* f = vc->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) found = found || *f == wr.vctx->pix_fmt;
    if (!found) wr.vctx->pix_fmt = vc->pix_fmts[0];
  }
  // A fixed, fine quantiser: the counter strip and the digits stay sharp.
  wr.vctx->flags |= AV_CODEC_FLAG_QSCALE;
  // Quantiser 2, expressed in lambda units.
  wr.vctx->global_quality = FF_QP2LAMBDA * 2;
  if (wr.oc->oformat->flags & AVFMT_GLOBALHEADER) wr.vctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(wr.vctx, vc, nullptr) < 0) return wr.Fail("video encoder does not open");
  avcodec_parameters_from_context(wr.vst->codecpar, wr.vctx);
  wr.vst->time_base = wr.vctx->time_base;

  if (desc.audioRate > 0) {
    const AVCodec* ac = avcodec_find_encoder_by_name(desc.audioCodec);
    if (!ac) return wr.Fail(std::string("no audio encoder ") + desc.audioCodec);
    wr.ast = avformat_new_stream(wr.oc, nullptr);
    wr.actx = avcodec_alloc_context3(ac);
    wr.actx->sample_rate = desc.audioRate;
    av_channel_layout_default(&wr.actx->ch_layout, desc.audioChannels);
    wr.actx->sample_fmt = AV_SAMPLE_FMT_S16;
    // The format is the encoder's first listed one, else S16; after opening only S16 or S16P is
    // accepted, because the fill loop writes int16_t.
    if (ac->sample_fmts) wr.actx->sample_fmt = ac->sample_fmts[0];
    wr.actx->time_base = AVRational{1, desc.audioRate};
    // 64 kbit/s per channel, used by compressed encoders.
    wr.actx->bit_rate = 64000 * desc.audioChannels;
    if (wr.oc->oformat->flags & AVFMT_GLOBALHEADER) wr.actx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(wr.actx, ac, nullptr) < 0) return wr.Fail("audio encoder does not open");
    if (wr.actx->sample_fmt != AV_SAMPLE_FMT_S16 && wr.actx->sample_fmt != AV_SAMPLE_FMT_S16P)
      return wr.Fail("audio encoder needs 16-bit samples");
    avcodec_parameters_from_context(wr.ast->codecpar, wr.actx);
    wr.ast->time_base = wr.actx->time_base;
  }

  if (avio_open(&wr.oc->pb, path, AVIO_FLAG_WRITE) < 0) return wr.Fail("cannot write the file");
  if (avformat_write_header(wr.oc, nullptr) < 0) return wr.Fail("cannot write the header");

  wr.vframe = av_frame_alloc();
  wr.vframe->format = wr.vctx->pix_fmt;
  wr.vframe->width = desc.width;
  wr.vframe->height = desc.height;
  if (av_frame_get_buffer(wr.vframe, 0) < 0) return wr.Fail("out of memory");
  wr.sws = sws_getContext(desc.width, desc.height, AV_PIX_FMT_BGRA, desc.width, desc.height, wr.vctx->pix_fmt,
                          SWS_POINT, nullptr, nullptr, nullptr);
  if (!wr.sws) return wr.Fail("no picture converter");
  std::vector<uint32_t> picture((size_t)desc.width * desc.height);

  // Default clip: 20 * 44100 / 10 = 88200 samples.
  const int64_t totalSamples = wr.actx ? (int64_t)desc.frames * desc.audioRate / desc.fps : 0;
  // A frame_size of 0 means any size is taken (PCM); chunks of 1024 are used then.
  const int samplesPerFrame = wr.actx ? (wr.actx->frame_size > 0 ? wr.actx->frame_size : 1024) : 0;
  if (wr.actx) {
    wr.aframe = av_frame_alloc();
    wr.aframe->format = wr.actx->sample_fmt;
    av_channel_layout_copy(&wr.aframe->ch_layout, &wr.actx->ch_layout);
    wr.aframe->sample_rate = desc.audioRate;
    wr.aframe->nb_samples = samplesPerFrame;
    if (av_frame_get_buffer(wr.aframe, 0) < 0) return wr.Fail("out of memory");
  }

  int videoDone = 0;
  int64_t audioDone = 0;
  const double kTwoPi = 6.283185307179586;
  // With 10 fps and 1024-sample chunks: video 0, then audio until 5120 samples (0.116 s) pass 0.1
  // s, then video 1.
  while (videoDone < desc.frames || audioDone < totalSamples) {
    // The stream that is behind in time goes next, so that the file is interleaved.
    bool video = videoDone < desc.frames &&
                 (audioDone >= totalSamples || (double)videoDone / desc.fps <= (double)audioDone / desc.audioRate);
    if (video) {
      ClipPicture_Draw(desc, videoDone, picture.data());
      // The encoder may still hold a reference to the last frame's buffers.
      if (av_frame_make_writable(wr.vframe) < 0) return wr.Fail("out of memory");
      const uint8_t* src[1] = {(const uint8_t*)picture.data()};
      int srcStride[1] = {desc.width * 4};
      sws_scale(wr.sws, src, srcStride, 0, desc.height, wr.vframe->data, wr.vframe->linesize);
      // The time base is 1/fps, so pts counts frames.
      wr.vframe->pts = videoDone++;
      if (!wr.Encode(wr.vctx, wr.vst, wr.vframe)) return false;
    } else {
      int n = (int)std::min<int64_t>(samplesPerFrame, totalSamples - audioDone);
      // A short last chunk is padded to a whole frame for fixed-size encoders; samples past
      // totalSamples are written as 0.
      if (n < samplesPerFrame && wr.actx->frame_size > 0 &&
          !(wr.actx->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        n = samplesPerFrame;  // a fixed-size encoder gets a whole last frame (the rest silent)
      if (av_frame_make_writable(wr.aframe) < 0) return wr.Fail("out of memory");
      wr.aframe->nb_samples = n;
      const int channels = desc.audioChannels;
      const bool planar = wr.actx->sample_fmt == AV_SAMPLE_FMT_S16P;
      for (int i = 0; i < n; ++i) {
        int64_t k = audioDone + i;
        // Phase comes from the absolute sample index, so the tone stays continuous across chunks
        // and starts at 0.
        double v = k < totalSamples ? desc.toneAmplitude * std::sin(kTwoPi * desc.toneHz * (double)k / desc.audioRate) : 0.0;
        // Amplitude 0.5 gives peaks of 16384.
        auto s = (int16_t)std::lround(v * 32767.0);
        for (int c = 0; c < channels; ++c) {
          // Planar formats keep one plane per channel; interleaved ones put channel c at i *
          // channels + c.
          if (planar) {
            ((int16_t*)wr.aframe->data[c])[i] = s;
          } else {
            ((int16_t*)wr.aframe->data[0])[i * channels + c] = s;
          }
        }
      }
      // The audio time base is 1/rate, so pts counts samples.
      wr.aframe->pts = audioDone;
      audioDone += n;
      if (!wr.Encode(wr.actx, wr.ast, wr.aframe)) return false;
    }
  }
  // A null frame flushes the packets the encoders still hold; both flushes must come before the
  // trailer.
  if (!wr.Encode(wr.vctx, wr.vst, nullptr)) return false;
  if (wr.actx && !wr.Encode(wr.actx, wr.ast, nullptr)) return false;
  if (av_write_trailer(wr.oc) < 0) return wr.Fail("cannot finish the file");
  return true;
}
