// A headless engine on a manual clock with one UI canvas, for the drawing tests.
#pragma once

#include <memory>
#include <string>

#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace render_test {

class Stage {
 public:
  explicit Stage(int width = 1334, int height = 750) : engine(std::make_unique<platform::ManualClock>(1.0 / 30)) {
    engine.setScreenSize(width, height);
  }

  // A root screen-space canvas scaled to a 1334 x 750 design, matching the height.
  platform::GameObject* canvas(const std::string& name,
                               platform::RenderMode mode = platform::RenderMode::ScreenSpaceOverlay,
                               int sortingOrder = 0) {
    platform::GameObject* o = engine.scene().createObject(name);
    auto* c = o->addComponent<platform::Canvas>();
    c->renderMode = mode;
    c->sortingOrder = sortingOrder;
    auto* s = o->addComponent<platform::CanvasScaler>();
    s->uiScaleMode = platform::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1334, 750};
    s->matchWidthOrHeight = 1;
    return o;
  }

  platform::Image* image(platform::GameObject* parent, const std::string& name, platform::Color color,
                         platform::Vector2 size = {100, 100}, platform::Vector2 at = {}) {
    platform::GameObject* o = engine.scene().createObject(name, parent);
    auto* img = o->addComponent<platform::Image>();
    img->setColor(color);
    o->rectTransform()->setSizeDelta(size);
    o->rectTransform()->setAnchoredPosition(at);
    return img;
  }

  platform::Text* text(platform::GameObject* parent, const std::string& name, const std::string& value,
                       platform::Vector2 size = {400, 60}, platform::Vector2 at = {}) {
    platform::GameObject* o = engine.scene().createObject(name, parent);
    auto* t = o->addComponent<platform::Text>();
    t->setText(value);
    o->rectTransform()->setSizeDelta(size);
    o->rectTransform()->setAnchoredPosition(at);
    return t;
  }

  platform::DrawList draw() { return platform::buildDrawList(engine.scene()); }

  platform::Engine engine;
};

// The first command drawn for `source`, or null when it drew nothing.
inline const platform::DrawCommand* commandFrom(const platform::DrawList& list, const platform::GameObject* source) {
  for (const auto& c : list.commands)
    if (c.source == source) return &c;
  return nullptr;
}
// The answer points into the list, so the list must outlive it.
const platform::DrawCommand* commandFrom(platform::DrawList&&, const platform::GameObject*) = delete;

}  // namespace render_test
