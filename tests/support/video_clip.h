// Short video clips made at test time with FFmpeg's encoder (link libavformat, libavcodec
// and libavutil).
#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <string>

namespace testing_support {

// `frames` grey frames of 64 x 48 at `fps`, frame i at brightness 10 * i, MPEG-4 in Matroska.
inline void writeClip(const std::string& path, int frames, int fps) {
  // ASSERT_ macros return from the function they stand in, so this one must return void, and the
  // caller runs on after a failure.
  AVFormatContext* out = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()), 0);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  ASSERT_NE(codec, nullptr);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = 64;
  enc->height = 48;
  enc->time_base = {1, fps};
  enc->framerate = {fps, 1};
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->gop_size = 5;
  // Matroska keeps the codec's headers in the file header; the flag must be set before
  // avcodec_open2.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
  AVStream* st = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(st->codecpar, enc);
  // Only a request: avformat_write_header may replace it, so drain rescales. With Matroska's
  // milliseconds, frame 3 at 4 fps goes from 3 to 750.
  st->time_base = enc->time_base;
  st->avg_frame_rate = {fps, 1};
  ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(out, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  frame->format = enc->pix_fmt;
  frame->width = enc->width;
  frame->height = enc->height;
  av_frame_get_buffer(frame, 0);
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    // Ends when the encoder wants more input or is fully flushed.
    while (avcodec_receive_packet(enc, pkt) == 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(out, pkt);
    }
  };
  for (int i = 0; i < frames; ++i) {
    // The encoder may still refer to the last buffer; this gives a private copy if so.
    av_frame_make_writable(frame);
    // Rows are linesize apart, which can exceed the width. The level fits a byte up to i = 23
    // (246).
    for (int y = 0; y < enc->height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 16 + 10 * i, enc->width);
    // 128 is neutral chroma; both planes are 32 x 24.
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < enc->height / 2; ++y)
        std::memset(frame->data[p] + y * frame->linesize[p], 128, enc->width / 2);
    frame->pts = i;
    avcodec_send_frame(enc, frame);
    drain();
  }
  // A null frame flushes the encoder; its held packets must be written before the trailer.
  avcodec_send_frame(enc, nullptr);
  drain();
  av_write_trailer(out);
  avio_closep(&out->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(out);
}

}  // namespace testing_support
