// Tweens: curves, exact ends, loops, delays, clocks, and what ends them early.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {
using namespace ui_test;

// Drives the tweener one fixed frame at a time and compares widgets with the values expected on
// exact frames. The fixture tests start tweens through chained calls, advance the world with step
// or run, then read back the position, scale, alpha or counter that the tween writes to. A frame
// lasts 1/60 s, so 0.25 s is 15 frames; the run counts follow from the durations, and changing one
// means changing the other.
constexpr float kDt = 1.0f / 60.0f;

TEST(Easing, EveryCurveRunsFromZeroToOneAndIsNamedInData) {
  for (const auto& [name, ease] : engine::EnumNames<ui::Ease>::values) {
    EXPECT_FLOAT_EQ(ui::evaluate(ease, 0.0f), 0.0f) << name;
    EXPECT_NEAR(ui::evaluate(ease, 1.0f), 1.0f, 1e-6) << name;
    EXPECT_EQ(ui::easeFromName(name), ease) << name;
  }
  // Lookup ignores case and accepts a leading "Ease": EASEINOUTCUBIC finds InOutCubic, while an
  // unknown name gives nullopt.
  EXPECT_EQ(ui::easeFromName("OutBack"), ui::Ease::OutBack);
  EXPECT_EQ(ui::easeFromName("EASEINOUTCUBIC"), ui::Ease::InOutCubic);
  EXPECT_EQ(ui::easeFromName("wobble"), std::nullopt);
  // Halfway, the quadratic gives 0.5 * 0.5 = 0.25, its mirror image gives 1 - 0.25 = 0.75, and the
  // symmetric curve sits at its middle.
  EXPECT_FLOAT_EQ(ui::evaluate(ui::Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(ui::evaluate(ui::Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(ui::evaluate(ui::Ease::InOutCubic, 0.5f), 0.5f);
  EXPECT_LT(ui::evaluate(ui::Ease::InBack, 0.3f), 0.0f) << "pulls back before it goes";
  EXPECT_GT(ui::evaluate(ui::Ease::OutBack, 0.7f), 1.0f) << "overshoots before it settles";
  EXPECT_LT(ui::evaluate(ui::Ease::InOutBack, 0.15f), 0.0f);
  EXPECT_GT(ui::evaluate(ui::Ease::InOutBack, 0.85f), 1.0f);
}

using TweenTest = UiFixture;

TEST_F(TweenTest, EaseOutBackMoveOvershootsAndEndsExactlyOnTargetAtItsDuration) {
  auto* rt = node(canvas, "Popup", Vec2(0.5f), Vec2(-1280, 0), Vec2(400, 300))->getComponent<ui::RectTransform>();
  auto& tweens = world.system<ui::Tweener>();
  int done = 0;
  const ui::TweenId id =
      tweens.moveAnchored(*rt, Vec2(0, 0), 0.5f).ease(ui::Ease::OutBack).onComplete([&] { ++done; }).id();
  float furthest = -1280;
  // Stops at frame 29, one short of the 30 that make 0.5 s, so that the last step can be checked
  // by itself.
  for (int frame = 1; frame < 30; ++frame) {
    world.step(kDt);
    furthest = std::max(furthest, rt->anchoredPosition.x);
    ASSERT_NE(rt->anchoredPosition.x, 0.0f) << "not there before its time, frame " << frame;
  }
  EXPECT_GT(furthest, 0.0f) << "it overshoots the target";
  EXPECT_TRUE(tweens.isActive(id));
  EXPECT_EQ(done, 0);
  world.step(kDt);  // 30 frames: 0.5 s
  EXPECT_EQ(rt->anchoredPosition, Vec2(0, 0));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tweens.isActive(id));
  world.run(10);
  EXPECT_EQ(rt->anchoredPosition, Vec2(0, 0));
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, PingPongScaleWithFourRepeatsEndsWhereItStarted) {
  GameObject* icon = node(canvas, "Gift", Vec2(0.5f), Vec2(0), Vec2(80, 80));
  auto& tweens = world.system<ui::Tweener>();
  int done = 0;
  // loops counts single legs, not round trips: 4 legs of 0.25 s take 1 s, and an even count
  // finishes back at scale 1.
  tweens.scaleTo(*icon, engine::Vec3(1.2f), 0.25f)
      .ease(ui::Ease::InOutBack)
      .loops(4, ui::LoopType::Yoyo)
      .onComplete([&] { ++done; });
  world.run(15);  // one leg: at the target
  EXPECT_NEAR(icon->localScale().x, 1.2f, 1e-4);
  world.run(15);  // back
  EXPECT_NEAR(icon->localScale().x, 1.0f, 1e-4);
  world.run(12);  // most of the third leg: on its way out again
  EXPECT_GT(icon->localScale().x, 1.1f);
  EXPECT_EQ(done, 0);
  world.run(18);  // 1 s: four legs
  EXPECT_EQ(icon->localScale(), engine::Vec3(1.0f));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tweens.isTweening(*icon));

  // An odd count ends at the far end, a restart loop always does.
  tweens.scaleTo(*icon, engine::Vec3(2.0f), 0.1f).loops(3, ui::LoopType::Yoyo);
  // 3 legs of 6 frames each.
  world.run(18);
  EXPECT_EQ(icon->localScale(), engine::Vec3(2.0f));
}

TEST_F(TweenTest, DelayedFadeStartsFromTheValueAtItsStart) {
  GameObject* screen = stretched(canvas, "Screen");
  auto* group = screen->addComponent<ui::CanvasGroup>();
  auto& tweens = world.system<ui::Tweener>();
  tweens.fade(*group, 0.0f, 0.2f).delay(0.5f).ease(ui::Ease::Linear);
  world.run(20);
  group->alpha = 0.5f;  // something else moved it during the delay
  world.run(10);        // the delay is over: the fade starts from 0.5
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  // Half of the fade's 12 frames: 0.5 falls to 0.25. Had the start value been read when the tween
  // was made, the fade would run from 1 and stand at 0.5 here.
  world.run(6);
  EXPECT_NEAR(group->alpha, 0.25f, 1e-4);
  world.run(6);
  EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(TweenTest, GameTimeTweensWaitOutAPauseAndRealTimeOnesDoNot) {
  GameObject* pause = stretched(canvas, "PauseMenu");
  auto* group = pause->addComponent<ui::CanvasGroup>();
  group->alpha = 0.0f;
  GameObject* hud = stretched(canvas, "Hud");
  auto* hudGroup = hud->addComponent<ui::CanvasGroup>();
  auto& tweens = world.system<ui::Tweener>();
  tweens.fade(*group, 1.0f, 0.25f).realTime();
  tweens.fade(*hudGroup, 0.0f, 0.25f);
  // A zero time scale stops the game clock, while the realTime fade goes on and finishes in its 15
  // frames.
  world.time().timeScale = 0.0f;
  world.run(15);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_EQ(hudGroup->alpha, 1.0f);
  world.time().timeScale = 1.0f;
  // The pause used up none of the HUD fade's time, so it still needs its full 15 frames.
  world.run(15);
  EXPECT_EQ(hudGroup->alpha, 0.0f);
}

TEST_F(TweenTest, KilledOrOrphanedTweensStop) {
  GameObject* a = node(canvas, "A", Vec2(0.5f), Vec2(0), Vec2(10, 10));
  GameObject* b = node(canvas, "B", Vec2(0.5f), Vec2(0), Vec2(10, 10));
  auto& tweens = world.system<ui::Tweener>();
  int doneA = 0, doneB = 0, counted = 0;
  auto* rtA = a->getComponent<ui::RectTransform>();
  tweens.moveAnchored(*rtA, Vec2(100, 0), 1.0f).ease(ui::Ease::Linear).onComplete([&] { ++doneA; });
  tweens.scaleTo(*a, engine::Vec3(3.0f), 1.0f);
  // This tween only feeds a callback; b is passed as its owner and decides how long it may live.
  tweens.value(*b, 0, 500, 2.0f, [&](float v) { counted = static_cast<int>(v); })
      .ease(ui::Ease::Linear)
      .onComplete([&] { ++doneB; });
  world.run(30);
  EXPECT_NEAR(rtA->anchoredPosition.x, 50.0f, 1e-3);
  // Tweens started on a's RectTransform and on a itself both count as a's.
  EXPECT_EQ(tweens.killTweensOf(*a), 2);
  world.run(30);
  EXPECT_NEAR(rtA->anchoredPosition.x, 50.0f, 1e-3) << "killed where it stood";
  EXPECT_EQ(doneA, 0);

  // 60 of 120 frames are done: 500 * 0.5 = 250.
  EXPECT_EQ(counted, 250);
  world.destroy(b);  // the counter's owner goes: no callback, no more writes
  world.run(60);
  EXPECT_EQ(doneB, 0);
  EXPECT_EQ(counted, 250);
  EXPECT_EQ(tweens.activeCount(), 0u);

  const ui::TweenId id = tweens.moveAnchored(*rtA, Vec2(-20, 5), 1.0f).onComplete([&] { ++doneA; }).id();
  world.run(3);
  // Passing true finishes the tween first: it jumps to its target and runs onComplete. The second
  // kill finds nothing active and returns false.
  EXPECT_TRUE(tweens.kill(id, true));
  EXPECT_EQ(rtA->anchoredPosition, Vec2(-20, 5)) << "completed at once";
  EXPECT_EQ(doneA, 1);
  EXPECT_FALSE(tweens.kill(id));
}

TEST_F(TweenTest, TweenStartedInsideAFrameCountsFromTheNextOne) {
  GameObject* o = node(canvas, "Banner", Vec2(0.5f), Vec2(0), Vec2(10, 10));
  auto* rt = o->getComponent<ui::RectTransform>();
  auto& tweens = world.system<ui::Tweener>();
  int chained = 0;
  // Starts the second leg from the first one's callback, in the middle of a frame.
  tweens.moveAnchored(*rt, Vec2(60, 0), 0.1f).ease(ui::Ease::Linear).onComplete([&] {
    // The second leg starts during frame 6 but takes no time from it. Its 6 frames are 7 to 12, so
    // after 9 frames in all it is halfway, at y 30.
    tweens.moveAnchored(*rt, Vec2(60, 60), 0.1f).ease(ui::Ease::Linear).onComplete([&] { ++chained; });
  });
  world.run(6);
  EXPECT_EQ(rt->anchoredPosition, Vec2(60, 0));
  world.run(3);
  EXPECT_NEAR(rt->anchoredPosition.y, 30.0f, 1e-3);
  world.run(3);
  EXPECT_EQ(rt->anchoredPosition, Vec2(60, 60));
  EXPECT_EQ(chained, 1);
}

}  // namespace
