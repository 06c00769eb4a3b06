// The view's kick per shot does not depend on the frame rate.
#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace {

// One armed player firing one burst; a world of its own per frame rate.
struct Burst : weapon_test::WeaponTest {
  void TestBody() override {}
  // The kick of a 0.6 s burst of the smg at `fps`, per round fired, and the rounds.
  std::pair<float, int> fire(float fps) {
    SetUp();
    armAndSettle();
    // Aiming stills the look's idle sway, which would add a drift of its own.
    input.hold("Aim");
    world.run(static_cast<int>(fps), 1.0f / fps);
    game::genericShooter* gun = shooter(weapon_test::slotOf("smg"));
    const int before = gun->currentammo;
    const float view = look->rotationY;
    input.hold("Fire1");
    world.run(static_cast<int>(0.6f * fps + 0.5f), 1.0f / fps);
    input.release("Fire1");
    const int shots = before - gun->currentammo;
    return {shots > 0 ? (look->rotationY - view) / static_cast<float>(shots) : 0.0f, shots};
  }
};

TEST(Recoil, ABurstKicksTheSameAtTwentyAndSixtyFramesASecond) {
  std::pair<float, int> at60, at20;
  {
    Burst b;
    at60 = b.fire(60.0f);
  }
  {
    Burst b;
    at20 = b.fire(20.0f);
  }
  ASSERT_GE(at60.second, 3);
  ASSERT_GE(at20.second, 3);
  EXPECT_GT(at60.first, 0.0f);
  EXPECT_NEAR(at20.first, at60.first, at60.first * 0.01f);
}

}  // namespace
