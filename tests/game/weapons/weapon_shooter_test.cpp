// The carried firearm on the real player: stats from the store's keys, the rate of fire set
// by the fire clip, reloads from the reserve, the dry click, the aim zoom of both cameras
// and the spread handed to the shot resolution.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animation.h"
#include "game/weapons/blaster.h"
#include "game/weapons/camera_shake.h"
#include "weapon_fixture.h"

namespace weapon_test {

// The store's stats go to the firearm and from there to the raycastfire that resolves the shot, so
// both must show the same 60 and 150.
TEST_F(WeaponTest, TheCarriedWeaponTakesItsStatsFromTheStoreKeys) {
  armAndSettle();
  game::genericShooter* smg = shooter(slotOf("smg"));
  ASSERT_NE(smg, nullptr);
  EXPECT_FLOAT_EQ(smg->damage, 60.0f);
  EXPECT_FLOAT_EQ(smg->range, 150.0f);
  EXPECT_EQ(smg->currentammo, 40);
  EXPECT_EQ(smg->clipSize, 40);
  game::raycastfire* firer = smg->weaponfirer.get();
  ASSERT_NE(firer, nullptr);
  EXPECT_FLOAT_EQ(firer->damage, 60.0f);
  EXPECT_FLOAT_EQ(firer->range, 150.0f);
  EXPECT_EQ(firer->projectilecount, smg->projectilecount);
  EXPECT_TRUE(crosshair->activeSelf());
}

// The pistol is selected but has no stat keys, so damage, range and clip all come out as 0.
TEST_F(WeaponTest, MissingKeysGiveAnUnloadedWeapon) {
  set(game::GameConfiguration::gameSelectedWeapon, slotOf("pistol"));
  armAndSettle();
  game::genericShooter* pistol = shooter(slotOf("pistol"));
  EXPECT_FLOAT_EQ(pistol->damage, 0.0f);
  EXPECT_FLOAT_EQ(pistol->range, 0.0f);
  EXPECT_EQ(pistol->clipSize, 0);
  // An empty clip with reserve would reload, but there is nothing it could load: it must not
  // sit reloading and hold the switch.
  seconds(3.0f);
  EXPECT_FALSE(pistol->isreloading);
  EXPECT_TRUE(inventory->canswitch);
  // Nor may it fire from a clip it never had: it is dry and only clicks.
  input.hold("Fire1");
  seconds(1.0f);
  input.release("Fire1");
  EXPECT_EQ(pistol->currentammo, 0);
  EXPECT_FALSE(pistol->canfire);
}

TEST_F(WeaponTest, HoldingFireShootsAtTheFireClipsRate) {
  armAndSettle();
  game::genericShooter* smg = shooter(slotOf("smg"));
  const auto* anim = slot(slotOf("smg"))->getComponent<engine::Animation>();
  // The clip's length divided by its play speed is the time between shots: a 0.3 second clip at
  // speed 2 gives 0.15 seconds.
  const float period = anim->clipLength(smg->fireAnim) / smg->fireAnimSpeed;
  ASSERT_GT(period, 0.0f);
  // Frames are whole: a shot can start only on the first frame after the clip ended.
  const float framePeriod = std::ceil(period / kFrame - 1e-4f) * kFrame;

  input.hold("Fire1");
  const int before = smg->currentammo;
  seconds(1.0f);
  input.release("Fire1");
  const int shots = before - smg->currentammo;
  // The first shot falls at the start of the second, so the count can be one more than the
  // division gives; with a frame period of 0.1 that is 10 or 11.
  EXPECT_NEAR(shots, 1.0f / framePeriod, 1.0f);
  EXPECT_GT(shots, 3);
  // Released, it stops.
  const int after = smg->currentammo;
  seconds(0.5f);
  EXPECT_EQ(smg->currentammo, after);
  EXPECT_EQ(ammoText->text, std::to_string(after) + " / " + std::to_string(smg->ammo));
}

// A reload drops what is left in the clip and takes a new one from the reserve: with 3 left of 30
// and 100 in reserve it ends at 30 and 70, not 73. With only 12 in reserve the clip gets 12, not
// 15, and the reserve is 0.
TEST_F(WeaponTest, ReloadTakesAFullClipFromTheReserveAndHoldsTheSwitch) {
  struct Case {
    int left, clip, reserve, clipAfter, reserveAfter;
  };
  armAndSettle();
  game::genericShooter* smg = shooter(slotOf("smg"));
  const float length = slot(slotOf("smg"))->getComponent<engine::Animation>()->clipLength(smg->reloadAnim);
  ASSERT_GT(length, 0.0f);
  for (const Case c : {Case{3, 30, 100, 30, 70}, Case{3, 30, 12, 12, 0}}) {
    SCOPED_TRACE(std::to_string(c.reserve));
    smg->currentammo = c.left;
    smg->clipSize = c.clip;
    smg->ammo = c.reserve;
    input.press("Reload");
    frames(1);
    EXPECT_TRUE(smg->isreloading);
    EXPECT_FALSE(inventory->canswitch);
    EXPECT_FALSE(pc->canclimb);
    // The rounds move at half of the reload clip, but the weapon stays in the reload until the
    // clip ends; the extra 0.05 seconds step just past each mark.
    seconds(length * 0.5f + 0.05f);
    EXPECT_EQ(smg->currentammo, c.clipAfter);
    EXPECT_EQ(smg->ammo, c.reserveAfter);
    EXPECT_EQ(inventory->WeaponsAmmo[slotOf("smg")], c.reserveAfter);
    EXPECT_TRUE(smg->isreloading);
    seconds(length * 0.5f + 0.05f);
    EXPECT_FALSE(smg->isreloading);
    EXPECT_TRUE(inventory->canswitch);
    EXPECT_TRUE(pc->canclimb);
  }

  // A full clip does not reload.
  smg->ammo = 50;
  // The reserve of 50 leaves the full clip as the only reason to refuse.
  smg->currentammo = smg->clipSize;
  input.press("Reload");
  frames(1);
  EXPECT_FALSE(smg->isreloading);
}

TEST_F(WeaponTest, ADryWeaponRefusesToReloadAndOnlyClicks) {
  armAndSettle();
  game::genericShooter* smg = shooter(slotOf("smg"));
  engine::AudioSource* handling = smg->myAudioSource.get();
  ASSERT_NE(handling, nullptr);
  // Clip and reserve must both be 0: an empty clip alone would reload by itself, as the end of
  // this test shows.
  smg->currentammo = 0;
  smg->ammo = 0;
  input.press("Reload");
  frames(1);
  EXPECT_FALSE(smg->isreloading);
  EXPECT_FALSE(smg->canreload);
  EXPECT_FALSE(handling->isPlaying()) << "no click without the trigger";

  input.hold("Fire1");
  frames(1);
  EXPECT_TRUE(handling->isPlaying());
  EXPECT_EQ(handling->clip.name, "weapon_empty_click");
  // Half a second is time for several shots, so this also shows that the clip does not go below 0.
  seconds(0.5f);
  EXPECT_EQ(smg->currentammo, 0);
  EXPECT_FALSE(smg->canfire);
  EXPECT_FALSE(crosshair->activeSelf());
  input.release("Fire1");

  // Rounds come back into the reserve (a resupply): the weapon loads and fires again.
  smg->ammo = 100;
  // Reload is not pressed here; the empty clip is refilled once there is a reserve. With the clip
  // of 40 the reserve goes from 100 to 60.
  seconds(4.0f);
  EXPECT_EQ(smg->currentammo, smg->clipSize);
  EXPECT_EQ(smg->ammo, 100 - smg->clipSize);
  input.hold("Fire1");
  seconds(0.5f);
  EXPECT_LT(smg->currentammo, smg->clipSize);
}

TEST_F(WeaponTest, AimingZoomsBothCamerasTightensTheSpreadAndHidesTheCrosshair) {
  arm();
  // Has to be in place before land() runs frames; armAndSettle() would leave no room for it
  // between the steps.
  shooter(slotOf("smg"))->weaponcamera = weaponCamera;
  land();
  seconds(1.5f);
  game::genericShooter* smg = shooter(slotOf("smg"));
  auto* world_camera = camera->getComponent<engine::render::Camera>();
  EXPECT_NEAR(world_camera->fieldOfView, 65.0f, 0.01f);
  EXPECT_TRUE(crosshair->activeSelf());

  input.hold("Aim");
  // Spread and crosshair change within two frames, while the fields of view move gradually, hence
  // the three seconds and the wider tolerance further down.
  frames(2);
  EXPECT_FLOAT_EQ(smg->inaccuracy, smg->spreadAim);
  EXPECT_FLOAT_EQ(smg->weaponfirer->inaccuracy, smg->spreadAim);
  EXPECT_FALSE(crosshair->activeSelf());
  seconds(3.0f);
  EXPECT_NEAR(world_camera->fieldOfView, 45.0f, 0.2f);
  EXPECT_NEAR(weaponCamera->fieldOfView, 20.0f, 0.2f);
  EXPECT_LT(glm::length(slot(slotOf("smg"))->localPosition() - smg->aimposition), 1e-3f);
  // Aimed shots still leave the middle of the view, under the crosshair.
  const engine::GameObject& origin = smg->weaponfirer->gameObject();
  // The weapon has just moved to aimposition, and its ray origin must still coincide with the
  // camera; 0.9999 allows less than one degree between the two directions.
  EXPECT_LT(glm::length(origin.position() - camera->position()), 0.01f);
  EXPECT_GT(glm::dot(origin.forward(), camera->forward()), 0.9999f);

  input.release("Aim");
  frames(2);
  EXPECT_FLOAT_EQ(smg->weaponfirer->inaccuracy, smg->spreadNormal);
  EXPECT_TRUE(crosshair->activeSelf());
  seconds(3.0f);
  EXPECT_NEAR(world_camera->fieldOfView, 65.0f, 0.2f);
  EXPECT_NEAR(weaponCamera->fieldOfView, 32.0f, 0.2f);
}

}  // namespace weapon_test

namespace weapon_test {

TEST_F(WeaponTest, ThePumpActionWaitsForThePumpBetweenShots) {
  set(game::GameConfiguration::gameSelectedWeapon, 0);  // no carried weapon but this one
  set("shotgundamage", 90);
  set("shotgunclip", 6);
  set("shotgunrange", 40);
  arm();
  land();
  engine::GameObject* root = player->findChild("Head/Camera/WeaponRoot");
  // Created inactive so that its parts can be wired up first; setActive(true) then loads the stats
  // at once, before another frame runs.
  engine::GameObject* gun = world.createInactiveObject("Shotgun", root);
  auto* anim = gun->addComponent<engine::Animation>();
  anim->clips = {"data/anim/weapon_shotgun.json"};
  anim->playAutomatically = false;
  engine::GameObject* origin = world.createObject("RayOrigin", gun);
  origin->addComponent<game::raycastfire>();
  auto* pump = gun->addComponent<game::blaster>();
  pump->weaponName = "shotgun";
  pump->fireAnim = "fire";
  pump->pumpAnim = "pump";
  pump->readyAnim = "ready";
  pump->pumpSound = engine::AssetRef{"reload_shell"};
  pump->rayfirer = origin;
  pump->myAudioSource = gun->addComponent<engine::AudioSource>();
  gun->setActive(true);
  EXPECT_FLOAT_EQ(pump->damage, 90.0f) << "loaded at creation";
  EXPECT_EQ(pump->ammo, 200);
  seconds(1.0f);
  ASSERT_EQ(pump->clipSize, 6);
  EXPECT_FLOAT_EQ(pump->weaponfirer->range, 40.0f);

  // One cycle is the fire clip plus the pump clip, and the first shot falls at its start, taking
  // the clip from 6 to 5.
  const float period = anim->clipLength("fire") + anim->clipLength("pump");
  ASSERT_GT(anim->clipLength("pump"), 0.0f);
  input.hold("Fire1");
  frames(1);
  EXPECT_EQ(pump->currentammo, 5);
  seconds(anim->clipLength("fire") + 0.05f);
  EXPECT_TRUE(anim->isPlaying("pump"));
  EXPECT_EQ(pump->currentammo, 5) << "no shot during the pump";
  // Shots two and three fall at one and two periods, giving 5 - 2 = 3; the fourth would need a
  // third pump to end.
  seconds(period * 2.0f);
  input.release("Fire1");
  EXPECT_EQ(pump->currentammo, 3);
}

}  // namespace weapon_test

namespace weapon_test {

TEST_F(WeaponTest, RunningStopsFiringAndAimingAndHidesTheCrosshair) {
  armAndSettle();
  game::genericShooter* smg = shooter(slotOf("smg"));
  input.setAxis("Vertical", 1.0f);
  input.hold("Fire2");
  seconds(0.5f);
  ASSERT_TRUE(pc->running);
  const int before = smg->currentammo;
  input.hold("Fire1");
  input.hold("Aim");
  seconds(0.5f);
  EXPECT_EQ(smg->currentammo, before);
  EXPECT_FALSE(smg->canfire);
  EXPECT_FALSE(crosshair->activeSelf());
  // The zoom target stays at the normal field although "Aim" is held.
  EXPECT_FLOAT_EQ(smg->nextField, smg->normalFOV);

  // Stopping brings the trigger back.
  input.release("Fire2");
  input.release("Aim");
  input.setAxis("Vertical", 0.0f);
  // "Fire1" has been held all along, so firing resumes without a new press.
  seconds(0.5f);
  EXPECT_LT(smg->currentammo, before);
}

}  // namespace weapon_test

namespace weapon_test {

TEST_F(WeaponTest, AThrowNeedsAGrenadeAndASecondSinceTheLast) {
  armAndSettle();
  engine::GameObject* thrower = world.createObject("Thrower", slot(slotOf("smg")));
  thrower->setActive(false);
  shooter(slotOf("smg"))->grenadethrower = thrower;
  auto level = [&] { return static_cast<float>(world.time().timeSinceLevelLoad()); };

  input.press("ThrowGrenade");
  frames(1);
  const float first = inventory->lastGrenade;
  EXPECT_NEAR(first, level(), 0.02f);
  seconds(0.5f);
  input.press("ThrowGrenade");
  frames(1);
  EXPECT_FLOAT_EQ(inventory->lastGrenade, first) << "within a second of the last";
  // 0.5 and 0.6 seconds make about 1.1 since the first throw. The refused press in between must
  // not restart the wait, or this one would be refused too.
  seconds(0.6f);
  input.press("ThrowGrenade");
  frames(1);
  EXPECT_GT(inventory->lastGrenade, first + 1.0f);

  const float last = inventory->lastGrenade;
  inventory->grenade = 0;
  // Waits well past the one-second limit, so the empty count is the only reason left to refuse.
  seconds(1.5f);
  input.press("ThrowGrenade");
  frames(1);
  EXPECT_FLOAT_EQ(inventory->lastGrenade, last) << "no grenade left";
}

}  // namespace weapon_test

namespace weapon_test {

// The m64C needs its flag of 1 to be reached by the switch key, and its stat keys to have a round
// to fire.
TEST_F(WeaponTest, TheShotOriginShakeFollowsTheWeaponThatFires) {
  set("m64C", 1);
  set("m64Cdamage", 40);
  set("m64Cclip", 20);
  set("m64Crange", 150);
  armAndSettle();
  auto* shake = world.findObjectOfType<game::CameraShake>();
  ASSERT_NE(shake, nullptr);
  game::raycastfire* smgOrigin = shooter(slotOf("smg"))->weaponfirer.get();
  // Taken before the first shot, so that it is the position without shake.
  const engine::Vec3 smgRest = smgOrigin->gameObject().localPosition();
  tap("Fire1");
  EXPECT_EQ(shake->camTransform.get(), smgOrigin);

  input.pressKey(engine::Key::LeftBracket);
  seconds(1.5f);
  ASSERT_TRUE(slot(slotOf("m64C"))->activeSelf());
  tap("Fire1");
  EXPECT_EQ(shake->camTransform.get(), shooter(slotOf("m64C"))->weaponfirer.get())
      << "the carried weapon's origin shakes";
  EXPECT_LT(glm::length(smgOrigin->gameObject().localPosition() - smgRest), 1e-6f) << "the old one is left at rest";
}

}  // namespace weapon_test
