// The in-session inventory on the real player: its slot table, the carried slot by mode and
// selection, the switching rotation from the inventory flags, left-bracket switching (with
// its one-pass end), the ammunition and grenade texts and the grenade pickup.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/session/wave_manager.h"
#include "game/weapons/grenade_pickup.h"
#include "game/weapons/special_weapon.h"
#include "weapon_fixture.h"

namespace weapon_test {

TEST(AmmoLabel, ShowsClipSlashReserveOrNothing) {
  EXPECT_EQ(game::ammoLabel(12, 240), "12 / 240");
  EXPECT_EQ(game::ammoLabel(0, 0), "0 / 0");
  EXPECT_EQ(game::ammoLabel(30, -1), "");
}

TEST_F(WeaponTest, TheModeOrTheStoreSelectionPicksTheCarriedSlot) {
  struct Case {
    int levelType, selected, slot;
  };
  for (const Case c :
       {Case{0, kSmgSlot, kSmgSlot}, Case{0, kPistolSlot, kPistolSlot}, Case{0, kShotgun2Slot, kShotgun2Slot},
        Case{0, kM64cSlot, kM64cSlot}, Case{5, kPistolSlot, kPistolSlot}, Case{1, kPistolSlot, kBonusSlot},
        Case{2, kPistolSlot, kSurvivalSlot}}) {
    SCOPED_TRACE("level type " + std::to_string(c.levelType) + " selected " + std::to_string(c.selected));
    testing_support::GameWorld other;
    // Each case in a world of its own, with the keys of the test.
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameLevelTypeKey, c.levelType);
    set(game::GameConfiguration::gameSelectedWeapon, c.selected);
    set("smg", 1);
    set("pistol", 1);
    set(game::GameConfiguration::gameHealthKey, 100);
    engine::World& w = other.world();
    ASSERT_NE(engine::instantiate(w, engine::TemplateRef{"templates/test_arena.json"}), nullptr);
    engine::GameObject* p = engine::instantiate(w, engine::TemplateRef{"templates/player.json"}, player_test::kOpen);
    ASSERT_NE(p, nullptr);
    auto* inv = p->getComponent<game::weaponselector>();
    EXPECT_EQ(inv->currentweapon, c.slot);
    EXPECT_EQ(inv->weaponIndex, c.slot);
    EXPECT_EQ(inv->grenade, 10);
    // The modes' own weapons may not be wired yet: a stand-in shows whether that slot is
    // the one brought up.
    ASSERT_EQ(inv->Weapons.size(), static_cast<std::size_t>(kSlotCount));
    auto& carried = inv->Weapons[static_cast<std::size_t>(c.slot)];
    if (!carried) carried = p->findChild("Head/Camera/WeaponRoot/Carbine");
    other.runSeconds(0.6f);
    engine::GameObject* shown = inv->Weapons[static_cast<std::size_t>(c.slot)].get();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->activeSelf());
    for (const auto& weapon : inv->Weapons)
      if (weapon && weapon.get() != shown) {
        EXPECT_FALSE(weapon->activeSelf()) << weapon->name();
      }
  }
}

TEST_F(WeaponTest, TheSlotTableFollowsTheStoresWeaponNumbers) {
  arm();
  const std::vector<std::string> names = {
      "knife",        "baseballbat", "bow",         "crossbow", "pistol",  "revolver", "shotgun", "shotgun2",
      "slugger",      "carbine",     "CQ16",        "SCrifle",  "smg3",    "smg",      "m64C",    "sniper",
      "AMRifle",      "HMG",         "thumper",     "chainsaw", "akimbo",  "shield",   "RPG",     "minigun",
      "flamethrower", "pulser",      "survivalgun", "molotov",  "bonusgun"};
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kSlotCount));
  EXPECT_EQ(inventory->weaponNames, names);
  ASSERT_EQ(inventory->Weapons.size(), names.size());
  ASSERT_EQ(inventory->WeaponsAmmo.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const bool noAmmo = i == kKnifeSlot || i == 1 || i == kChainsawSlot;
    EXPECT_EQ(inventory->WeaponsAmmo[i], noAmmo ? -1 : 0);
    // Every slot holds its weapon under the weapon holder, named by its keys' prefix.
    engine::GameObject* weapon = inventory->Weapons[i].get();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->parent(), player->findChild("Head/Camera/WeaponRoot"));
    const auto* firearm = weapon->getComponent<game::genericShooter>();
    const auto* special = weapon->getComponent<game::specialWeapon>();
    ASSERT_TRUE(firearm || special);
    EXPECT_EQ(firearm ? firearm->weaponName : special->weaponName, names[i]);
    EXPECT_FALSE(weapon->activeSelf()) << "hidden until selected";
  }
}

TEST_F(WeaponTest, OnlyFlagsOfExactlyOneJoinTheRotation) {
  set("pistol", 2);
  set("sniper", 1);
  arm();
  ASSERT_EQ(inventory->HaveWeapons.size(), inventory->Weapons.size());
  for (std::size_t i = 0; i < inventory->HaveWeapons.size(); ++i) {
    const std::string& name = inventory->weaponNames[i];
    EXPECT_EQ(inventory->HaveWeapons[i], name == "smg" || name == "sniper") << name;
  }
}

TEST_F(WeaponTest, LeftBracketWalksTheRotationAndWrapsPastTheLowSlots) {
  armAndSettle();
  ASSERT_TRUE(slot(kSmgSlot)->activeSelf());
  engine::AudioSource* sounds = inventory->myaudio.get();
  ASSERT_NE(sounds, nullptr);

  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  EXPECT_EQ(inventory->weaponIndex, kPistolSlot) << "after 28 the search goes on at 4";
  EXPECT_FALSE(inventory->canswitch);
  EXPECT_TRUE(sounds->isPlaying());
  EXPECT_EQ(sounds->clip.name, "weapon_switch");
  // A second press while switching does nothing.
  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  EXPECT_EQ(inventory->weaponIndex, kPistolSlot);
  seconds(0.5f);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_TRUE(slot(kPistolSlot)->activeSelf());
  EXPECT_FALSE(slot(kSmgSlot)->activeSelf());
  EXPECT_EQ(inventory->currentweapon, kSmgSlot) << "switching keeps the carried slot";

  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  seconds(0.6f);
  EXPECT_EQ(inventory->weaponIndex, kSmgSlot);
  EXPECT_TRUE(slot(kSmgSlot)->activeSelf());
  EXPECT_FALSE(slot(kPistolSlot)->activeSelf());

  // Not on a ladder.
  pc->climbladder = true;
  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_EQ(inventory->weaponIndex, kSmgSlot);
}

TEST_F(WeaponTest, ASearchThatFindsNothingEndsAfterOnePass) {
  set("smg", 0);
  set("pistol", 0);
  set("knife", 1);  // slot 0: reached only from among the low slots
  armAndSettle();
  EXPECT_EQ(inventory->nextInRotation(kSmgSlot), -1);
  EXPECT_EQ(inventory->nextInRotation(2), -1) << "from 2 the search passes 3 and then wraps to 4";
  EXPECT_EQ(inventory->nextInRotation(-1), 0);
  input.pressKey(engine::Key::LeftBracket);
  frames(2);
  EXPECT_EQ(inventory->weaponIndex, kSmgSlot);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_TRUE(slot(kSmgSlot)->activeSelf());
}

TEST_F(WeaponTest, TheHudShowsClipSlashReserveAndTheGrenades) {
  armAndSettle();
  game::genericShooter* smg = shooter(kSmgSlot);
  EXPECT_EQ(ammoText->text, "40 / " + std::to_string(smg->ammo));
  EXPECT_EQ(inventory->WeaponsAmmo[kSmgSlot], smg->ammo);
  EXPECT_EQ(grenadeText->text, "10");
  inventory->grenade = 7;
  inventory->WeaponsAmmo[kSmgSlot] = -1;
  frames(1);
  EXPECT_EQ(grenadeText->text, "7");
  EXPECT_EQ(ammoText->text, "");
  inventory->WeaponsAmmo[kSmgSlot] = 5;
  frames(1);
  EXPECT_EQ(ammoText->text, "40 / 5");
}

}  // namespace weapon_test

namespace weapon_test {

TEST(GameplayWeapons, ANewPlayerCarriesTheSmgWithItsStatsAndTheHudShowsIt) {
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  engine::LogCapture logs;
  {
    testing_support::GameWorld game;
    game.store().setInt(game::GameConfiguration::gameHealthKey, 100);
    ASSERT_TRUE(game.loadScene(2));
    game.runSeconds(2.0f);
    engine::World& world = game.world();
    auto* inv = world.findObjectOfType<game::weaponselector>();
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->currentweapon, kSmgSlot);
    engine::GameObject* smgObject = inv->Weapons[kSmgSlot].get();
    ASSERT_NE(smgObject, nullptr);
    EXPECT_TRUE(smgObject->activeInHierarchy());
    auto* smg = smgObject->getComponent<game::genericShooter>();
    EXPECT_FLOAT_EQ(smg->damage, 60.0f);
    EXPECT_EQ(smg->clipSize, 40);
    ASSERT_NE(inv->ammotext.get(), nullptr);
    EXPECT_EQ(inv->ammotext->text, "40 / " + std::to_string(smg->ammo));
    ASSERT_NE(inv->grenadetext.get(), nullptr);
    EXPECT_EQ(inv->grenadetext->text, "10");
    ASSERT_NE(game::WaveManager::instance.get(), nullptr);
    EXPECT_FALSE(game::WaveManager::instance->bloodExplosion.empty());
  }
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  EXPECT_EQ(logs.count(engine::LogLevel::Error), 0);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "weapon"), 0);
}

TEST_F(WeaponTest, AGrenadePickupGivesOneGrenadeOnceAndGoes) {
  armAndSettle();
  engine::GameObject* pickup = world.createObject("GrenadePickup");
  pickup->setPosition(player->position() + engine::Vec3(0, 1, 3));
  auto* trigger = pickup->addComponent<engine::BoxCollider>();
  trigger->size = engine::Vec3(1.5f);
  trigger->isTrigger = true;
  pickup->addComponent<game::grenadepickup>();
  engine::Handle<engine::GameObject> handle = pickup;
  frames(5);
  EXPECT_EQ(inventory->grenade, 10) << "not in reach yet";
  player->setPosition(player->position() + engine::Vec3(0, 0, 3));
  frames(10);
  EXPECT_EQ(inventory->grenade, 11);
  EXPECT_FALSE(handle);
  EXPECT_GT(inventory->myaudioSource->oneShotCount(), 0);
}

}  // namespace weapon_test
