/*
 * Offers small operations on game objects and their UI components: finding and copying objects,
 * layers, fonts, layout sizes, sliders, dropdowns and rect placement. The functions keep no
 * changing state of their own and act directly on the object passed in. A null object gives a
 * quiet no-op or an empty result, while an unknown layer or component name raises
 * std::invalid_argument. The auto-size methods share one path, in which autoSize rebuilds the
 * layout, reads the group's preferred size and hands it to setSize.
 */
#include "scripting/ui_helper.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "boot/app_const.h"
#include "platform/canvas.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "scripting/lua_behaviour.h"
#include "scripting/pointer_behaviours.h"

namespace Shell {

using platform::GameObject;

namespace Util {

namespace {

// A number is passed on unchecked; a name is resolved through the platform, where a negative
// result means that no such layer exists.
int layerNumber(const Layer& layer) {
  if (const int* n = std::get_if<int>(&layer)) return *n;
  const std::string& name = std::get<std::string>(layer);
  const int n = platform::layerFromName(name);
  if (n < 0) throw std::invalid_argument("Util: no layer named '" + name + "'");
  return n;
}

void setLayerDeep(GameObject& go, int layer) {
  go.setLayer(layer);
  for (GameObject* child : go.children()) setLayerDeep(*child, layer);
}

// std::to_string writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5", and 100
// loses its zeros and then its point. The search for a point protects text without one from being
// trimmed.
std::string shortestNumber(float v) {
  std::string s = std::to_string(v);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.0000001 prints as "-0.000000" and is trimmed to "-0", which would
  // look odd in a label.
  return s == "-0" ? "0" : s;
}

}  // namespace

GameObject* Child(GameObject* go, const std::string& subnode) { return go ? go->findChild(subnode) : nullptr; }

// The search starts from the parent, so a root object has no peers and gives null.
GameObject* Peer(GameObject* go, const std::string& subnode) {
  return go && go->parent() ? go->parent()->findChild(subnode) : nullptr;
}

// The child takes its parent's layer and sits at the parent's origin. A null parent gives null,
// not a new root object.
GameObject* AddEmply(GameObject* go) {
  if (!go) return nullptr;
  GameObject* child = go->scene().createObject("GameObject", go);
  child->setLayer(go->layer());
  child->transform().setLocalPosition({0, 0, 0});
  return child;
}

// Changes the order among siblings, not the layer number. An object without a parent is left
// alone.
void SetLayerToTop(GameObject* go) {
  if (go && go->parent()) go->setAsLastSibling();
}

// The layer is resolved after the null check, so a wrong name raises an error only when there is
// an object to change.
void SetChildLayer(GameObject* go, const Layer& layer) {
  if (go) setLayerDeep(*go, layerNumber(layer));
}

// Reuses the object's canvas if it has one, so repeated calls change the order without adding
// further canvases.
void SetUIDepth(GameObject* go, int depth) {
  if (!go) return;
  auto* canvas = go->getComponent<platform::Canvas>();
  if (!canvas) canvas = go->addComponent<platform::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = depth;
}

void DisposeGameObject(GameObject* go) {
  if (go && !go->destroyed()) go->scene().destroy(go);
}

void ClearChild(GameObject* go, const std::string& exceptName) {
  if (!go) return;
  // Works on a copy of the list, since destroying a child may change the original, and goes from
  // last to first. Every child with the excepted name stays: of A, B, A with "A" excepted, B alone
  // is destroyed.
  const auto children = go->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->name() != exceptName) go->scene().destroy(*it);
}

// Empties the texts as well as changing their fonts, so callers must fill them in again
// afterwards. When the current language has no font set, the texts are still emptied but keep
// their fonts.
void RefreshTextFont(GameObject* obj) {
  if (!obj) return;
  const auto set = LuaBehaviour::fonts.find(AppConst::lang);
  for (platform::Text* text : obj->getComponentsInChildren<platform::Text>(true)) {
    if (!text->text().empty()) text->setText("");
    if (set == LuaBehaviour::fonts.end()) continue;
    // The style is taken from the present font's name: one containing "Bold" gets the set's "Bold"
    // font, any other gets "Regular". If the set lacks that style, the font stays.
    const char* style = text->font().find("Bold") != std::string::npos ? "Bold" : "Regular";
    if (auto font = set->second.find(style); font != set->second.end()) text->setFont(font->second);
  }
}

std::vector<GameObject*> Instantiate(GameObject* templ, const Layer& layer, int count, GameObject* parent) {
  std::vector<GameObject*> out;
  if (!templ) return out;
  // Resolved before the loop, so an unknown layer name raises an error before any copy exists,
  // even for a count of 0. A zero or negative count gives an empty list.
  const int n = layerNumber(layer);
  for (int i = 0; i < count; ++i) {
    GameObject* copy = templ->scene().instantiate(*templ, parent);
    // The layer is set on the copy itself, with no walk down its children as in SetChildLayer. The
    // scale is reset to one whatever the template had.
    copy->setLayer(n);
    copy->transform().setLocalScale(platform::Vector3::one());
    out.push_back(copy);
  }
  return out;
}

// The name must match a key exactly, including case. A null object returns null before the name is
// looked at, so a wrong name goes unreported in that case.
platform::Component* AddComponent(GameObject* go, const std::string& typeName) {
  static const std::map<std::string, std::function<platform::Component*(GameObject&)>> table = {
      {"Image", [](GameObject& g) -> platform::Component* { return g.addComponent<platform::Image>(); }},
      {"LuaBehaviour", [](GameObject& g) -> platform::Component* { return g.addComponent<LuaBehaviour>(); }},
      {"DragBehaviour", [](GameObject& g) -> platform::Component* { return g.addComponent<DragBehaviour>(); }},
      {"EventTriggerBehaviour",
       [](GameObject& g) -> platform::Component* { return g.addComponent<EventTriggerBehaviour>(); }},
  };
  // The custom widgets of the table come with their own issue.
  static const char* const notBuilt[] = {"TextOutLine", "CustomImage", "CanvasGroupEffect"};
  if (!go) return nullptr;
  if (auto it = table.find(typeName); it != table.end()) return it->second(*go);
  for (const char* name : notBuilt)
    if (typeName == name)
      throw std::invalid_argument("Util.AddComponent: the component '" + typeName + "' is not available yet");
  throw std::invalid_argument("Util.AddComponent: no component named '" + typeName + "'");
}

}  // namespace Util

// ---- UIHelper ----

namespace {
// Gives null both for a missing object and for one without a rect, so callers need a single test.
platform::RectTransform* rectPtrOf(GameObject* go) { return go ? go->rectTransform() : nullptr; }
}  // namespace

namespace {
// Keeps the anchors: the size delta changes by what the size must change.
void setSize(platform::RectTransform& rt, int axis, float size) {
  // For a stretched rect 100 wide with a delta of -20, a size of 130 adds 30 and gives a delta of
  // 10. Writing 130 straight into the delta would make it 250 wide.
  platform::Vector2 delta = rt.sizeDelta();
  const platform::Vector2 current = rt.rect().size();
  if (axis == 0)
    delta.x += size - current.x;
  else
    delta.y += size - current.y;
  rt.setSizeDelta(delta);
}

// Axis 0 is the width and 1 the height. The offset is added to the preferred size: 240 with an
// offset of 10 sets 250.
template <class Group>
void autoSize(GameObject* go, int axis, float offset) {
  Group* group = go ? go->getComponent<Group>() : nullptr;
  platform::RectTransform* rt = rectPtrOf(go);
  if (!group || !rt) return;
  // Must precede the reading of preferredSize, so that the size reflects the present children.
  platform::layout::rebuild(*go);
  const platform::Vector2 pref = group->preferredSize();
  setSize(*rt, axis, (axis == 0 ? pref.x : pref.y) + offset);
}
}  // namespace

void UIHelper::FindAndSetGridLayoutGroupPadding(GameObject* go, int left, int right, int top, int bottom) {
  if (auto* grid = go ? go->getComponent<platform::GridLayoutGroup>() : nullptr)
    grid->padding = {left, right, top, bottom};
}

void UIHelper::FindAndSetGridLayoutGroupCell(GameObject* go, platform::Vector2 size) {
  if (auto* grid = go ? go->getComponent<platform::GridLayoutGroup>() : nullptr) grid->cellSize = size;
}

void UIHelper::SetGridLayoutGroupAutoHeight(GameObject* go) { autoSize<platform::GridLayoutGroup>(go, 1, 0); }
void UIHelper::SetGridLayoutGroupAutoWidth(GameObject* go, float offset) {
  autoSize<platform::GridLayoutGroup>(go, 0, offset);
}
void UIHelper::SetVerticalLayoutGroupAutoHeight(GameObject* go, float offset) {
  autoSize<platform::VerticalLayoutGroup>(go, 1, offset);
}
void UIHelper::SetHorizontalLayoutGroupAutoWidth(GameObject* go, float offset) {
  autoSize<platform::HorizontalLayoutGroup>(go, 0, offset);
}
// Rebuilds during the call, so the new sizes can be read right after it; RebuildRecttransform just
// marks the object for a later rebuild.
void UIHelper::RebuildRecttransformImmediate(GameObject* go) {
  if (rectPtrOf(go)) platform::layout::rebuild(*go);
}
void UIHelper::RebuildRecttransform(GameObject* go) {
  if (rectPtrOf(go)) platform::layout::markForRebuild(*go);
}

void UIHelper::SetSliderValue(platform::Slider* slider, float curValue, float minValue, float maxValue) {
  if (!slider) return;
  // In this order: the value is clamped to the old range first.
  slider->setValue(curValue);
  slider->setMinValue(minValue);
  slider->setMaxValue(maxValue);
}

// The label, if there is one, counts from the minimum: a value of 30 in the range 10 to 110 shows
// "20 / 100". It is built from the arguments, not read back from the slider.
void UIHelper::FindAndSetSliderValue(GameObject* sliderObj, float curValue, float minValue, float maxValue) {
  if (!sliderObj) return;
  SetSliderValue(sliderObj->getComponent<platform::Slider>(), curValue, minValue, maxValue);
  if (GameObject* label = sliderObj->findChild("SliderValue")) {
    if (auto* text = label->getComponent<platform::Text>())
      text->setText(Util::shortestNumber(curValue - minValue) + " / " + Util::shortestNumber(maxValue - minValue));
  }
}

// Without a slider the three getters return 0, which callers can't tell from a real 0.
float UIHelper::GetSliderCurValue(platform::Slider* slider) { return slider ? slider->value() : 0; }
float UIHelper::GetSliderMinValue(platform::Slider* slider) { return slider ? slider->minValue() : 0; }
float UIHelper::GetSliderMaxValue(platform::Slider* slider) { return slider ? slider->maxValue() : 0; }

void UIHelper::FindAndSetDropdownData(GameObject* dropdownObj, const std::string& serverList) {
  auto* dropdown = dropdownObj ? dropdownObj->getComponent<platform::Dropdown>() : nullptr;
  if (!dropdown) return;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty list gives one empty option.
  // So parts has at least one element, which parts.front() below relies on.
  while (true) {
    const auto bar = serverList.find('|', start);
    parts.push_back(serverList.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  dropdown->clearOptions();
  dropdown->addOptions(parts);
  // Selects the first option without raising the change event, so value handlers don't run while
  // the list is filled. The caption is then written by hand.
  dropdown->setValueWithoutNotify(0);
  if (platform::Text* caption = dropdown->captionText()) caption->setText(parts.front());
}

// Scale and rotation are reset on any object, but the position only where there is a rect; a plain
// transform keeps its place.
void UIHelper::ResetObjectZero(GameObject* go) {
  if (!go) return;
  go->transform().setLocalScale(platform::Vector3::one());
  go->transform().setLocalEulerAngles({0, 0, 0});
  if (auto* rt = rectPtrOf(go)) rt->setAnchoredPosition3D({0, 0, 0});
}

void UIHelper::SetObjLocalScale(GameObject* go, float x, float y, float z) {
  if (go) go->transform().setLocalScale({x, y, z});
}

void UIHelper::SetObjAnchoredPosition3D(GameObject* go, float x, float y, float z) {
  if (auto* rt = rectPtrOf(go)) rt->setAnchoredPosition3D({x, y, z});
}

// Turns objects with a rect only, unlike SetObjLocalScale, which works on any object.
void UIHelper::SetObjAnchoredRotation3D(GameObject* go, float x, float y, float z) {
  if (rectPtrOf(go)) go->transform().setLocalEulerAngles({x, y, z});
}

// Reads the whole position and writes it back, so the other two coordinates are preserved.
void UIHelper::SetObjAnchoredPositionX(GameObject* go, float value) {
  if (auto* rt = rectPtrOf(go)) {
    auto p = rt->anchoredPosition3D();
    p.x = value;
    rt->setAnchoredPosition3D(p);
  }
}

void UIHelper::SetObjAnchoredPositionY(GameObject* go, float value) {
  if (auto* rt = rectPtrOf(go)) {
    auto p = rt->anchoredPosition3D();
    p.y = value;
    rt->setAnchoredPosition3D(p);
  }
}

void UIHelper::SetObjAnchoredPositionZ(GameObject* go, float value) {
  if (auto* rt = rectPtrOf(go)) {
    auto p = rt->anchoredPosition3D();
    p.z = value;
    rt->setAnchoredPosition3D(p);
  }
}

void UIHelper::SetAnchorCovered(GameObject* go) {
  if (auto* rt = rectPtrOf(go)) rt->stretchToParent();
}

// With both anchors on one point the rect no longer stretches with its parent, and its size delta
// is its size.
void UIHelper::SetAnchorPoint(GameObject* go, platform::Vector2 point) {
  if (auto* rt = rectPtrOf(go)) {
    rt->setAnchorMin(point);
    rt->setAnchorMax(point);
  }
}

void UIHelper::SetPivot(GameObject* go, platform::Vector2 point) {
  if (auto* rt = rectPtrOf(go)) rt->setPivot(point);
}

// Affects direct children only and skips those already switched off.
void UIHelper::HideChild(GameObject* tr) {
  if (!tr) return;
  for (GameObject* c : tr->children())
    if (c->activeSelf()) c->setActive(false);
}

// Not an exact undo of HideChild: children that were already hidden before that call are shown
// too.
void UIHelper::ShowChild(GameObject* tr) {
  if (!tr) return;
  for (GameObject* c : tr->children())
    if (!c->activeSelf()) c->setActive(true);
}

// Unlike Util::SetLayerToTop, this doesn't check for a parent first.
void UIHelper::SetObjLastSibling(GameObject* obj) {
  if (obj) obj->setAsLastSibling();
}

}  // namespace Shell
