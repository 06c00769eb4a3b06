// Scroll views: dragging the content, taps on the tiles in it, fling, ends, clipping and the
// mouse wheel.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {
using namespace ui_test;

// A 400x300 store window in the middle of the screen (x 440..840, y 210..510 on screen) with
// a column-of-three grid of 100x100 tiles, 10 apart, that grows with its tiles.
struct ScrollFixture : UiFixture {
  ui::ScrollRect* scroll = nullptr;
  ui::RectTransform* content = nullptr;
  std::vector<int> clicks;

  void SetUp() override {
    UiFixture::SetUp();
    GameObject* view = node(canvas, "Store", Vec2(0.5f), Vec2(0), Vec2(400, 300));
    view->addComponent<ui::Image>();
    scroll = view->addComponent<ui::ScrollRect>();
    scroll->horizontal = false;
    GameObject* c = world.createObject("Content", view);
    content = c->addComponent<ui::RectTransform>();
    content->setAnchors(Vec2(0, 1), Vec2(1, 1));
    content->pivot = Vec2(0.5f, 1);
    content->sizeDelta = Vec2(0, 0);
    auto* grid = c->addComponent<ui::GridLayoutGroup>();
    grid->cellSize = Vec2(100, 100);
    grid->spacing = Vec2(10, 10);
    grid->constraint = ui::GridConstraint::FixedColumnCount;
    grid->constraintCount = 3;
    c->addComponent<ui::ContentSizeFitter>()->verticalFit = ui::FitMode::PreferredSize;
    scroll->content = c;
    clicks.assign(12, 0);
    for (int i = 0; i < 12; ++i) {
      GameObject* tile = node(c, "Tile" + std::to_string(i), Vec2(0.5f), Vec2(0), Vec2(1, 1));
      tile->addComponent<ui::Image>();
      tile->addComponent<ui::Button>()->onClick.addListener([this, i] { ++clicks[i]; });
    }
    layout().layout();  // the fitter sizes the content: 4 rows, 430 tall
  }
  int totalClicks() const {
    int n = 0;
    for (int c : clicks) n += c;
    return n;
  }
};

TEST_F(ScrollFixture, DragMovesContentAndCancelsTheTapOnTheTileUnderTheFinger) {
  scroll->inertia = false;
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 430);
  const float start = content->anchoredPosition.y;
  EXPECT_TRUE(driver.drag("Canvas/Store/Content/Tile4", Vec2(0, 100), 5));
  EXPECT_FLOAT_EQ(content->anchoredPosition.y - start, 100) << "the content follows the finger 1:1";
  EXPECT_EQ(totalClicks(), 0) << "the drag started on a tile, which must not take it as a tap";
  EXPECT_FALSE(world.find("Canvas/Store/Content/Tile4")->getComponent<ui::Button>()->isPressed());

  // A tap is still a tap.
  EXPECT_TRUE(driver.tap("Canvas/Store/Content/Tile7"));
  EXPECT_EQ(clicks[7], 1);
  EXPECT_EQ(totalClicks(), 1);
}

TEST_F(ScrollFixture, ClampedContentStopsAtItsEnds) {
  scroll->movementType = ui::MovementType::Clamped;
  scroll->inertia = false;
  driver.dragAt(Vec2(640, 450), Vec2(640, 100), 5);  // 350 up: only 130 of content is hidden
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 130);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0) << "0 is the bottom end";
  driver.dragAt(Vec2(640, 250), Vec2(640, 700), 5);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1);
  scroll->setNormalizedPosition(Vec2(0, 0.5f));
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 65);
}

TEST_F(ScrollFixture, FlingCoastsSlowsDownAndSpringsBackFromTheEnd) {
  // A quick flick upward: the content keeps going after the finger lifts.
  driver.dragAt(Vec2(640, 400), Vec2(640, 340), 3);
  const float atRelease = content->anchoredPosition.y;
  EXPECT_GT(scroll->velocity().y, 100.0f);
  driver.step(5);
  EXPECT_GT(content->anchoredPosition.y, atRelease + 10) << "inertia carries it on";
  const float v = scroll->velocity().y;
  driver.step(5);
  EXPECT_LT(scroll->velocity().y, v) << "and it slows down";

  // Pulled well past the bottom end, elastic content stretches less than the finger moved,
  // then springs back to lie exactly on its end.
  scroll->stopMovement();
  content->anchoredPosition.y = 0;
  driver.dragAt(Vec2(640, 500), Vec2(640, 100), 8);
  EXPECT_GT(content->anchoredPosition.y, 130);
  EXPECT_LT(content->anchoredPosition.y, 400);
  driver.step(180);
  EXPECT_NEAR(content->anchoredPosition.y, 130, 0.5f);
  EXPECT_EQ(scroll->velocity(), Vec2(0));
}

TEST_F(ScrollFixture, TilesOutsideTheViewAreClippedForDrawingAndTouches) {
  // Row 3 (tiles 9..11) starts 330 down, below the 300-tall window.
  const auto items = ui::collectDrawList(world, Vec2(1280, 720));
  bool sawTile9 = false;
  for (const auto& d : items) {
    if (d.source == world.find("Canvas/Store/Content/Tile9")->id()) sawTile9 = true;
    if (d.source == world.find("Canvas/Store/Content/Tile6")->id()) {
      EXPECT_TRUE(d.clipped);
      EXPECT_EQ(d.clip, (ui::Rect{Vec2(440, 210), Vec2(840, 510)}));
    }
  }
  EXPECT_FALSE(sawTile9) << "wholly outside the view: not drawn";
  // Tile 6 straddles the bottom edge (its rows run 220..320 of 300): a touch on its hidden
  // part lands on whatever is under the window instead.
  int behind = 0;
  GameObject* under = makeCanvas("Under", -1);
  button(under, "Backdrop", Vec2(0), Vec2(1280, 720), &behind);
  EXPECT_TRUE(driver.tapAt(Vec2(490, 515)));
  EXPECT_EQ(clicks[6], 0);
  EXPECT_EQ(behind, 1);
  EXPECT_TRUE(driver.tapAt(Vec2(490, 505)));
  EXPECT_EQ(clicks[6], 1);
  EXPECT_FALSE(driver.tap("Canvas/Store/Content/Tile10")) << "not on screen";
}

TEST_F(ScrollFixture, TheWheelStepsThroughTheListUnderThePointerAndStopsAtItsEnds) {
  scroll->wheelStep = 50;
  const Vec2 over(640, 360), outside(100, 100);
  driver.wheelAt(over, Vec2(0, -1));  // toward the player: further down the list
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 50);
  driver.wheelAt(outside, Vec2(0, -1));
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 50) << "the wheel away from the list moves nothing";
  driver.wheelAt(over, Vec2(0, -5));
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 130) << "only 130 is hidden: it stops at the bottom end";
  driver.step(30);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 130) << "and rests there, no spring or coasting";
  driver.wheelAt(over, Vec2(0, 0.5f));  // a fine-grained wheel turns by half a notch
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 105);
  driver.wheelAt(over, Vec2(0, 9));
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);

  // A list that scrolls only sideways takes the up/down wheel as left/right.
  scroll->horizontal = true;
  scroll->vertical = false;
  content->setAnchors(Vec2(0, 1), Vec2(0, 1));
  content->pivot = Vec2(0, 1);
  content->sizeDelta = Vec2(1000, 300);
  content->gameObject().getComponent<ui::ContentSizeFitter>()->verticalFit = ui::FitMode::Unconstrained;
  layout().layout();
  const float x0 = content->anchoredPosition.x;
  driver.wheelAt(over, Vec2(0, -2));
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, x0 - 100);
  driver.wheelAt(over, Vec2(1, 0));
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, x0 - 150);
  EXPECT_EQ(totalClicks(), 0);
}

}  // namespace
