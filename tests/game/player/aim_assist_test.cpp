// Aim assist in the zombie yard: near a live zombie's head a stick's or a finger's look
// slows down and aiming down sights draws the view toward the head; a mouse is never helped,
// nor is a look far from any head, nor one at a dead zombie's.
#include <gtest/gtest.h>

#include "../zombies/zombie_arena.h"
#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "game/player/player_rotate.h"
#include "game/state/comfort_settings.h"
#include "game/zombies/enemy.h"

namespace {

using CS = game::ComfortSettings;
using engine::GameObject;
using engine::Vec3;
namespace pad = engine::gamepad;

const Vec3 kPlayerAt{10.0f, 0.1f, -10.0f};

struct AimAssistTest : zombie_test::ZombieTest {
  engine::Gamepad* stick = nullptr;
  engine::KeyboardMouse* mouse = nullptr;
  game::playerrotate* body = nullptr;
  GameObject* zombie = nullptr;

  void SetUp() override {
    ZombieTest::SetUp();
    buildSession(kPlayerAt);
    auto& input = world.system<engine::Input>();
    stick = &input.addSource<engine::Gamepad>();
    mouse = &input.addSource<engine::KeyboardMouse>();
    body = player->getComponent<game::playerrotate>();
    seconds(1.0f);
    // Straight ahead of the player (who faces +Z), 8 m off.
    zombie = spawn("walker", kPlayerAt + Vec3(0.0f, -0.1f, 8.0f), 180.0f);
    frames(2);
  }
  // Keeps the zombie where the test wants it (it would walk up to the player).
  void hold(const Vec3& offset) { zombie->setPosition(kPlayerAt + Vec3(0.0f, -0.1f, 0.0f) + offset); }
  // The turn one frame of the pad's right stick at 0.3 gives.
  float stickTurn(float strength) {
    CS::setAimAssist(strength);
    const float before = body->rotationX;
    stick->axis(pad::kAxisRightX, 0.3f);
    frames(1);
    stick->axis(pad::kAxisRightX, 0.0f);
    const float turn = body->rotationX - before;
    frames(1);
    return turn;
  }
  float mouseTurn(float strength) {
    CS::setAimAssist(strength);
    const float before = body->rotationX;
    mouse->mouseMotion(2.0f, 0.0f);
    frames(1);
    const float turn = body->rotationX - before;
    frames(1);
    return turn;
  }
};

TEST_F(AimAssistTest, TheLookSlowsOnlyNearALiveHeadAndNeverForTheMouse) {
  hold({0.0f, 0.0f, 8.0f});
  const float free = stickTurn(0.0f);
  ASSERT_GT(free, 0.0f) << "the stick turns the player";
  const float assisted = stickTurn(1.0f);
  EXPECT_LT(assisted, free * 0.9f) << "slower near the head";
  EXPECT_GT(assisted, free * 0.3f) << "gently";
  EXPECT_LT(stickTurn(0.3f), free) << "a weaker setting still helps";
  EXPECT_GT(stickTurn(0.3f), assisted) << "but less";

  // The mouse turns as it would without the assist, right over the head.
  const float mouseFree = mouseTurn(0.0f);
  ASSERT_GT(mouseFree, 0.0f);
  EXPECT_FLOAT_EQ(mouseTurn(1.0f), mouseFree);

  // Far to the side of the crosshair, no help.
  hold({6.0f, 0.0f, 8.0f});
  frames(1);
  EXPECT_FLOAT_EQ(stickTurn(1.0f), free);

  // A dead zombie's head, no help either.
  hold({0.0f, 0.0f, 8.0f});
  zombie->getComponent<game::Enemy>()->Dead(false, false);
  frames(1);
  EXPECT_FLOAT_EQ(stickTurn(1.0f), free);
}

TEST_F(AimAssistTest, AimingDownSightsDrawsTheViewTowardTheHeadForAStickOnly) {
  // The head a little to the right of the crosshair.
  hold({0.35f, 0.0f, 8.0f});
  auto drift = [&](float strength, bool lastByMouse) {
    CS::setAimAssist(strength);
    // The last look input came from the stick or from the mouse.
    if (lastByMouse) {
      mouse->mouseMotion(0.01f, 0.0f);
    } else {
      stick->axis(pad::kAxisRightX, 0.2f);
    }
    frames(1);
    stick->axis(pad::kAxisRightX, 0.0f);
    const float before = body->rotationX;
    stick->axis(pad::kAxisTriggerLeft, 1.0f);
    seconds(0.5f);
    stick->axis(pad::kAxisTriggerLeft, 0.0f);
    const float turned = body->rotationX - before;
    body->rotationX = before;
    seconds(0.5f);
    return turned;
  };
  const float pulled = drift(1.0f, false);
  EXPECT_GT(pulled, 0.3f) << "toward the head, to the right";
  EXPECT_LT(pulled, 3.0f) << "and not past it";
  EXPECT_FLOAT_EQ(drift(0.0f, false), 0.0f) << "off";
  EXPECT_FLOAT_EQ(drift(1.0f, true), 0.0f) << "never for the mouse";
}

}  // namespace
