// The comfort settings in play: the field of view reaches the player camera (and its aim zoom
// keeps its proportion), head bob off keeps the head holder still while walking, screen shake
// off keeps the weapon model from jolting on a shot without changing the game's random
// sequence, and the gyro turns the player only while it is switched on and no panel shows.
#include <gtest/gtest.h>

#include "../weapons/weapon_fixture.h"
#include "engine/input/gyro.h"
#include "engine/input/input.h"
#include "engine/ui/modal.h"
#include "game/player/player_rotate.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_configuration.h"

namespace {

using CS = game::ComfortSettings;

// One armed player in a world of its own (a fresh store too) per case.
struct Armed : weapon_test::WeaponTest {
  void TestBody() override {}
  using WeaponTest::armAndSettle;
  using WeaponTest::frames;
  using WeaponTest::input;
  using WeaponTest::player;
  using WeaponTest::seconds;
  using WeaponTest::SetUp;
  using WeaponTest::weaponCamera;
  using WeaponTest::world;
  engine::render::Camera* worldCamera() const { return camera->getComponent<engine::render::Camera>(); }
  game::genericShooter* smg() const { return shooter(weapon_test::slotOf("smg")); }
};

TEST(Comfort, TheFieldOfViewReachesThePlayerCameraAndTheAimZoomKeepsItsProportion) {
  struct Case {
    float setting;  // 0: nothing stored
    float expected;
  };
  for (const Case c : {Case{0.0f, 65.0f}, Case{90.0f, 90.0f}, Case{50.0f, 50.0f}, Case{500.0f, 100.0f}}) {
    SCOPED_TRACE(c.setting);
    Armed a;
    a.SetUp();
    if (c.setting > 0.0f) game::GameConfiguration::SetFloatGameKeyValue(CS::fieldOfViewKey, c.setting);
    a.armAndSettle();
    a.seconds(3.0f);
    game::genericShooter* gun = a.smg();
    EXPECT_NEAR(a.worldCamera()->fieldOfView, gun->normalFOV * c.expected / 65.0f, 0.25f);
    a.input.hold("Aim");
    a.seconds(3.0f);
    EXPECT_NEAR(a.worldCamera()->fieldOfView, gun->aimFOV * c.expected / 65.0f, 0.25f);
    // Changed in play, it applies without a restart.
    a.input.release("Aim");
    CS::setFieldOfView(80.0f);
    a.seconds(3.0f);
    EXPECT_NEAR(a.worldCamera()->fieldOfView, gun->normalFOV * 80.0f / 65.0f, 0.25f);
  }
}

TEST(Comfort, HeadBobOffKeepsTheHeadStillWhileWalkingAndOnLetsItMove) {
  Armed a;
  a.SetUp();
  a.armAndSettle();
  engine::GameObject* head = a.player->findChild("Head");
  ASSERT_NE(head, nullptr);
  const engine::Vec3 rest{0.0f};  // where the template puts the head holder
  // Walks a while and answers how far the head holder strayed from its rest at most.
  auto walk = [&] {
    float most = 0.0f;
    a.input.setAxis("Vertical", 1.0f);
    for (int i = 0; i < 90; ++i) {
      a.frames(1);
      most = std::max(most, glm::length(head->localPosition() - rest));
    }
    a.input.setAxis("Vertical", 0.0f);
    a.seconds(1.0f);
    return most;
  };
  EXPECT_GT(walk(), 0.005f) << "the bob is on by default";
  CS::setHeadBob(false);
  EXPECT_FLOAT_EQ(walk(), 0.0f);
  EXPECT_EQ(head->localRotation(), engine::Quat(1, 0, 0, 0));
  CS::setHeadBob(true);
  EXPECT_GT(walk(), 0.002f) << "and comes back when switched on again";
}

TEST(Comfort, ShakeOffStillsTheWeaponKickAndLeavesTheRandomSequenceAlone) {
  // The model's jolt on one shot, and the next random number drawn after it.
  auto shot = [](bool shake) {
    Armed a;
    a.SetUp();
    CS::setScreenShake(shake);
    a.armAndSettle();
    game::genericShooter* gun = a.smg();
    const engine::Vec3 before = gun->gameObject().localPosition();
    const int rounds = gun->currentammo;
    gun->fire();
    EXPECT_EQ(gun->currentammo, rounds - 1) << "the shot went";
    const float jolt = glm::length(gun->gameObject().localPosition() - before);
    return std::pair{jolt, a.world.random().range(0.0f, 1.0f)};
  };
  const auto [onJolt, onNext] = shot(true);
  const auto [offJolt, offNext] = shot(false);
  EXPECT_GT(onJolt, 0.005f);
  EXPECT_FLOAT_EQ(offJolt, 0.0f);
  EXPECT_EQ(onNext, offNext) << "the shot drew the same numbers";
}

}  // namespace

namespace {

TEST(Comfort, TheGyroTurnsThePlayerOnlyWhileItsSettingIsOnAndNoPanelShows) {
  Armed a;
  a.SetUp();
  a.armAndSettle();
  auto& gyro = a.world.system<engine::Input>().addSource<engine::Gyro>();
  game::playerrotate* body = a.player->getComponent<game::playerrotate>();
  // The yaw the body gains over half a second of a steady turn to the right.
  auto turn = [&] {
    const float before = body->rotationX;
    for (int i = 0; i < 30; ++i) {
      gyro.rate(1.0f, 0.0f);
      a.frames(1);
    }
    return body->rotationX - before;
  };
  EXPECT_FLOAT_EQ(turn(), 0.0f) << "off by default";
  CS::setGyro(true);
  a.frames(1);
  const float on = turn();
  EXPECT_GT(on, 1.0f);
  CS::setGyroSensitivity(2.0f);
  a.frames(1);
  EXPECT_NEAR(turn(), 2.0f * on, 0.05f * on) << "its own sensitivity";
  // A panel (the pause panel is one) holds it back.
  engine::GameObject* pause = a.world.createObject("Pause");
  pause->addComponent<engine::ui::Modal>();
  EXPECT_FLOAT_EQ(turn(), 0.0f);
  pause->setActive(false);
  CS::setGyro(false);
  a.frames(1);
  EXPECT_FLOAT_EQ(turn(), 0.0f) << "switched off again";
}

}  // namespace
