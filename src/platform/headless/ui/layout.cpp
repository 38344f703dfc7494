/*
 * Sizes and places the children of layout groups in two passes over a tree. fit() works from the
 * leaves up and resizes objects that have a size fitter; arrange() then works from the top down,
 * so a group's size is settled before it places its children, and theirs before they place their
 * own. Enabling a group or fitter only marks its object, and rebuildMarked() later runs both
 * passes for the marked objects of a scene.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/headless/ui/ui_registration.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/handle.h"

namespace platform {

namespace {

// Alignment as fractions: x from the left, y from the top.
Vector2 alignment(TextAnchor a) {
  // Relies on the enum running row by row, three to a row: value 5 gives x = 2 / 2 = 1 and y = 1 /
  // 2 = 0.5, the right edge at middle height.
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) / 2, static_cast<float>(i / 3) / 2};
}

template <class T>
T* enabledOn(const GameObject& go) {
  // The first enabled component wins; a disabled one counts as absent.
  for (T* c : go.getComponents<T>())
    if (c->enabled()) return c;
  return nullptr;
}

// The children a group lays out, in sibling order.
std::vector<GameObject*> laidOut(const GameObject& go) {
  std::vector<GameObject*> out;
  const std::size_t n = go.childCount();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    GameObject* c = go.child(i);
    // A skipped child takes no room at all, not even a gap of spacing.
    if (!c->activeSelf() || !c->rectTransform()) continue;
    if (const LayoutElement* e = enabledOn<LayoutElement>(*c); e && e->ignoreLayout) continue;
    out.push_back(c);
  }
  return out;
}

Vector2 rectSize(const GameObject& go) { return go.rectTransform() ? go.rectTransform()->rect().size() : Vector2{}; }

// Puts a child's rectangle at (x, y) from the parent's upper left with the given size.
void place(GameObject& child, float x, float y, Vector2 size) {
  RectTransform* rt = child.rectTransform();
  // With both anchors on one point the size delta is the full size, whatever the parent's size.
  rt->setAnchorMin({0, 1});
  rt->setAnchorMax({0, 1});
  rt->setSizeDelta(size);
  const Vector2 pivot = rt->pivot();
  // The anchored position locates the pivot, and y grows upward, hence the minus. A child of 100
  // by 40 at (10, 20) with a centred pivot gets (10 + 50, -(20 + 20)) = (60, -40).
  rt->setAnchoredPosition({x + size.x * pivot.x, -(y + size.y * (1 - pivot.y))});
}

void markDirty(GameObject& go);

}  // namespace

// ---- LayoutGroup ----

void LayoutGroup::attached() { gameObject()->addRectTransform(); }
// Only marks the object; the layout itself waits for rebuildMarked().
void LayoutGroup::onEnable() { markDirty(*gameObject()); }

// Adds the children up along the axis and takes the largest across it. Horizontally, widths 50 and
// 70 with spacing 10 and padding 5 on both sides give 50 + 70 + 10 + 10 = 140.
Vector2 HorizontalOrVerticalLayoutGroup::preferredSize() const {
  const auto children = laidOut(*gameObject());
  const int main = vertical_ ? 1 : 0;
  float along = 0, across = 0;
  for (GameObject* c : children) {
    const Vector2 pref = layout::preferredSize(*c);
    const Vector2 own = rectSize(*c);
    // On an axis the group does not control, the child keeps its present size, so that is what
    // counts.
    const float w = childControlWidth ? pref.x : own.x;
    const float h = childControlHeight ? pref.y : own.y;
    const float a = main ? h : w, b = main ? w : h;
    along += a;
    across = std::max(across, b);
  }
  // There is one gap fewer than children. The test matters because size() is unsigned, and 0 - 1
  // would wrap to a huge number.
  if (!children.empty()) along += spacing * static_cast<float>(children.size() - 1);
  const float padW = static_cast<float>(padding.left + padding.right);
  const float padH = static_cast<float>(padding.top + padding.bottom);
  return vertical_ ? Vector2{padW + across, padH + along} : Vector2{padW + along, padH + across};
}

// Works in two rounds: sizes first, because the spare room depends on their total, then positions.
// It measures children as preferredSize() does, so a group fitted to its preferred size has no
// spare room left.
void HorizontalOrVerticalLayoutGroup::setLayout() {
  const RectTransform* own = gameObject()->rectTransform();
  if (!own) return;
  const Vector2 size = own->rect().size();
  const float innerW = size.x - static_cast<float>(padding.left + padding.right);
  const float innerH = size.y - static_cast<float>(padding.top + padding.bottom);
  const Vector2 align = alignment(childAlignment);
  const auto children = laidOut(*gameObject());
  std::vector<Vector2> sizes;
  float total = 0;
  for (GameObject* c : children) {
    const Vector2 pref = layout::preferredSize(*c);
    const Vector2 cur = rectSize(*c);
    Vector2 s{childControlWidth ? pref.x : cur.x, childControlHeight ? pref.y : cur.y};
    // Across the axis a controlled child may stretch to the inner size.
    if (vertical_ && childControlWidth && childForceExpandWidth) s.x = innerW;
    if (!vertical_ && childControlHeight && childForceExpandHeight) s.y = innerH;
    sizes.push_back(s);
    total += vertical_ ? s.y : s.x;
  }
  if (!children.empty()) total += spacing * static_cast<float>(children.size() - 1);
  const float innerMain = vertical_ ? innerH : innerW;
  // Along the axis: spare room goes to controlled children that expand, or to alignment.
  const bool expand =
      vertical_ ? (childControlHeight && childForceExpandHeight) : (childControlWidth && childForceExpandWidth);
  float offset = 0;
  // Children that need more than the inner size are not shrunk; they start at the padding and run
  // over the far edge.
  if (total < innerMain && !children.empty()) {
    const float spare = innerMain - total;
    if (expand) {
      // With 300 inside, a total of 240 and three children, each one grows by 20.
      for (Vector2& s : sizes) (vertical_ ? s.y : s.x) += spare / static_cast<float>(sizes.size());
    } else {
      // The same spare 60 shifts a centred row by 30.
      offset = spare * (vertical_ ? align.y : align.x);
    }
  }
  float cursor = static_cast<float>(vertical_ ? padding.top : padding.left) + offset;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Vector2 s = sizes[i];
    if (vertical_) {
      // Across the axis each child is aligned by itself. One wider than the inner width makes the
      // difference negative, so a centred child sticks out equally on both sides.
      place(*children[i], static_cast<float>(padding.left) + (innerW - s.x) * align.x, cursor, s);
      cursor += s.y + spacing;
    } else {
      place(*children[i], cursor, static_cast<float>(padding.top) + (innerH - s.y) * align.y, s);
      cursor += s.x + spacing;
    }
  }
}

// ---- GridLayoutGroup ----

int GridLayoutGroup::columns() const {
  const int n = static_cast<int>(laidOut(*gameObject()).size());
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return std::max(1, constraintCount);
    case Constraint::FixedRowCount: {
      const int rows = std::max(1, constraintCount);
      // Rounds up so that the rows suffice: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
      return std::max(1, (n + rows - 1) / rows);
    }
    case Constraint::Flexible:
      break;
  }
  const float width = rectSize(*gameObject()).x - static_cast<float>(padding.left + padding.right);
  const float step = cellSize.x + spacing.x;
  // Such a step cannot be divided by, so all children go in one row.
  if (step <= 0) return std::max(1, n);
  // One spacing is added because n cells have n - 1 gaps: a width of 320 with cells of 100 and
  // spacing 10 gives 330 / 110 = 3. The small term keeps rounding from losing a column that fits
  // exactly.
  return std::max(1, static_cast<int>(std::floor((width + spacing.x + 0.001f) / step)));
}

Vector2 GridLayoutGroup::preferredSize() const {
  const int n = static_cast<int>(laidOut(*gameObject()).size());
  int prefColumns = columns();
  // A flexible grid asks for the width of a roughly square block: 10 children give 4 columns.
  if (constraint == Constraint::Flexible)
    prefColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
  // The height uses the columns that the present width allows, so for a flexible grid it depends
  // on the current rectangle and not on the width asked for above.
  const int cols = columns();
  const int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  // Three cells of 100 with a gap of 10 span 320; no cells span 0, not minus one gap.
  const auto span = [](int count, float cell, float gap) {
    return count <= 0 ? 0.0f : static_cast<float>(count) * cell + static_cast<float>(count - 1) * gap;
  };
  return {static_cast<float>(padding.left + padding.right) + span(prefColumns, cellSize.x, spacing.x),
          static_cast<float>(padding.top + padding.bottom) + span(rows, cellSize.y, spacing.y)};
}

void GridLayoutGroup::setLayout() {
  const auto children = laidOut(*gameObject());
  if (children.empty()) return;
  const int cols = columns();
  // Fewer children than columns are aligned by the cells they fill: 2 children in 5 columns count
  // as 2 wide.
  const int used = std::min(cols, static_cast<int>(children.size()));
  const int rows = (static_cast<int>(children.size()) + cols - 1) / cols;
  const Vector2 size = rectSize(*gameObject());
  const float innerW = size.x - static_cast<float>(padding.left + padding.right);
  const float innerH = size.y - static_cast<float>(padding.top + padding.bottom);
  const float gridW = static_cast<float>(used) * cellSize.x + static_cast<float>(used - 1) * spacing.x;
  const float gridH = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
  const Vector2 align = alignment(childAlignment);
  // A grid larger than the inner width starts at the padding instead of being shifted out to the
  // left.
  const float x0 = static_cast<float>(padding.left) + std::max(0.0f, innerW - gridW) * align.x;
  const float y0 = static_cast<float>(padding.top) + std::max(0.0f, innerH - gridH) * align.y;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Cells fill row by row: with 3 columns, child 5 lands in column 2 of row 1.
    const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
    place(*children[i], x0 + static_cast<float>(col) * (cellSize.x + spacing.x),
          y0 + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize);
  }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::attached() { gameObject()->addRectTransform(); }
void ContentSizeFitter::onEnable() { markDirty(*gameObject()); }

// ---- rebuilds ----

namespace layout {

// Starts from the current rectangle, lets an enabled group replace it, and then lets a layout
// element override each axis on its own. A negative value in the element means not set. Groups ask
// this of their children in turn, so nested groups are measured recursively.
Vector2 preferredSize(const GameObject& object) {
  Vector2 size = rectSize(object);
  if (const LayoutGroup* g = enabledOn<LayoutGroup>(object)) size = g->preferredSize();
  if (const LayoutElement* e = enabledOn<LayoutElement>(object)) {
    if (e->preferredWidth >= 0) size.x = e->preferredWidth;
    if (e->preferredHeight >= 0) size.y = e->preferredHeight;
  }
  return size;
}

namespace {

void fit(GameObject& go) {
  const std::size_t n = go.childCount();
  // Children come first, because a group's preferred size may read their rectangles, which their
  // own fitters change here.
  for (std::size_t i = 0; i < n; ++i)
    if (go.child(i)->activeSelf()) fit(*go.child(i));
  const ContentSizeFitter* f = enabledOn<ContentSizeFitter>(go);
  RectTransform* rt = go.rectTransform();
  if (!f || !rt) return;
  const Vector2 pref = preferredSize(go);
  const LayoutElement* e = enabledOn<LayoutElement>(go);
  const Vector2 current = rt->rect().size();
  Vector2 delta = rt->sizeDelta();
  auto target = [&](ContentSizeFitter::FitMode mode, float preferred, float minimum) {
    // MinSize falls back to the preferred size when no minimum is set; a missing element is passed
    // as -1.
    return mode == ContentSizeFitter::FitMode::MinSize && minimum >= 0 ? minimum : preferred;
  };
  // The size delta is corrected by the difference instead of being overwritten, since stretched
  // anchors add a share of their own. With a current width of 300, 340 wanted and a delta of -20,
  // the new delta is 20.
  if (f->horizontalFit != ContentSizeFitter::FitMode::Unconstrained)
    delta.x += target(f->horizontalFit, pref.x, e ? e->minWidth : -1) - current.x;
  if (f->verticalFit != ContentSizeFitter::FitMode::Unconstrained)
    delta.y += target(f->verticalFit, pref.y, e ? e->minHeight : -1) - current.y;
  rt->setSizeDelta(delta);
}

void arrange(GameObject& go) {
  // The group goes first: placing the children gives them the sizes from which their own groups
  // lay out.
  if (LayoutGroup* g = enabledOn<LayoutGroup>(go)) g->setLayout();
  const std::size_t n = go.childCount();
  for (std::size_t i = 0; i < n; ++i)
    if (go.child(i)->activeSelf()) arrange(*go.child(i));
}

// Marked layouts per scene (the engine runs one scene per thread).
std::map<const Scene*, std::vector<Handle<GameObject>>>& marks() {
  thread_local std::map<const Scene*, std::vector<Handle<GameObject>>> m;
  return m;
}

}  // namespace

void rebuild(GameObject& object) {
  fit(object);
  arrange(object);
}

void markForRebuild(GameObject& object) { marks()[&object.scene()].emplace_back(&object); }

void rebuildMarked(Scene& scene) {
  auto it = marks().find(&scene);
  if (it == marks().end()) return;
  // The list is taken out before the rebuilds, so a mark made during one goes into a new list for
  // the next call and does not disturb the loops below.
  auto pending = std::move(it->second);
  marks().erase(it);
  // The topmost marked object of a tree covers the ones under it.
  for (const auto& h : pending) {
    GameObject* go = h.get();
    // Marks of objects that are gone or inactive are dropped, not kept for later.
    if (!go || !go->activeInHierarchy()) continue;
    bool covered = false;
    // If a panel and a list inside it are both marked, only the panel is rebuilt, and its passes
    // go down to the list.
    for (const auto& other : pending)
      if (GameObject* o = other.get(); o && o != go && go->isChildOf(*o)) covered = true;
    if (!covered) rebuild(*go);
  }
}

}  // namespace layout

namespace {
void markDirty(GameObject& go) { layout::markForRebuild(go); }
}  // namespace

namespace ui_registration {
void layout(ComponentFactory& factory) {
  auto group = [](LayoutGroup& g, const ComponentProps& p) {
    g.padding.left = p.getInt("paddingLeft", g.padding.left);
    g.padding.right = p.getInt("paddingRight", g.padding.right);
    g.padding.top = p.getInt("paddingTop", g.padding.top);
    g.padding.bottom = p.getInt("paddingBottom", g.padding.bottom);
    g.childAlignment =
        static_cast<TextAnchor>(p.getEnum("childAlignment", textAnchorNames(), static_cast<int>(g.childAlignment)));
  };
  // The shared part is captured by value, so the lambda stays usable after this function returns.
  auto hv = [group](HorizontalOrVerticalLayoutGroup& g, const ComponentProps& p) {
    group(g, p);
    g.spacing = p.getFloat("spacing", g.spacing);
    g.childControlWidth = p.getBool("childControlWidth", g.childControlWidth);
    g.childControlHeight = p.getBool("childControlHeight", g.childControlHeight);
    g.childForceExpandWidth = p.getBool("childForceExpandWidth", g.childForceExpandWidth);
    g.childForceExpandHeight = p.getBool("childForceExpandHeight", g.childForceExpandHeight);
  };
  factory.add<HorizontalLayoutGroup>("HorizontalLayoutGroup", hv);
  factory.add<VerticalLayoutGroup>("VerticalLayoutGroup", hv);
  factory.add<GridLayoutGroup>("GridLayoutGroup", [group](GridLayoutGroup& g, const ComponentProps& p) {
    group(g, p);
    g.cellSize = p.getVector2("cellSize", g.cellSize);
    g.spacing = p.getVector2("spacing", g.spacing);
    g.constraint = static_cast<GridLayoutGroup::Constraint>(
        p.getEnum("constraint", {"Flexible", "FixedColumnCount", "FixedRowCount"}, static_cast<int>(g.constraint)));
    g.constraintCount = p.getInt("constraintCount", g.constraintCount);
  });
  factory.add<LayoutElement>("LayoutElement", [](LayoutElement& e, const ComponentProps& p) {
    e.ignoreLayout = p.getBool("ignoreLayout", e.ignoreLayout);
    e.minWidth = p.getFloat("minWidth", e.minWidth);
    e.minHeight = p.getFloat("minHeight", e.minHeight);
    e.preferredWidth = p.getFloat("preferredWidth", e.preferredWidth);
    e.preferredHeight = p.getFloat("preferredHeight", e.preferredHeight);
  });
  factory.add<ContentSizeFitter>("ContentSizeFitter", [](ContentSizeFitter& f, const ComponentProps& p) {
    const std::vector<std::string> modes = {"Unconstrained", "MinSize", "PreferredSize"};
    f.horizontalFit =
        static_cast<ContentSizeFitter::FitMode>(p.getEnum("horizontalFit", modes, static_cast<int>(f.horizontalFit)));
    f.verticalFit =
        static_cast<ContentSizeFitter::FitMode>(p.getEnum("verticalFit", modes, static_cast<int>(f.verticalFit)));
  });
}
}  // namespace ui_registration

}  // namespace platform
