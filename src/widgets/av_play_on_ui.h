// AVPlayOnUI: a video surface on a UI node. At start it makes a 512 x 512 render texture and
// a video player of the platform and switches to RawImage mode, where each frame the
// player's current texture is shown on the node's raw image. In Image mode the player draws
// into the render texture instead, and each new frame is copied into a texture of its own,
// shown on the node's image as a sprite pivoted at its centre. The player's errors go to the
// error log. Without a video service on the platform the component logs that and shows
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/handle.h"
#include "platform/ui/image.h"
#include "platform/ui/texture2d.h"
#include "platform/video.h"

namespace Shell {

class AVPlayOnUI : public platform::Component {
 public:
  enum class UIMode { None = 0, Image = 1, RawImage = 2 };
  static constexpr int kMovieSize = 512;
  static constexpr int kMovieDepth = 24;

  UIMode UI = UIMode::None;
  std::shared_ptr<platform::RenderTexture> movie;
  std::shared_ptr<platform::VideoPlayer> player;
  platform::Handle<platform::Image> image;
  platform::Handle<platform::RawImage> rawImage;

  // A clip opened and played once the player exists (the engine's play-on-awake); scene
  // descriptions set it.
  std::string url;
  bool isLooping = false;

  std::shared_ptr<platform::Component> clone() const override;

 protected:
  void start() override;
  void update() override;

 private:
  void showOnImage();
  std::uint64_t copiedVersion_ = 0;
};

}  // namespace Shell
