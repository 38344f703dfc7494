// Layout groups, elements and fitters: where children go, preferred sizes, and the rebuild
// pass of the frame.
#include <gmock/gmock.h>

#include "platform/core_test_support.h"
#include "platform/transform.h"
#include "platform/ui/layout.h"

namespace platform::testing {
namespace {

// Builds small trees of sized objects and reads their places back from the upper left, so that
// each expected rectangle can be worked out by hand from padding, sizes and spacing.
class LayoutGroupTest : public EngineTest {
 protected:
  GameObject* node(const std::string& name, GameObject* parent, Vector2 size) {
    GameObject* o = scene().createObject(name, parent);
    o->addRectTransform().setSizeDelta(size);
    return o;
  }
  // The child's rectangle relative to its parent's upper left: (left, top, width, height).
  static Rect placed(const GameObject& child) {
    // Each rectangle is relative to its own pivot and y grows upwards, so the child's top edge is
    // subtracted from the parent's. For a 100 wide child centred in a 200 wide list, 0 - 50 + 100
    // gives left 50. Scale and rotation are not counted, and the child must have a parent with a
    // layout rectangle.
    const RectTransform* rt = child.rectTransform();
    const Rect parent = child.parent()->rectTransform()->rect();
    const Vector2 pos = child.transform().localPosition().xy();
    const Rect r = rt->rect();
    return {pos.x + r.x - parent.x, (parent.y + parent.height) - (pos.y + r.y + r.height), r.width, r.height};
  }
};

TEST_F(LayoutGroupTest, AVerticalGroupStacksItsChildrenWithPaddingSpacingAndAlignment) {
  GameObject* list = node("list", nullptr, {200, 300});
  auto* group = list->addComponent<VerticalLayoutGroup>();
  group->padding = {10, 10, 5, 5};
  group->spacing = 4;
  group->childForceExpandWidth = false;
  group->childAlignment = TextAnchor::UpperCenter;
  GameObject* a = node("a", list, {100, 40});
  GameObject* b = node("b", list, {60, 20});
  node("skipped", list, {60, 20})->addComponent<LayoutElement>()->ignoreLayout = true;
  GameObject* hidden = node("hidden", list, {60, 20});
  hidden->setActive(false);
  layout::rebuild(*list);
  // Centring gives (200 - 100) / 2 = 50 for a and 70 for b, whose top is 5 + 40 + 4 = 49.
  EXPECT_EQ(placed(*a), (Rect{50, 5, 100, 40}));
  EXPECT_EQ(placed(*b), (Rect{70, 49, 60, 20}));
  // The widest child plus 20 of side padding, and 5 + 40 + 4 + 20 + 5: the ignored and the
  // inactive child add neither size nor gap.
  EXPECT_EQ(layout::preferredSize(*list), (Vector2{120, 74}));

  // Controlled children take their preferred sizes, stretched across the axis.
  group->childControlWidth = true;
  group->childControlHeight = true;
  group->childForceExpandWidth = true;
  group->childForceExpandHeight = false;
  b->addComponent<LayoutElement>()->preferredHeight = 30;
  layout::rebuild(*list);
  // The width is 200 less 20 of padding. In the next line the element's 30 replaces b's own height
  // of 20.
  EXPECT_EQ(placed(*a), (Rect{10, 5, 180, 40}));
  EXPECT_EQ(placed(*b), (Rect{10, 49, 180, 30}));
}

TEST_F(LayoutGroupTest, AGridFillsRowsFromTheUpperLeftAndAFitterSizesItsObject) {
  GameObject* grid = node("grid", nullptr, {230, 10});
  auto* g = grid->addComponent<GridLayoutGroup>();
  g->cellSize = {50, 40};
  g->spacing = {10, 5};
  g->padding = {5, 5, 5, 5};
  auto* fit = grid->addComponent<ContentSizeFitter>();
  fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<GameObject*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(node("c" + std::to_string(i), grid, {1, 1}));
  layout::rebuild(*grid);
  EXPECT_EQ(g->columns(), 3);  // (230 - 10 + 10) / 60
  // Cell 4 is in row 1, column 1: 5 + 60 across and 5 + 45 down. Its own 1 x 1 size gives way to
  // cellSize.
  EXPECT_EQ(placed(*cells[4]), (Rect{65, 50, 50, 40}));
  EXPECT_EQ(placed(*cells[6]), (Rect{5, 95, 50, 40}));
  EXPECT_FLOAT_EQ(grid->rectTransform()->rect().height, 5 + 3 * 40 + 2 * 5 + 5);

  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 2;
  layout::rebuild(*grid);
  EXPECT_EQ(placed(*cells[3]), (Rect{65, 50, 50, 40}));
  // Two columns put seven cells in four rows, so the fitter grows the object from 140 to 185.
  EXPECT_FLOAT_EQ(grid->rectTransform()->rect().height, 5 + 4 * 40 + 3 * 5 + 5);
}

TEST_F(LayoutGroupTest, AHorizontalGroupInsideAFittedListAndTheFramesRebuildPass) {
  GameObject* row = node("row", nullptr, {10, 50});
  auto* h = row->addComponent<HorizontalLayoutGroup>();
  h->spacing = 10;
  h->childForceExpandHeight = false;
  auto* fit = row->addComponent<ContentSizeFitter>();
  fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  GameObject* a = node("a", row, {30, 20});
  GameObject* b = node("b", row, {40, 20});
  engine->runFrame();  // enabling marked it: the frame rebuilt it
  EXPECT_FLOAT_EQ(row->rectTransform()->rect().width, 80);
  EXPECT_EQ(placed(*b), (Rect{40, 0, 40, 20}));

  // A change waits for a mark, then the frame applies it.
  a->rectTransform()->setSizeDelta({50, 20});
  engine->runFrame();
  // Still at 30 + 10, because resizing a child does not by itself mark the row.
  EXPECT_EQ(placed(*b), (Rect{40, 0, 40, 20}));
  layout::markForRebuild(*row);
  engine->runFrame();
  EXPECT_EQ(placed(*b), (Rect{60, 0, 40, 20}));
  EXPECT_FLOAT_EQ(row->rectTransform()->rect().width, 100);
}

}  // namespace
}  // namespace platform::testing
