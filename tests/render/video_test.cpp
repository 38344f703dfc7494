// The video player on a clip made here with FFmpeg's encoder: its frames in its duration on
// game time, looping, and errors for files that are not video.
#include "support/temp_folder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/desktop/ffmpeg_video_player.h"

namespace {

struct VideoFolder : testing_support::TempFolder {
  VideoFolder() : testing_support::TempFolder("video-test") {}
};

// `frames` grey frames of 64 x 48 at `fps`, frame i at brightness 10 * i, MPEG-4 in Matroska.
void writeClip(const std::string& path, int frames, int fps) {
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
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
  AVStream* st = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(st->codecpar, enc);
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
    while (avcodec_receive_packet(enc, pkt) == 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(out, pkt);
    }
  };
  for (int i = 0; i < frames; ++i) {
    av_frame_make_writable(frame);
    for (int y = 0; y < enc->height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 16 + 10 * i, enc->width);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < enc->height / 2; ++y)
        std::memset(frame->data[p] + y * frame->linesize[p], 128, enc->width / 2);
    frame->pts = i;
    avcodec_send_frame(enc, frame);
    drain();
  }
  avcodec_send_frame(enc, nullptr);
  drain();
  av_write_trailer(out);
  avio_closep(&out->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(out);
}

// Game time in steps of 1/30 s, as the engine's frames would give it.
void run(platform::VideoPlayer& player, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 30); ++i) player.update(1.0 / 30);
}

TEST(FfmpegVideoPlayer, PlaysEveryFrameOfAClipInItsDurationAndEndsOnce) {
  VideoFolder folder;
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 20, 10);
  platform::FfmpegVideoPlayer player;
  int ended = 0;
  std::string error;
  player.loopPointReached.addListener([&] { ++ended; });
  player.errorReceived.addListener([&](std::string e) { error = e; });
  ASSERT_TRUE(player.open(clip)) << error;
  EXPECT_NEAR(player.frameRate(), 10, 0.01);
  player.play();
  run(player, 1.0);
  // About half way: frames 0..9 are due by 1 s (frame 10 is at exactly 1 s).
  EXPECT_GE(player.framesShown(), 10);
  EXPECT_LE(player.framesShown(), 11);
  run(player, 1.5);
  EXPECT_EQ(player.framesShown(), 20);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(error, "");
  // The last frame is in the texture: video level 16 + 190, which is 221 of 255 in RGB.
  auto tex = player.texture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->height(), 48);
  EXPECT_NEAR(tex->pixels()[(24 * 64 + 32) * 4], 221, 8);
}

TEST(FfmpegVideoPlayer, ALoopingClipStartsOverAndStopRewinds) {
  VideoFolder folder;
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 10, 10);
  platform::FfmpegVideoPlayer player;
  int ended = 0;
  player.loopPointReached.addListener([&] { ++ended; });
  ASSERT_TRUE(player.open(clip));
  player.isLooping = true;
  player.play();
  run(player, 2.5);
  EXPECT_GE(ended, 2);
  EXPECT_GE(player.framesShown(), 20);
  EXPECT_TRUE(player.isPlaying());
  player.stop();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.time(), 0);
}

TEST(FfmpegVideoPlayer, FilesThatAreNotVideoGiveTheDecodersErrorNotACrash) {
  VideoFolder folder;
  const std::string junk = folder.path() + "/junk.mp4";
  std::ofstream(junk) << std::string(5000, 'x');
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 20, 10);
  // A clip cut off half way plays what it has, then ends or reports the break.
  std::string bytes;
  {
    std::ifstream in(clip, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string cut = folder.path() + "/cut.mkv";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  for (const std::string& path : {junk, folder.path() + "/missing.mkv"}) {
    platform::FfmpegVideoPlayer player;
    std::string error;
    player.errorReceived.addListener([&](std::string e) { error = e; });
    EXPECT_FALSE(player.open(path));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    player.play();
    run(player, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.texture(), nullptr);
  }
  platform::FfmpegVideoPlayer player;
  ASSERT_TRUE(player.open(cut));
  player.play();
  run(player, 3);
  EXPECT_GT(player.framesShown(), 0);
  EXPECT_LT(player.framesShown(), 20);
  EXPECT_FALSE(player.isPlaying());
}

}  // namespace
