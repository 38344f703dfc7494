// A video player: decodes a clip into a texture, frame by frame, as game time passes.
//
// The runner (or a component) calls update() once a frame with the frame's time; the player
// shows each frame whose time has come, in order, firing frameReady with its index. At the
// end of the clip loopPointReached fires, and a looping player starts over. A file that
// cannot be read, or a stream that breaks, fires errorReceived with the decoder's reason
// and stops the player; nothing throws. With a target texture set, each frame is drawn into
// it, scaled to its size, instead of into a texture of the clip's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/event.h"
#include "platform/ui/texture2d.h"

namespace platform {

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;

  // Opens the clip; false (after errorReceived) when it cannot be decoded.
  virtual bool open(const std::string& path) = 0;
  // The path last opened ("" before the first open).
  virtual std::string url() const = 0;
  virtual void play() = 0;
  // Back to the start, not playing.
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
  bool isLooping = false;

  // Seconds since the clip's start.
  virtual double time() const = 0;
  // The clip's length in seconds and frames per second (0 when unknown).
  virtual double length() const = 0;
  virtual double frameRate() const = 0;
  // Frames shown since play() (counting every loop).
  virtual std::int64_t framesShown() const = 0;

  virtual void update(double deltaSeconds) = 0;
  // The texture frames are shown in (RGBA, rows from the bottom up): the target texture when
  // set, else the player's own, null before the first frame.
  virtual std::shared_ptr<Texture2D> texture() const = 0;
  std::shared_ptr<Texture2D> targetTexture;

  Event<std::int64_t> frameReady;
  Event<> loopPointReached;
  Event<std::string> errorReceived;
};

// Makes the platform's video players (platform::videoPlayers(), optional).
class VideoPlayerFactory {
 public:
  virtual ~VideoPlayerFactory() = default;
  virtual std::unique_ptr<VideoPlayer> create() = 0;
};

}  // namespace platform
