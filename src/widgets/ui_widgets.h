// The custom UI components the game's screens attach to their nodes: state-switched images,
// a polygon hit area, a springy button, a gradient, text shadow and outline presets, sort
// order fixing, a spinning node and two thin image variants. MaskImage has its own header.
//
// Each is a component of the engine model; the engine calls them at creation (awake), when
// enabled, once a frame, when a graphic's mesh is built (MeshModifier) and when a hit test
// reaches them (HitTestFilter). RegisterWidgetComponents adds them to a component factory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math_types.h"
#include "platform/ui/graphic.h"
#include "platform/ui/handle.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/polygon_collider2d.h"

namespace platform {
class ComponentFactory;
}  // namespace platform

namespace Shell {

// Shows one sprite per named state on the node's image.
class CustomImage : public platform::Component {
 public:
  struct ImageState {
    std::string state;
    std::shared_ptr<platform::Sprite> sprite;
  };

  platform::Handle<platform::Image> img;
  std::vector<ImageState> stateList;
  std::map<std::string, std::shared_ptr<platform::Sprite>> spriteDict;
  std::string m_state;

  const std::string& state() const { return m_state; }
  // Stores the name; shows its sprite when the name is known (else the picture stays).
  void setState(const std::string& name);

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<CustomImage>(*this); }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void show();
};

// An image whose hit area is the polygon collider on its node.
class CustomButtonArea : public platform::Image, public platform::HitTestFilter {
 public:
  platform::Handle<platform::PolygonCollider2D> mCollider;

  bool isRaycastLocationValid(platform::Vector2 screenPoint, platform::Vector2 localPoint) const override;
  // The even-odd crossing test; logs the node's name, 70 dots and the result.
  bool ContainsPoint(const std::vector<platform::Vector2>& polyPoints, platform::Vector2 p) const;

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<CustomButtonArea>(*this); }

 protected:
  void awake() override;
};

// Shrinks while pressed and springs back when released.
class ElasticButton : public platform::Component {
 public:
  float PowerMax = 25;
  float NormalScale = 0;
  float scaleNum = 0;
  float clickPower = 0;
  float speed = 0;
  platform::Handle<platform::Button> button;

  void OnPointerDown();
  void OnPointerUp();
  void OnPointerExit();

  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<ElasticButton>(*this); }

 protected:
  void onEnable() override;
  void update() override;

 private:
  void applyScale();
};

// A two-colour vertical gradient over the node's graphic: in every quad of six stream
// vertices, 0, 1 and 5 take the top colour and 2, 3 and 4 the bottom one.
class Gradient : public platform::Component, public platform::MeshModifier {
 public:
  platform::Color topColor = platform::Color::white();
  platform::Color bottomColor = platform::Color::black();

  void modifyMesh(platform::UIMesh& mesh) const override;
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<Gradient>(*this); }

 private:
  // Reused between meshes.
  mutable std::vector<platform::UIVertex> mVertexList;
};

// At start: the node's shadow effect (added when missing) at (2, -2), switched off.
class TextShadow : public platform::Component {
 public:
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<TextShadow>(*this); }

 protected:
  void start() override;
};

// At start: the node's outline effect (added when missing) at (2, 2), switched off.
class TextOutLine : public platform::Component {
 public:
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<TextOutLine>(*this); }

 protected:
  void start() override;
};

// At start, with isUI: the node's canvas (added when missing) sorts on its own with `order`.
// Without it the node's renderers would take the order; the engine model has no renderers
// yet, so that case changes nothing.
class UIDepth : public platform::Component {
 public:
  int order = 0;
  bool isUI = true;
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<UIDepth>(*this); }

 protected:
  void start() override;
};

// Spins the node about its y axis, 100 degrees a second of game time.
class Rotate : public platform::Component {
 public:
  platform::Vector3 angle;
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<Rotate>(*this); }

 protected:
  void start() override;
  void update() override;
};

// An image that is drawn but never takes input.
class ImageMouseDisable : public platform::Image, public platform::HitTestFilter {
 public:
  bool isRaycastLocationValid(platform::Vector2, platform::Vector2) const override { return false; }
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<ImageMouseDisable>(*this); }
};

// An image with its base material unchanged: an Image under its own name.
class UVImage : public platform::Image {
 public:
  std::shared_ptr<platform::Component> clone() const override { return std::make_shared<UVImage>(*this); }
};

// Adds MaskImage and the components above, each under its class name.
void RegisterWidgetComponents(platform::ComponentFactory& factory);

}  // namespace Shell
