// The desktop video player: FFmpeg's libavformat and libavcodec decode, libswscale turns
// frames into RGBA for the texture. Main thread only. Making one silences FFmpeg's own log
// lines (process-wide): the player reports through errorReceived instead.
#pragma once

#include <memory>

#include "platform/video.h"

namespace platform {

class FfmpegVideoPlayer : public VideoPlayer {
 public:
  FfmpegVideoPlayer();
  ~FfmpegVideoPlayer() override;

  bool open(const std::string& path) override;
  std::string url() const override;
  void play() override;
  void stop() override;
  bool isPlaying() const override;
  double time() const override;
  double length() const override;
  double frameRate() const override;
  std::int64_t framesShown() const override;
  void update(double deltaSeconds) override;
  std::shared_ptr<Texture2D> texture() const override;

 private:
  struct Decoder;
  std::unique_ptr<Decoder> d_;
};

class FfmpegVideoPlayerFactory : public VideoPlayerFactory {
 public:
  std::unique_ptr<VideoPlayer> create() override { return std::make_unique<FfmpegVideoPlayer>(); }
};

}  // namespace platform
