// UIHelper and the Util scene helpers: short, safe calls for building screens.
//
// Rectangle operations do nothing on an object without a layout rectangle; look-ups of a
// component do nothing when it is missing. Layer arguments are names or numbers. Main
// thread only.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/math_types.h"

namespace platform {
class GameObject;
class Component;
class Slider;
class Text;
}  // namespace platform

namespace Shell {

namespace Util {

using Layer = std::variant<int, std::string>;

// The descendant at a '/'-separated relative path, or null.
platform::GameObject* Child(platform::GameObject* go, const std::string& subnode);
// The same search from the object's parent; null without a parent.
platform::GameObject* Peer(platform::GameObject* go, const std::string& subnode);
// An empty child on go's layer at local position 0.
platform::GameObject* AddEmply(platform::GameObject* go);
// Moves the object to the last sibling place when it has a parent.
void SetLayerToTop(platform::GameObject* go);
// The layer on the object and all its descendants, depth first. An unknown layer name
// throws std::invalid_argument naming it.
void SetChildLayer(platform::GameObject* go, const Layer& layer);
// Gives the object its own canvas (added when missing) sorting over its parent's at depth.
void SetUIDepth(platform::GameObject* go, int depth);
void DisposeGameObject(platform::GameObject* go);
// Destroys every direct child whose name differs from exceptName, last first.
void ClearChild(platform::GameObject* go, const std::string& exceptName);
// For every text at or under obj, inactive ones too: clears it, then gives it the current
// language's font of style "Bold" (when its font's name has "Bold") or "Regular".
void RefreshTextFont(platform::GameObject* obj);
// Makes count copies of template under parent (when given) on the named layer (the copy
// only), at scale 1.
std::vector<platform::GameObject*> Instantiate(platform::GameObject* templ, const Layer& layer, int count,
                                               platform::GameObject* parent);
// A component by name from the fixed table ("Image", "LuaBehaviour", "DragBehaviour",
// "EventTriggerBehaviour", ...); an unknown name throws std::invalid_argument. Names of
// the table whose component is not built yet (the custom widgets) throw too, naming it.
platform::Component* AddComponent(platform::GameObject* go, const std::string& typeName);

}  // namespace Util

class UIHelper {
 public:
  static void FindAndSetGridLayoutGroupPadding(platform::GameObject* gridLayoutObj, int left, int right, int top,
                                               int bottom);
  static void FindAndSetGridLayoutGroupCell(platform::GameObject* gridLayoutObj, platform::Vector2 size);
  // Rebuild now, then the height (width) becomes the group's preferred one (+ offset).
  static void SetGridLayoutGroupAutoHeight(platform::GameObject* layoutObj);
  static void SetGridLayoutGroupAutoWidth(platform::GameObject* layoutObj, float offset = 0);
  static void SetVerticalLayoutGroupAutoHeight(platform::GameObject* layoutObj, float offset = 0);
  static void SetHorizontalLayoutGroupAutoWidth(platform::GameObject* layoutObj, float offset = 0);
  static void RebuildRecttransformImmediate(platform::GameObject* transform);
  static void RebuildRecttransform(platform::GameObject* transform);
  static void SetSliderValue(platform::Slider* slider, float curValue, float minValue, float maxValue);
  static void FindAndSetSliderValue(platform::GameObject* sliderObj, float curValue, float minValue, float maxValue);
  static float GetSliderCurValue(platform::Slider* slider);
  static float GetSliderMinValue(platform::Slider* slider);
  static float GetSliderMaxValue(platform::Slider* slider);
  static void FindAndSetDropdownData(platform::GameObject* dropdownObj, const std::string& serverList);
  static void ResetObjectZero(platform::GameObject* go);
  static void SetObjLocalScale(platform::GameObject* go, float x, float y, float z);
  static void SetObjAnchoredPosition3D(platform::GameObject* go, float x, float y, float z);
  static void SetObjAnchoredRotation3D(platform::GameObject* go, float x, float y, float z);
  static void SetObjAnchoredPositionX(platform::GameObject* go, float value);
  static void SetObjAnchoredPositionY(platform::GameObject* go, float value);
  static void SetObjAnchoredPositionZ(platform::GameObject* go, float value);
  static void SetAnchorCovered(platform::GameObject* rt);
  static void SetAnchorPoint(platform::GameObject* rt, platform::Vector2 point);
  static void SetPivot(platform::GameObject* rt, platform::Vector2 point);
  static void HideChild(platform::GameObject* tr);
  static void ShowChild(platform::GameObject* tr);
  static void SetObjLastSibling(platform::GameObject* obj);
};

}  // namespace Shell
