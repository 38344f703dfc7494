/*
 * Holds small node behaviours for images, buttons, text effects, sorting and rotation, and
 * registers them with their property readers. Most find their partner component on the same node
 * when they wake, start or are enabled, and keep a handle or set it up once. ElasticButton and
 * Rotate also work each frame: they hold their value in a member and write it to the transform.
 * The readers only store fields, which the behaviours use later.
 */
#include "widgets/ui_widgets.h"

#include <string>

#include "boot/util_log.h"
#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/polygon_collider2d.h"
#include "platform/ui/text_effects.h"
#include "widgets/mask_image.h"

namespace Shell {

using platform::Vector2;

// ---- CustomImage ----

void CustomImage::awake() {
  if (!img) img.reset(gameObject()->getComponent<platform::Image>());
  // The dictionary is filled only here, so later edits to stateList have no effect on show(). If a
  // state name occurs twice, the later sprite wins.
  for (const ImageState& s : stateList) spriteDict[s.state] = s.sprite;
  show();
}

void CustomImage::setState(const std::string& name) {
  m_state = name;
  show();
}

void CustomImage::show() {
  auto it = spriteDict.find(m_state);
  // An unknown state keeps the picture shown before, although setState has already stored the
  // name.
  if (it == spriteDict.end()) return;
  if (platform::Image* image = img.get()) image->setSprite(it->second);
}

void CustomImage::onEnable() {
  if (platform::Image* image = img.get()) image->setEnabled(true);
}

void CustomImage::onDisable() {
  if (platform::Image* image = img.get()) image->setEnabled(false);
}

// ---- CustomButtonArea ----

void CustomButtonArea::awake() { mCollider.reset(gameObject()->getComponent<platform::PolygonCollider2D>()); }

bool CustomButtonArea::isRaycastLocationValid(Vector2, Vector2 localPoint) const {
  const platform::PolygonCollider2D* collider = mCollider.get();
  // Without a collider no point is inside, so the area takes no input at all. Each test also
  // writes a log line.
  const bool inside = collider && collider->overlapLocalPoint(localPoint);
  Util::Log(gameObject()->name() + std::string(116, '.') + (inside ? "True" : "False"));
  return inside;
}

bool CustomButtonArea::ContainsPoint(const std::vector<Vector2>& polyPoints, Vector2 p) const {
  // Counts the edges crossed by a ray from p towards larger x; an odd number means inside. For the
  // square (0,0), (4,0), (4,4), (0,4) and p = (2,1), only the edge at x = 4 lies to the right, so
  // the result flips once to true. An empty list stays false.
  bool inside = false;
  const std::size_t n = polyPoints.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The remainder joins the last point to the first, so the polygon needs no repeated closing
    // point.
    const Vector2 a = polyPoints[i], b = polyPoints[(i + 1) % n];
    // A horizontal edge spans no height, so it never counts.
    const bool spans = (p.y >= a.y && p.y < b.y) || (p.y >= b.y && p.y < a.y);
    // The span test comes first and rules out a.y == b.y, which keeps the division from having a
    // zero divisor. Its half-open range lets a ray that passes through a shared corner count one
    // of two edges continuing upwards, not both.
    if (spans && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
  }
  Util::Log(gameObject()->name() + std::string(70, '.') + (inside ? "True" : "False"));
  return inside;
}

// ---- ElasticButton ----

void ElasticButton::onEnable() {
  // Clears a press left over from before the node was disabled, so it comes back at its resting
  // scale.
  clickPower = 0;
  speed = 0;
  scaleNum = NormalScale;
  applyScale();
  button.reset(gameObject()->getComponent<platform::Button>());
}

void ElasticButton::OnPointerDown() {
  // A button that would not take the press does not give way either.
  if (platform::Button* b = button.get(); b && !b->acceptsClicks()) return;
  // Negative, so the button shrinks. Zero is the mark for "released" that update tests.
  clickPower = -PowerMax;
}

void ElasticButton::OnPointerUp() { clickPower = 0; }
void ElasticButton::OnPointerExit() { clickPower = 0; }

void ElasticButton::update() {
  if (clickPower == 0) {
    // Released: straight back to the resting scale.
    scaleNum = NormalScale;
  } else {
    // Pressed: towards the press power, at most 10 a frame.
    const float diff = clickPower - scaleNum;
    // With PowerMax 25 and a resting scale of 0, the values run -10, -20, -25: the last step is
    // shorter and lands exactly on the target. The limit is per frame, not per second.
    scaleNum = diff > 10 ? scaleNum + 10 : diff < -10 ? scaleNum - 10 : clickPower;
  }
  applyScale();
}

void ElasticButton::applyScale() {
  platform::Transform& t = gameObject()->transform();
  const platform::Vector3 s = t.localScale();
  // The number is a percentage added to 1, so -20 gives 0.8. Any other x or y scale on the node is
  // overwritten at each update; z is kept.
  t.setLocalScale({scaleNum * 0.01f + 1, scaleNum * 0.01f + 1, s.z});
}

// ---- Gradient ----

void Gradient::modifyMesh(platform::UIMesh& mesh) const {
  mVertexList = mesh.vertices;
  // Six vertices make one quad: 0, 1 and 5 take the top colour, 2, 3 and 4 the bottom one. The
  // bound skips an incomplete group at the end: of 14 vertices, the last two keep their colour.
  // The former colour is replaced, alpha included.
  for (std::size_t i = 0; i + 5 < mVertexList.size(); i += 6) {
    for (std::size_t k : {0u, 1u, 5u}) mVertexList[i + k].color = topColor;
    for (std::size_t k : {2u, 3u, 4u}) mVertexList[i + k].color = bottomColor;
  }
  mesh.clear();
  mesh.vertices = mVertexList;
}

// ---- TextShadow, TextOutLine ----

namespace {
template <class Effect>
void presetEffect(platform::GameObject& object, Vector2 distance) {
  // An outline is a shadow too, so look for the exact kind.
  Effect* effect = nullptr;
  // A node that has only an Outline still gets a Shadow of its own, because the outline fails the
  // exact type test. With several exact matches the last one is used.
  for (auto* e : object.getComponents<Effect>())
    if (typeid(*e) == typeid(Effect)) effect = e;
  if (!effect) effect = object.addComponent<Effect>();
  effect->effectDistance = distance;
  // The effect is set up but left off, even if it was already on the node and enabled.
  effect->setEnabled(false);
}
}  // namespace

void TextShadow::start() { presetEffect<platform::Shadow>(*gameObject(), {2, -2}); }
void TextOutLine::start() { presetEffect<platform::Outline>(*gameObject(), {2, 2}); }

// ---- UIDepth ----

void UIDepth::start() {
  // Without isUI the node is left untouched. The order is applied once, so a change to the field
  // after the start does not reach the canvas.
  if (!isUI) return;
  platform::Canvas* canvas = gameObject()->getComponent<platform::Canvas>();
  if (!canvas) canvas = gameObject()->addComponent<platform::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
}

// ---- Rotate ----

void Rotate::start() { angle = gameObject()->transform().localEulerAngles(); }

void Rotate::update() {
  // Scaled by frame time, this is 100 degrees a second, or a full turn in 3.6 s. The sum is kept
  // in the member, not read back from the transform, so a rotation set elsewhere after the start
  // is overwritten.
  angle.y += 100.0f * static_cast<float>(gameObject()->scene().engine().time().deltaTime);
  gameObject()->transform().setLocalEulerAngles(angle);
}

// ---- registration ----

void RegisterWidgetComponents(platform::ComponentFactory& factory) {
  using platform::ComponentProps;
  // Shared by the types that are images themselves. The readers below capture it by value, so they
  // do not depend on this local once the function has returned.
  auto image = [](platform::Image& i, const ComponentProps& p) {
    i.setColor(p.getColor("color", i.color()));
    i.setRaycastTarget(p.getBool("raycastTarget", i.raycastTarget()));
  };
  factory.add<MaskImage>("MaskImage", [](MaskImage& m, const ComponentProps& p) {
    m.offsetX = p.getFloat("offsetX", m.offsetX);
    m.offsetY = p.getFloat("offsetY", m.offsetY);
    m.color = p.getColor("color", m.color);
    m.raycastTarget = p.getBool("raycastTarget", m.raycastTarget);
  });
  factory.add<CustomImage>(
      "CustomImage", [](CustomImage& c, const ComponentProps& p) { c.m_state = p.getString("state", c.m_state); });
  factory.add<CustomButtonArea>("CustomButtonArea",
                                [image](CustomButtonArea& c, const ComponentProps& p) { image(c, p); });
  factory.add<ElasticButton>("ElasticButton", [](ElasticButton& e, const ComponentProps& p) {
    e.PowerMax = p.getFloat("PowerMax", e.PowerMax);
    e.NormalScale = p.getFloat("NormalScale", e.NormalScale);
  });
  factory.add<Gradient>("Gradient", [](Gradient& g, const ComponentProps& p) {
    g.topColor = p.getColor("topColor", g.topColor);
    g.bottomColor = p.getColor("bottomColor", g.bottomColor);
  });
  // No reader for these two: their distances are fixed in start().
  factory.add<TextShadow>("TextShadow");
  factory.add<TextOutLine>("TextOutLine");
  factory.add<UIDepth>("UIDepth", [](UIDepth& d, const ComponentProps& p) {
    d.order = p.getInt("order", d.order);
    d.isUI = p.getBool("isUI", d.isUI);
  });
  factory.add<Rotate>("Rotate");
  factory.add<ImageMouseDisable>("ImageMouseDisable",
                                 [image](ImageMouseDisable& i, const ComponentProps& p) { image(i, p); });
  factory.add<UVImage>("UVImage", [image](UVImage& i, const ComponentProps& p) { image(i, p); });
}

}  // namespace Shell
