#include "widgets/av_play_on_ui.h"

#include "boot/util_log.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/ui/sprite.h"

namespace Shell {

std::shared_ptr<platform::Component> AVPlayOnUI::clone() const {
  // The copy makes its own texture and player at its start.
  auto copy = std::make_shared<AVPlayOnUI>();
  copy->UI = UI;
  copy->url = url;
  copy->isLooping = isLooping;
  copy->setEnabled(enabled());
  return copy;
}

void AVPlayOnUI::start() {
  UI = UIMode::RawImage;
  movie = std::make_shared<platform::RenderTexture>(kMovieSize, kMovieSize, kMovieDepth);
  image.reset(gameObject()->getComponent<platform::Image>());
  rawImage.reset(gameObject()->getComponent<platform::RawImage>());
  platform::VideoPlayerFactory* players = platform::videoPlayers();
  if (!players) {
    Util::LogError("AVPlayOnUI " + gameObject()->name() + ": this platform plays no video");
    return;
  }
  player = players->create();
  player->isLooping = isLooping;
  // The player may outlive this component in a script's hands: report only while it lives.
  std::weak_ptr<platform::Component> self = weak();
  const std::string name = gameObject()->name();
  player->errorReceived.addListener([self, name](const std::string& reason) {
    if (!self.expired()) Util::LogError("AVPlayOnUI " + name + ": " + reason);
  });
  if (!url.empty() && player->open(url)) player->play();
}

void AVPlayOnUI::update() {
  if (!player) return;
  player->targetTexture = UI == UIMode::Image ? movie : nullptr;
  player->update(gameObject()->scene().engine().time().deltaTime);
  if (UI == UIMode::RawImage) {
    if (platform::RawImage* raw = rawImage.get()) raw->texture = player->texture();
  } else if (UI == UIMode::Image) {
    showOnImage();
  }
}

void AVPlayOnUI::showOnImage() {
  platform::Image* target = image.get();
  // A copy only when the player drew a new frame: the picture is the same otherwise.
  if (!target || !movie || movie->version() == copiedVersion_) return;
  copiedVersion_ = movie->version();
  const int w = movie->width(), h = movie->height();
  auto frame = std::make_shared<platform::Texture2D>(w, h);
  frame->setPixels(w, h, movie->pixels());
  target->setSprite(platform::Sprite::create(frame, platform::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)},
                                             {0.5f, 0.5f}));
}

}  // namespace Shell
