// Anchored layout across screen shapes, layout groups, canvas groups and the draw list.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {
using namespace ui_test;

// Builds small widget trees and compares the layout's rectangles and the draw list with numbers
// worked out by hand. Anchors and positions are given with y up, while rectangles come back with y
// down, so an anchor of 1 in y lands at the top, where y is 0. The screen-shape test runs once for
// each ScreenCase and checks the step from canvas units to pixels. The tests after it build their
// own trees for groups, fades, fills, text and sliders, and several change a field and read the
// result again, so a change has to show at the next read.
struct ScreenCase {
  const char* name;
  Vec2 screen;
};

class ScreenShapeTest : public UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

// Compares the four edges one by one, so a failure shows which edge is off and the label tells
// which control it was. The 1e-3 allowance takes up float rounding in the scaled positions.
void expectRect(const ui::Rect& got, Vec2 min, Vec2 max, const char* what) {
  EXPECT_NEAR(got.min.x, min.x, 1e-3) << what;
  EXPECT_NEAR(got.min.y, min.y, 1e-3) << what;
  EXPECT_NEAR(got.max.x, max.x, 1e-3) << what;
  EXPECT_NEAR(got.max.y, max.y, 1e-3) << what;
}

// The canvas matches the screen height: 720 units top to bottom on every phone, and wider
// screens get more units across.
TEST_P(ScreenShapeTest, CornerAnchoredControlsStayInTheirCorners) {
  const Vec2 screen = GetParam().screen;
  // With the pivot in the same corner as the anchor, the offset is the gap between the two
  // corners. Pause sits 20 units in and is 100 by 50, so it spans 120 to 20 units from the right
  // edge and 20 to 70 from the top.
  node(canvas, "Pause", Vec2(1, 1), Vec2(-20, -20), Vec2(100, 50), Vec2(1, 1))->addComponent<ui::Image>();
  node(canvas, "Fire", Vec2(1, 0), Vec2(-40, 40), Vec2(160, 160), Vec2(1, 0))->addComponent<ui::Image>();
  node(canvas, "Stick", Vec2(0, 0), Vec2(40, 40), Vec2(200, 200), Vec2(0, 0))->addComponent<ui::Image>();
  node(canvas, "Title", Vec2(0.5f, 0.5f), Vec2(0, 100), Vec2(400, 60))->addComponent<ui::Image>();
  GameObject* bar = world.createObject("TopBar", canvas);
  auto* rt = bar->addComponent<ui::RectTransform>();
  // The anchors span the parent's full width, so a sizeDelta.x of 0 means exactly as wide as the
  // canvas. In y they coincide, so sizeDelta.y is the plain height, and the pivot at 1 makes the
  // bar hang down from the top edge.
  rt->setAnchors(Vec2(0, 1), Vec2(1, 1));
  rt->pivot = Vec2(0.5f, 1);
  rt->sizeDelta = Vec2(0, 80);
  bar->addComponent<ui::Image>();

  ui::UiDriver shaped(world, screen);
  // Pixels per canvas unit. On 1920x1080 it is 1.5, which puts Pause at x 1740 to 1890 and y 30 to
  // 105.
  const float s = screen.y / 720.0f;
  const float w = screen.x, h = screen.y;
  EXPECT_NEAR(canvas->getComponent<ui::Canvas>()->size().x, w / s, 1e-3);
  EXPECT_NEAR(canvas->getComponent<ui::Canvas>()->size().y, 720.0f, 1e-3);
  expectRect(*shaped.screenRect("Canvas/Pause"), Vec2(w - 120 * s, 20 * s), Vec2(w - 20 * s, 70 * s), "top right");
  expectRect(*shaped.screenRect("Canvas/Fire"), Vec2(w - 200 * s, h - 200 * s), Vec2(w - 40 * s, h - 40 * s),
             "bottom right");
  expectRect(*shaped.screenRect("Canvas/Stick"), Vec2(40 * s, h - 240 * s), Vec2(240 * s, h - 40 * s), "bottom left");
  // The centre is 100 units above the middle and the height is 60, so the edges are 130 and 70
  // above it. They are subtracted because y runs down here.
  expectRect(*shaped.screenRect("Canvas/Title"), Vec2(w / 2 - 200 * s, h / 2 - 130 * s),
             Vec2(w / 2 + 200 * s, h / 2 - 70 * s), "centre");
  expectRect(*shaped.screenRect("Canvas/TopBar"), Vec2(0, 0), Vec2(w, 80 * s), "full-width bar");

  // The same in the draw list the renderer gets.
  const auto items = ui::collectDrawList(world, screen);
  // One item for each of the five images; the canvas object adds none. Pause was created first
  // among the siblings, so it is drawn first and is item 0.
  ASSERT_EQ(items.size(), 5u);
  expectRect(items[0].rect, Vec2(w - 120 * s, 20 * s), Vec2(w - 20 * s, 70 * s), "drawn top right");
}

// The canvas is 1280 units wide on the first two screens and 2520 / 1.5 = 1680 on the last. The
// names become part of the test names, where gtest accepts only letters, digits and underscores,
// and no duplicates.
INSTANTIATE_TEST_SUITE_P(Phones, ScreenShapeTest,
                         ::testing::Values(ScreenCase{"Reference", Vec2(1280, 720)},
                                           ScreenCase{"FullHd", Vec2(1920, 1080)},
                                           ScreenCase{"Wide21by9", Vec2(2520, 1080)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasScale, MatchBlendsBetweenWidthAndHeightInLogSpace) {
  // The last argument picks the side: 1 follows the height, 1080 / 720 = 1.5, and 0 follows the
  // width, 2560 / 1280 = 2.
  EXPECT_FLOAT_EQ(ui::canvasScaleFactor(Vec2(2520, 1080), Vec2(1280, 720), 1.0f), 1.5f);
  EXPECT_FLOAT_EQ(ui::canvasScaleFactor(Vec2(2560, 720), Vec2(1280, 720), 0.0f), 2.0f);
  // Halfway between a width ratio of 2 and a height ratio of 1 gives the square root of 2, about
  // 1.414. A plain average would give 1.5.
  EXPECT_NEAR(ui::canvasScaleFactor(Vec2(2560, 720), Vec2(1280, 720), 0.5f), std::sqrt(2.0f), 1e-5);
  // Nonsense reference sizes fall back to the 1280x720 reference instead of dividing by zero.
  EXPECT_FLOAT_EQ(ui::canvasScaleFactor(Vec2(1920, 1080), Vec2(0, -5), 1.0f), 1.5f);
}

using LayoutTest = UiFixture;

// Left edges and tops of the children relative to the group's top-left, canvas units (y down).
std::vector<Vec2> offsets(UiFixture& f, GameObject* group) {
  const ui::Rect g = f.rectOf(group);
  std::vector<Vec2> out;
  // Inactive children are left out, but those with ignoreLayout stay in, so an index counts active
  // children in sibling order.
  for (GameObject* c : group->children())
    if (c->activeInHierarchy()) out.push_back(f.rectOf(c).min - g.min);
  return out;
}

TEST_F(LayoutTest, RowPlacesChildrenInOrderWithSpacingAndPadding) {
  GameObject* row = node(canvas, "Row", Vec2(0.5f), Vec2(0), Vec2(600, 100));
  auto* group = row->addComponent<ui::HorizontalLayoutGroup>();
  group->spacing = 10;
  group->padding.left = 5;
  group->padding.top = 7;
  // The group overrides the positions its children ask for, so A's 300, 300 must not show up in
  // the result.
  node(row, "A", Vec2(0.5f), Vec2(300, 300), Vec2(100, 40));
  node(row, "Hidden", Vec2(0.5f), Vec2(0), Vec2(999, 40))->setActive(false);
  node(row, "B", Vec2(0.5f), Vec2(0), Vec2(50, 60));
  GameObject* free = node(row, "Free", Vec2(0.5f), Vec2(-250, 0), Vec2(30, 30));
  free->addComponent<ui::LayoutElement>()->ignoreLayout = true;
  node(row, "C", Vec2(0.5f), Vec2(-80, 5), Vec2(80, 20));

  const auto at = offsets(*this, row);
  ASSERT_EQ(at.size(), 4u);
  // A starts at the padding, 5. B follows at 5 + 100 + 10 = 115 and C at 115 + 50 + 10 = 175. Had
  // the hidden child or Free taken a slot, C would be further right.
  EXPECT_EQ(at[0], Vec2(5, 7));
  EXPECT_EQ(at[1], Vec2(115, 7));
  EXPECT_EQ(at[3], Vec2(175, 7));
  EXPECT_EQ(at[2], Vec2(300 - 250 - 15, 50 - 15)) << "an element out of the layout keeps its own place";

  // Centred: the 250-unit run sits in the middle of the 590 left after the padding.
  group->childAlignment = ui::TextAnchor::MiddleCenter;
  const auto centred = offsets(*this, row);
  // Only the left is padded, so 600 - 5 = 595 units remain. The run is 100 + 50 + 80 and two gaps
  // of 10, which is 250, so A starts at 177.5. Free has no part in the run.
  EXPECT_NEAR(centred[0].x, 5 + (595 - 250) * 0.5f, 1e-3);
  EXPECT_NEAR(centred[0].y, 7 + (93 - 40) * 0.5f, 1e-3);
}

TEST_F(LayoutTest, ColumnShareOutSpareRoomToControlledChildren) {
  GameObject* column = node(canvas, "Column", Vec2(0.5f), Vec2(0), Vec2(300, 200));
  auto* group = column->addComponent<ui::VerticalLayoutGroup>();
  group->spacing = 10;
  // Once the group controls both sizes, the 10 by 10 given to the children below no longer counts;
  // their LayoutElement decides instead.
  group->childControlHeight = group->childControlWidth = true;
  group->childForceExpandHeight = true;
  for (const char* name : {"A", "B", "C"})
    node(column, name, Vec2(0.5f), Vec2(0), Vec2(10, 10))->addComponent<ui::LayoutElement>()->preferredHeight = 40;

  // 200 - (3 x 40 + 2 x 10) = 60 spare, 20 each.
  const auto at = offsets(*this, column);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0].y, 0);
  // Each child is 40 + 20 = 60 high, so with the gap of 10 the tops are 70 apart.
  EXPECT_EQ(at[1].y, 70);
  EXPECT_EQ(at[2].y, 140);
  for (GameObject* c : column->children()) {
    EXPECT_FLOAT_EQ(rectOf(c).height(), 60);
    EXPECT_FLOAT_EQ(rectOf(c).width(), 0) << "controlled width with no preference is the minimum, 0";
  }
}

TEST_F(LayoutTest, GridOfStoreTilesGrowsItsContentWithTheTiles) {
  // The height starts at 0, so what is measured later comes from the fitter alone. Anchor and
  // pivot are both at the top, which makes the content grow downwards.
  GameObject* content = node(canvas, "Content", Vec2(0.5f, 1), Vec2(0, -10), Vec2(340, 0), Vec2(0.5f, 1));
  auto* grid = content->addComponent<ui::GridLayoutGroup>();
  grid->cellSize = Vec2(100, 120);
  grid->spacing = Vec2(10, 10);
  grid->padding.top = 5;
  grid->constraint = ui::GridConstraint::FixedColumnCount;
  grid->constraintCount = 3;
  content->addComponent<ui::ContentSizeFitter>()->verticalFit = ui::FitMode::PreferredSize;
  for (int i = 0; i < 7; ++i) node(content, "Tile" + std::to_string(i), Vec2(0.5f), Vec2(0), Vec2(1, 1));

  const auto at = offsets(*this, content);
  ASSERT_EQ(at.size(), 7u);
  EXPECT_EQ(at[0], Vec2(0, 5));
  EXPECT_EQ(at[2], Vec2(220, 5));
  EXPECT_EQ(at[3], Vec2(0, 135));
  // Tile 6 is the first in the third row: 5 + 2 x (120 + 10) = 265. The cell size replaces the 1
  // by 1 the tiles were made with.
  EXPECT_EQ(at[6], Vec2(0, 265));
  EXPECT_FLOAT_EQ(rectOf(content).height(), 5 + 3 * 120 + 2 * 10);
  EXPECT_FLOAT_EQ(rectOf(world.find("Canvas/Content/Tile6")).width(), 100);

  node(content, "Tile7", Vec2(0.5f), Vec2(0), Vec2(1, 1));
  node(content, "Tile8", Vec2(0.5f), Vec2(0), Vec2(1, 1));
  // Tiles 7 and 8 only fill up the third row; this tenth one opens the fourth and raises the
  // height from 385 to 515.
  node(content, "Tile9", Vec2(0.5f), Vec2(0), Vec2(1, 1));
  EXPECT_FLOAT_EQ(rectOf(content).height(), 5 + 4 * 120 + 3 * 10) << "a fourth row";
}

TEST_F(LayoutTest, CanvasGroupsMultiplyAlphaDownTheTreeUnlessAGroupStartsAfresh) {
  GameObject* screen = stretched(canvas, "Screen");
  screen->addComponent<ui::CanvasGroup>()->alpha = 0.5f;
  ui::Image* panel = image(screen, "Panel", Vec2(0), Vec2(100, 100));
  panel->color.a = 0.8f;
  GameObject* inner = stretched(&panel->gameObject(), "Inner");
  inner->addComponent<ui::CanvasGroup>()->alpha = 0.5f;
  ui::Image* icon = image(inner, "Icon", Vec2(0), Vec2(10, 10));
  GameObject* own = stretched(&panel->gameObject(), "Own");
  auto* fresh = own->addComponent<ui::CanvasGroup>();
  fresh->alpha = 0.9f;
  fresh->ignoreParentGroups = true;
  ui::Image* badge = image(own, "Badge", Vec2(0), Vec2(10, 10));

  // Collects a new draw list on each call, so it sees alpha changes made in between. The -1 stands
  // for an object that is not in the list, since no drawn item has a negative alpha.
  auto alphaOf = [&](ui::Graphic* g) {
    for (const auto& d : ui::collectDrawList(world, Vec2(1280, 720)))
      if (d.source == g->gameObject().id()) return d.color.a;
    return -1.0f;
  };
  // The panel's own 0.8 times the screen group's 0.5.
  EXPECT_FLOAT_EQ(alphaOf(panel), 0.4f);
  // The two groups multiply to 0.5 x 0.5. The panel's colour alpha of 0.8 is not passed on to its
  // children; if it were, this would be 0.2.
  EXPECT_FLOAT_EQ(alphaOf(icon), 0.25f);
  EXPECT_FLOAT_EQ(alphaOf(badge), 0.9f);
  screen->getComponent<ui::CanvasGroup>()->alpha = 0.0f;
  EXPECT_FLOAT_EQ(alphaOf(panel), -1.0f) << "fully faded: not drawn at all";
  EXPECT_FLOAT_EQ(alphaOf(badge), 0.9f);
}

TEST_F(LayoutTest, DrawListIsBackToFrontWithScaleAndCanvasOrder) {
  // Made before the images on the main canvas, so that only its sorting order can bring its
  // crosshair to the end of the list.
  GameObject* hud = makeCanvas("Hud", 1);
  image(hud, "Crosshair", Vec2(0), Vec2(20, 20))->sprite = "crosshair";
  ui::Image* back = image(canvas, "Back", Vec2(0), Vec2(400, 400));
  ui::Image* front = image(&back->gameObject(), "Front", Vec2(0), Vec2(100, 100));
  back->gameObject().setLocalScale(engine::Vec3(0.5f, 0.5f, 1));
  front->type = ui::ImageType::Filled;
  front->fillAmount = 1.7f;  // clamped when drawn

  const auto items = ui::collectDrawList(world, Vec2(1920, 1080));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].source, back->gameObject().id());
  EXPECT_EQ(items[1].source, front->gameObject().id());
  EXPECT_EQ(items[2].sprite, "crosshair");
  EXPECT_EQ(items[2].canvas, 1);
  // Units times the local scale of 0.5 times the screen scale of 1.5, which gives 300 pixels for
  // Back and 75 for Front.
  EXPECT_FLOAT_EQ(items[0].rect.width(), 400 * 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(items[1].rect.width(), 100 * 0.5f * 1.5f) << "children scale with their parent";
  EXPECT_FLOAT_EQ(items[1].fillAmount, 1.0f);

  back->gameObject().setLocalScale(engine::Vec3(0, 0, 1));  // a closed popup
  // A scale of zero takes the object and its child out of the list, leaving the crosshair.
  EXPECT_EQ(ui::collectDrawList(world, Vec2(1920, 1080)).size(), 1u);
}

TEST_F(LayoutTest, FilledImageShapesFollowFillAndOrigin) {
  // The item belongs to no widget, since fillShape needs only its fill fields. It is reused
  // throughout, so each check also depends on the fields set before it.
  ui::DrawItem d;
  d.imageType = ui::ImageType::Filled;
  d.fillAmount = 0.25f;
  d.fillMethod = ui::FillMethod::Horizontal;
  // Points lie in a unit square with y down. A quarter filled from the left has its second corner
  // at 0.25 on the top edge; from the right, the shape begins at 0.75.
  EXPECT_EQ(ui::fillShape(d)[1], Vec2(0.25f, 0));
  d.fillOrigin = 1;
  EXPECT_EQ(ui::fillShape(d)[0], Vec2(0.75f, 0));
  d.fillMethod = ui::FillMethod::Vertical;
  d.fillOrigin = 0;
  EXPECT_EQ(ui::fillShape(d)[0], Vec2(0, 0.75f)) << "from the bottom, in y-down unit space";
  d.fillMethod = ui::FillMethod::Radial360;
  const auto fan = ui::fillShape(d);
  // The fan's first point is the centre of the square, and the rest follow the outline. The origin
  // is still 0 from the vertical case.
  EXPECT_EQ(fan.front(), Vec2(0.5f, 0.5f));
  EXPECT_NEAR(fan[1].x, 0.5f, 1e-5);  // starts at the bottom edge
  EXPECT_NEAR(fan[1].y, 1.0f, 1e-5);
  EXPECT_NEAR(fan.back().x, 0.0f, 1e-5);  // a clockwise quarter ends on the left edge
  EXPECT_NEAR(fan.back().y, 0.5f, 1e-5);
  d.fillAmount = 0.0f;
  EXPECT_TRUE(ui::fillShape(d).empty());
}

TEST_F(LayoutTest, BestFitPicksTheLargestSizeThatFits) {
  // One unit per character per point and one line per point, so the sizes are exact.
  layout().setTextMeasure(
      [](std::string_view text, float size, float) { return Vec2(static_cast<float>(text.size()) * size, size); });
  GameObject* o = node(canvas, "Label", Vec2(0.5f), Vec2(0), Vec2(200, 30));
  auto* text = o->addComponent<ui::Text>();
  text->text = "ABCDEFGHIJ";  // 10 characters: 20 wide fits at most
  text->bestFit = true;
  text->minSize = 8;
  text->maxSize = 40;
  text->wrap = false;
  auto items = ui::collectDrawList(world, Vec2(2560, 1440));
  ASSERT_EQ(items.size(), 1u);
  // At 20 the ten characters are exactly 200 wide, and 21 would need 210. The height of 30 would
  // allow more, so the width decides.
  EXPECT_FLOAT_EQ(text->resolvedFontSize(), 20);
  EXPECT_FLOAT_EQ(items[0].fontSize, 40) << "pixels on a screen twice the reference";
  text->text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The list itself is not needed; collecting it lays the text out again and so updates the
  // resolved size. The 36 characters need 288 units even at size 8, and the text then stays wider
  // than its box.
  ui::collectDrawList(world, Vec2(1280, 720));
  EXPECT_FLOAT_EQ(text->resolvedFontSize(), 8) << "never below the minimum";
}

TEST_F(LayoutTest, SliderDrivesItsFillAndHandle) {
  GameObject* s = node(canvas, "Reload", Vec2(0.5f), Vec2(0), Vec2(200, 20));
  auto* slider = s->addComponent<ui::Slider>();
  GameObject* area = stretched(s, "FillArea");
  GameObject* fill = stretched(area, "Fill");
  fill->addComponent<ui::Image>();
  GameObject* handle = node(area, "Handle", Vec2(0.5f), Vec2(0), Vec2(10, 30));
  slider->fillRect = fill;
  slider->handleRect = handle;
  // The maximum goes first because a slider keeps its value within its range. With 0 to 10, a
  // value of 2.5 is a quarter of the 200 wide area, so the fill is 50 wide and the handle's centre
  // is 50 from the left.
  slider->setMaxValue(10);
  slider->setValue(2.5f);
  EXPECT_FLOAT_EQ(rectOf(fill).width(), 50);
  EXPECT_FLOAT_EQ(rectOf(handle).center().x - rectOf(s).min.x, 50);

  auto* bar = fill->getComponent<ui::Image>();
  bar->type = ui::ImageType::Filled;
  slider->setValue(7.5f);
  EXPECT_FLOAT_EQ(rectOf(fill).width(), 200) << "a filled image keeps its size";
  // The fraction 7.5 / 10 goes into the image's fill amount instead of its width.
  EXPECT_FLOAT_EQ(driver.fill("Canvas/Reload/FillArea/Fill"), 0.75f);
}

}  // namespace
