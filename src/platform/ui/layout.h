// Layout groups, layout elements and content size fitters, and the rebuild that applies
// them.
//
// A layout group places its active children (those without LayoutElement::ignoreLayout)
// inside its rectangle minus its padding: a vertical group top to bottom, a horizontal one
// left to right, with spacing between them, aligned by childAlignment; a grid in cells of
// cellSize, row by row from the upper left. Children are anchored at the upper left
// (anchors (0, 1)) and keep their pivots. With childControlWidth/Height a group sets its
// children's sizes to their preferred sizes (stretched to the group's inner size across its
// axis when childForceExpand is set); otherwise children keep their sizes.
//
// Preferred sizes: a LayoutElement's preferred width/height when set (>= 0); otherwise a
// child's own layout group's preferred size; otherwise its rectangle's size (headless has
// no text metrics or sprite sizes to prefer). A content size fitter with PreferredSize sets
// its object's size to its preferred size along that axis (MinSize uses the element's
// minimum, else the preferred size).
//
// Rebuilds: layout::rebuild(object) applies every fitter and group at and under the object
// at once (fitters first, from the leaves up, then the groups from the top down). The
// engine's frame runs a rebuild of the layouts marked dirty after the late updates: a
// group or fitter marks itself when enabled, and layout::markForRebuild marks one (the
// engine's LayoutRebuilder.MarkLayoutForRebuild). Main thread only.
#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math_types.h"
#include "platform/ui/text.h"

namespace platform {

class GameObject;
class Scene;

struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;
  std::shared_ptr<Component> clone() const override { return std::make_shared<LayoutElement>(*this); }
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Padding plus what the children need.
  virtual Vector2 preferredSize() const = 0;
  // Places (and with control, sizes) the children in the object's rectangle.
  virtual void setLayout() = 0;

 protected:
  void attached() override;
  void onEnable() override;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  Vector2 preferredSize() const override;
  void setLayout() override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
  std::shared_ptr<Component> clone() const override { return std::make_shared<HorizontalLayoutGroup>(*this); }
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
  std::shared_ptr<Component> clone() const override { return std::make_shared<VerticalLayoutGroup>(*this); }
};

class GridLayoutGroup final : public LayoutGroup {
 public:
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  // Columns for the current width (Flexible), the count, or what the rows leave.
  int columns() const;
  Vector2 preferredSize() const override;
  void setLayout() override;
  std::shared_ptr<Component> clone() const override { return std::make_shared<GridLayoutGroup>(*this); }
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  std::shared_ptr<Component> clone() const override { return std::make_shared<ContentSizeFitter>(*this); }

 protected:
  void attached() override;
  void onEnable() override;
};

namespace layout {
// The preferred size of an object as its parent's layout group sees it.
Vector2 preferredSize(const GameObject& object);
// Applies the fitters and groups at and under the object now.
void rebuild(GameObject& object);
// Marks the object's layout for the rebuild at the end of this frame's late updates.
void markForRebuild(GameObject& object);
// Runs the marked rebuilds (the engine's frame calls this).
void rebuildMarked(Scene& scene);
}  // namespace layout

}  // namespace platform
