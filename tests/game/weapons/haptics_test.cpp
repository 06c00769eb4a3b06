// What the player feels, through a recording haptic device: a heavy weapon's shot, a blow and
// a blast nearby rumble by their strength; a light weapon, a far blast and the HAPTICS setting
// off give none, and without a device nothing is sent anywhere.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input/haptics.h"
#include "engine/scene/scene_loader.h"
#include "game/player/haptic_feedback.h"
#include "game/player/hit.h"
#include "game/player/player_controller.h"
#include "game/state/comfort_settings.h"
#include "weapon_fixture.h"

namespace haptics_test {

struct Rumble {
  float low, high, seconds;
};

class Recorder final : public engine::Haptics {
 public:
  std::vector<Rumble> got;
  void rumble(float low, float high, float seconds) override { got.push_back({low, high, seconds}); }
};

class Haptics : public weapon_test::WeaponTest {
 protected:
  Recorder recorder;

  void SetUp() override {
    WeaponTest::SetUp();
    world.system<engine::HapticsSystem>().setDevice(&recorder);
  }
  void carry(const std::string& weaponName) {
    const int slot = weapon_test::slotOf(weaponName);
    ASSERT_GE(slot, 0);
    // Stats for a weapon that reads its keys: a loaded clip to fire from.
    set(weaponName + "damage", 50);
    set(weaponName + "clip", 5);
    set(weaponName + "range", 60);
    set(game::GameConfiguration::gameSelectedWeapon, slot);
    arm();
    if (HasFatalFailure()) return;
    land();
    seconds(1.5f);
    ASSERT_EQ(inventory->currentweapon, slot);
  }
  // Holds the trigger until the first shot leaves; returns the rumbles of that frame.
  std::vector<Rumble> firstShot() {
    game::genericShooter* gun = shooter(inventory->currentweapon);
    if (!gun) return {};
    const int before = gun->currentammo;
    recorder.got.clear();
    input.hold("Fire1");
    for (int i = 0; i < 120 && gun->currentammo == before; ++i) frames(1);
    input.release("Fire1");
    EXPECT_EQ(gun->currentammo, before - 1) << "the weapon fired";
    return recorder.got;
  }
};

struct ShotCase {
  const char* weapon;
  float strength;  // 0: none
};

class Shots : public Haptics, public testing::WithParamInterface<ShotCase> {};

TEST_P(Shots, HeavyWeaponsRumbleByTheirStrengthAndLightOnesNot) {
  const ShotCase c = GetParam();
  carry(c.weapon);
  if (HasFatalFailure()) return;
  const std::vector<Rumble> got = firstShot();
  if (c.strength == 0.0f) {
    EXPECT_TRUE(got.empty());
    return;
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].low, c.strength);
  EXPECT_FLOAT_EQ(got[0].high, c.strength * 0.6f);
  EXPECT_GT(got[0].seconds, 0.08f);
}

INSTANTIATE_TEST_SUITE_P(Weapons, Shots,
                         testing::Values(ShotCase{"shotgun", 0.7f}, ShotCase{"RPG", 1.0f}, ShotCase{"sniper", 0.6f},
                                         ShotCase{"pistol", 0.0f}, ShotCase{"smg", 0.0f}),
                         [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.weapon); });

TEST_F(Haptics, ABlowRumblesByItsDamageUpToFullAtEighty) {
  spawn(player_test::kOpen, 1000);
  frames(1);
  for (const auto& [damage, strength] : {std::pair{20.0f, 0.25f}, {40.0f, 0.5f}, {200.0f, 1.0f}}) {
    recorder.got.clear();
    pc->ApplyDamage1(game::Hit{.amount = damage});
    ASSERT_EQ(recorder.got.size(), 1u) << damage;
    EXPECT_FLOAT_EQ(recorder.got[0].low, strength) << damage;
  }
}

TEST_F(Haptics, ABlastNearbyRumblesMoreTheCloserItIs) {
  spawn(player_test::kOpen, 100000);
  land();
  // The barrel blast's radius is 5, so it is felt out to 15 m; 9 m off it is 0.4, 3 m off 0.8.
  float last = 0.0f;
  for (const auto& [distance, strength] : {std::pair{20.0f, 0.0f}, {9.0f, 0.4f}, {3.0f, 0.8f}}) {
    SCOPED_TRACE(distance);
    recorder.got.clear();
    const engine::Vec3 at = player->position() + engine::Vec3(0.0f, 0.0f, distance);
    ASSERT_NE(engine::instantiate(world, engine::TemplateRef{"templates/weapons/explosion_barrel.json"}, at), nullptr);
    frames(1);
    float felt = 0.0f;
    for (const Rumble& r : recorder.got)
      if (r.high < r.low * 0.5f) felt = r.low;  // the blast's own (a blow is nearly even)
    EXPECT_NEAR(felt, strength, 0.02f);
    EXPECT_GE(felt, last);
    last = felt;
  }
}

TEST_F(Haptics, TheSettingOffOrNoDeviceGivesNone) {
  spawn(player_test::kOpen, 1000);
  frames(1);
  game::ComfortSettings::setHaptics(false);
  pc->ApplyDamage1(game::Hit{.amount = 50.0f});
  game::HapticFeedback::shot(world, 1.0f);
  game::HapticFeedback::blast(world, 1.0f, 5.0f);
  EXPECT_TRUE(recorder.got.empty());

  game::ComfortSettings::setHaptics(true);
  EXPECT_TRUE(game::ComfortSettings::haptics());
  world.system<engine::HapticsSystem>().setDevice(nullptr);
  pc->ApplyDamage1(game::Hit{.amount = 50.0f});
  EXPECT_TRUE(recorder.got.empty());
}

}  // namespace haptics_test
