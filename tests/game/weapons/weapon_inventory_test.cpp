// The in-session inventory on the real player: its slot table made from the weapon catalogue,
// the carried slot by mode and selection, the switching rotation from the inventory flags
// (which no other key joins), left-bracket switching (with its one-pass end), the ammunition
// and grenade texts, the grenade pickup, and a session without a catalogue.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/collider.h"
#include "game/session/wave_manager.h"
#include "game/weapons/grenade_pickup.h"
#include "game/weapons/special_weapon.h"
#include "weapon_fixture.h"

namespace weapon_test {

// A reserve of 0 is still a figure and is shown; a reserve of -1 blanks the whole label, clip
// included.
TEST(AmmoLabel, ShowsClipSlashReserveOrNothing) {
  EXPECT_EQ(game::ammoLabel(12, 240), "12 / 240");
  EXPECT_EQ(game::ammoLabel(0, 0), "0 / 0");
  EXPECT_EQ(game::ammoLabel(30, -1), "");
}

// Level types 0 and 5 go by the stored selection, while 1 and 2 override it with the catalogue's
// bonus and survival slots: with the pistol selected, type 1 still brings up bonusSlot().
TEST_F(WeaponTest, TheModeOrTheStoreSelectionPicksTheCarriedSlot) {
  struct Case {
    int levelType, selected, slot;
  };
  const int smg = slotOf("smg"), pistol = slotOf("pistol"), shotgun2 = slotOf("shotgun2"), m64c = slotOf("m64C");
  for (const Case c : {Case{0, smg, smg}, Case{0, pistol, pistol}, Case{0, shotgun2, shotgun2}, Case{0, m64c, m64c},
                       Case{5, pistol, pistol}, Case{1, pistol, catalogue().bonusSlot()},
                       Case{2, pistol, catalogue().survivalSlot()}}) {
    SCOPED_TRACE("level type " + std::to_string(c.levelType) + " selected " + std::to_string(c.selected));
    testing_support::GameWorld other;
    // Each case in a world of its own, with the keys of the test.
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameLevelTypeKey, c.levelType);
    set(game::GameConfiguration::gameSelectedWeapon, c.selected);
    set("smg", 1);
    set("pistol", 1);
    set(game::GameConfiguration::gameHealthKey, 100);
    // The keys are written before the player is instantiated, because the slot and grenade checks
    // below read the inventory before a single frame has run.
    engine::World& w = other.world();
    ASSERT_NE(engine::instantiate(w, engine::TemplateRef{"templates/test_arena.json"}), nullptr);
    engine::GameObject* p = engine::instantiate(w, engine::TemplateRef{"templates/player.json"}, player_test::kOpen);
    ASSERT_NE(p, nullptr);
    auto* inv = p->getComponent<game::weaponselector>();
    EXPECT_EQ(inv->currentweapon, c.slot);
    EXPECT_EQ(inv->weaponIndex, c.slot);
    EXPECT_EQ(inv->grenade, 10);
    ASSERT_EQ(inv->Weapons.size(), static_cast<std::size_t>(catalogue().size()));
    // The slot is chosen at once, but its object is shown only after the first selection has run,
    // so visibility is checked after this wait.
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

// No frame runs after arm(), so the weapons are still hidden here. The slot number indexes
// weaponNames, Weapons and WeaponsAmmo alike, so the three lists must keep the catalogue's length
// and order.
TEST_F(WeaponTest, EverySlotOfTheCatalogueHoldsItsWeaponUnderTheHolder) {
  arm();
  const std::vector<game::WeaponSlot>& slots = catalogue().slots();
  ASSERT_EQ(inventory->weaponNames.size(), slots.size());
  ASSERT_EQ(inventory->Weapons.size(), slots.size());
  ASSERT_EQ(inventory->WeaponsAmmo.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const game::WeaponSlot& s = slots[i];
    SCOPED_TRACE(s.weaponName);
    EXPECT_EQ(inventory->weaponNames[i], s.weaponName);
    EXPECT_EQ(inventory->WeaponsAmmo[i], s.reserve);
    engine::GameObject* weapon = inventory->Weapons[i].get();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->parent(), player->findChild("Head/Camera/WeaponRoot"));
    EXPECT_FALSE(weapon->activeSelf()) << "hidden until selected";
    bool ofItsKind = false;
    for (const auto& b : weapon->behaviours())
      ofItsKind = ofItsKind || (b->typeInfo() && b->typeInfo()->name == s.kind);
    EXPECT_TRUE(ofItsKind) << s.kind;
    // The catalogue names the keys: the prefix, and whether the stats are read at all.
    if (const auto* firearm = weapon->getComponent<game::genericShooter>()) {
      EXPECT_EQ(firearm->weaponName, s.weaponName);
      // The two flags are opposites: a slot with statKeys set must have withoutPurchaseInit false,
      // so that the firearm takes its stats from the store.
      EXPECT_EQ(firearm->withoutPurchaseInit, !s.statKeys);
    } else {
      const auto* special = weapon->getComponent<game::specialWeapon>();
      ASSERT_NE(special, nullptr);
      EXPECT_EQ(special->weaponName, s.weaponName);
      EXPECT_FALSE(s.statKeys) << "a special weapon reads no stat keys";
    }
  }
}

TEST_F(WeaponTest, ASlotWhoseTemplateDoesNotBuildStaysEmptyAndSaysWhy) {
  arm();
  game::WeaponSlot broken = *catalogue().find("carbine");
  broken.templatePath = "templates/weapons/no_such_gun.json";
  engine::LogCapture log;
  EXPECT_EQ(game::weaponselector::buildWeapon(world, broken, *player->findChild("Head/Camera/WeaponRoot")), nullptr);
  // The text pins the carbine to slot 9; moving it in the catalogue changes this message.
  EXPECT_EQ(log.count(engine::LogLevel::Error, "slot 9 (carbine) has no weapon"), 1);
}

// The smg's flag is 1 from the first-run keys and the sniper's is set to 1, so both join; the
// pistol's 2 is nonzero but does not count.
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

// A press goes to the next flagged slot above the current one, and past the end it goes on at the
// wrap slot, not at 0. With only smg and pistol flagged, each accepted press swaps the two.
TEST_F(WeaponTest, LeftBracketWalksTheRotationAndWrapsPastTheLowSlots) {
  const int smgSlot = slotOf("smg"), pistolSlot = slotOf("pistol");
  ASSERT_EQ(catalogue().wrapSlot(), pistolSlot);
  armAndSettle();
  ASSERT_TRUE(slot(smgSlot)->activeSelf());
  engine::AudioSource* sounds = inventory->myaudio.get();
  ASSERT_NE(sounds, nullptr);

  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  EXPECT_EQ(inventory->weaponIndex, pistolSlot) << "after the last slot the search goes on at the wrap slot";
  // weaponIndex moves at once, while the objects swap later; canswitch stays false in between.
  EXPECT_FALSE(inventory->canswitch);
  EXPECT_TRUE(sounds->isPlaying());
  EXPECT_EQ(sounds->clip.name, "weapon_switch");
  // A second press while switching does nothing.
  input.pressKey(engine::Key::LeftBracket);
  // If this press were accepted, the index would be back at the smg, since only two slots are in
  // the rotation.
  frames(1);
  EXPECT_EQ(inventory->weaponIndex, pistolSlot);
  seconds(0.5f);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_TRUE(slot(pistolSlot)->activeSelf());
  EXPECT_FALSE(slot(smgSlot)->activeSelf());
  EXPECT_EQ(inventory->currentweapon, smgSlot) << "switching keeps the carried slot";

  input.pressKey(engine::Key::LeftBracket);
  frames(1);
  seconds(0.6f);
  EXPECT_EQ(inventory->weaponIndex, smgSlot);
  EXPECT_TRUE(slot(smgSlot)->activeSelf());
  EXPECT_FALSE(slot(pistolSlot)->activeSelf());

  // Not on a ladder.
  pc->climbladder = true;
  input.pressKey(engine::Key::LeftBracket);
  // An accepted press would clear canswitch and move the index within one frame, as seen above, so
  // one frame is enough to show that it was ignored.
  frames(1);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_EQ(inventory->weaponIndex, smgSlot);
}

// The HUD shows the weapon in the hands with its own clip and reserve, and a switch back brings
// the first weapon's own figures back.
TEST_F(WeaponTest, EachWeaponShowsItsOwnClipAndReserveAcrossSwitches) {
  const int smgSlot = slotOf("smg"), pistolSlot = slotOf("pistol");
  set("pistoldamage", 30);
  set("pistolclip", 12);
  set("pistolrange", 100);
  // The pistol keys must be set before this: without them its clip would be 0 and the label would
  // not read 12.
  armAndSettle();
  frames(2);
  const std::string smgLabel = ammoText->text;
  EXPECT_EQ(smgLabel, game::ammoLabel(40, inventory->WeaponsAmmo.at(static_cast<std::size_t>(smgSlot))));
  for (int round = 0; round < 2; ++round) {
    input.pressKey(engine::Key::LeftBracket);
    seconds(1.5f);
    ASSERT_EQ(inventory->inHand, pistolSlot);
    EXPECT_EQ(ammoText->text, game::ammoLabel(12, inventory->WeaponsAmmo.at(static_cast<std::size_t>(pistolSlot))))
        << "round " << round;
    EXPECT_NE(ammoText->text, smgLabel);
    input.pressKey(engine::Key::LeftBracket);
    seconds(1.5f);
    ASSERT_EQ(inventory->inHand, smgSlot);
    EXPECT_EQ(ammoText->text, smgLabel) << "round " << round << ": the smg came back with other figures";
  }
}

// The riot shield's keys are its own: with one shield protection left ("shield" 1) it once
// counted as in the inventory, and the switch landed on a dry riot shield.
TEST_F(WeaponTest, OneShieldProtectionLeftKeepsTheSwitchOffTheRiotShield) {
  set(game::GameConfiguration::shieldKey, 1);
  armAndSettle();
  const int riot = slotOf("riotshield");
  // slotOf() gives -1 for an unknown name, which the cast below would turn into a huge index.
  ASSERT_GE(riot, 0);
  EXPECT_FALSE(inventory->HaveWeapons.at(static_cast<std::size_t>(riot)));
  std::vector<int> visited;
  for (int press = 0; press < 4; ++press) {
    input.pressKey(engine::Key::LeftBracket);
    frames(1);
    // A press during a switch is ignored, so each switch has to finish before the next press; four
    // presses go round the two-weapon rotation twice.
    seconds(0.6f);
    visited.push_back(inventory->weaponIndex);
    EXPECT_FALSE(slot(riot)->activeSelf());
  }
  EXPECT_EQ(visited, (std::vector<int>{slotOf("pistol"), slotOf("smg"), slotOf("pistol"), slotOf("smg")}));
}

// The smg is still carried with its flag at 0, because the selection picks the first weapon and
// the flags only feed the rotation.
TEST_F(WeaponTest, ASearchThatFindsNothingEndsAfterOnePass) {
  const int smgSlot = slotOf("smg");
  set("smg", 0);
  set("pistol", 0);
  set("knife", 1);  // slot 0: reached only from among the low slots
  armAndSettle();
  // The search runs past the last slot, goes on at the wrap slot and stops after one pass; it does
  // not meet the knife at 0, so the answer is -1.
  EXPECT_EQ(inventory->nextInRotation(smgSlot), -1);
  EXPECT_EQ(inventory->nextInRotation(2), -1) << "from 2 the search passes 3 and then wraps to 4";
  EXPECT_EQ(inventory->nextInRotation(-1), 0);
  input.pressKey(engine::Key::LeftBracket);
  frames(2);
  // A fruitless search must leave the inventory as it was, with canswitch still true; otherwise
  // later presses would be refused.
  EXPECT_EQ(inventory->weaponIndex, smgSlot);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_TRUE(slot(smgSlot)->activeSelf());
}

TEST_F(WeaponTest, TheHudShowsClipSlashReserveAndTheGrenades) {
  const int smgSlot = slotOf("smg");
  armAndSettle();
  game::genericShooter* smg = shooter(smgSlot);
  EXPECT_EQ(ammoText->text, "40 / " + std::to_string(smg->ammo));
  EXPECT_EQ(inventory->WeaponsAmmo[smgSlot], smg->ammo);
  EXPECT_EQ(grenadeText->text, "10");
  inventory->grenade = 7;
  // Written to the inventory's list and not to the firearm, which shows that the label takes its
  // reserve from the list; -1 blanks it, and 5 below brings back "40 / 5" with the clip untouched.
  inventory->WeaponsAmmo[smgSlot] = -1;
  frames(1);
  EXPECT_EQ(grenadeText->text, "7");
  EXPECT_EQ(ammoText->text, "");
  inventory->WeaponsAmmo[smgSlot] = 5;
  frames(1);
  EXPECT_EQ(ammoText->text, "40 / 5");
}

}  // namespace weapon_test

namespace weapon_test {

TEST(GameplayWeapons, ANewPlayerCarriesTheSmgWithItsStatsAndTheHudShowsIt) {
  // These handles are static and not tied to one world, so they are cleared before and after the
  // scene to keep tests apart.
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  // Declared outside the block, so messages logged while the world is torn down are counted too.
  engine::LogCapture logs;
  {
    testing_support::GameWorld game;
    // Only the health is written here; the smg's selection and stats must come from the game's own
    // first-run keys.
    game.store().setInt(game::GameConfiguration::gameHealthKey, 100);
    ASSERT_TRUE(game.loadScene(2));
    game.runSeconds(2.0f);
    engine::World& world = game.world();
    auto* inv = world.findObjectOfType<game::weaponselector>();
    ASSERT_NE(inv, nullptr);
    const int smgSlot = slotOf("smg");
    EXPECT_EQ(inv->currentweapon, smgSlot);
    engine::GameObject* smgObject = inv->Weapons[static_cast<std::size_t>(smgSlot)].get();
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

// A missing catalogue is reported, and the session plays on without weapons.
TEST(GameplayWeapons, WithoutACatalogueTheSessionCarriesNoWeaponsAndPlaysOn) {
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  engine::LogCapture logs;
  // Replaces the catalogue that later lookups see, so it must come before the scene loads and
  // after the log capture starts, and reset() has to follow before other tests look weapons up.
  game::WeaponCatalogue::install(game::WeaponCatalogue::load("data/no_weapons_here.json"));
  {
    testing_support::GameWorld game;
    game.store().setInt(game::GameConfiguration::gameHealthKey, 100);
    ASSERT_TRUE(game.loadScene(2));
    auto& input = game.world().system<engine::Input>().addSource<engine::ScriptedInput>();
    game.runSeconds(1.0f);
    // Firing and switching are both tried with an empty slot table, the case where an unchecked
    // index would fail.
    input.hold("Fire1");
    input.pressKey(engine::Key::LeftBracket);
    game.runSeconds(1.0f);
    auto* inv = game.world().findObjectOfType<game::weaponselector>();
    ASSERT_NE(inv, nullptr);
    EXPECT_TRUE(inv->Weapons.empty());
    EXPECT_EQ(inv->nextInRotation(inv->weaponIndex), -1);
    EXPECT_EQ(inv->grenadetext->text, "10");
    EXPECT_FALSE(game::GameConfiguration::HasKey("smg")) << "no weapon keys without a catalogue";
    EXPECT_GT(game::GameConfiguration::GetIntegerGameKeyValue(game::GameConfiguration::gameCashKey), 0)
        << "the other first-run keys are written";
  }
  game::WeaponCatalogue::reset();
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  int reported = 0;
  // Exactly one record must name the path: playing on without weapons must not repeat the report.
  for (const auto& r : logs.records())
    if (r.level == engine::LogLevel::Error && r.tag == "weapons" &&
        r.message.find("data/no_weapons_here.json") != std::string::npos)
      ++reported;
  EXPECT_EQ(reported, 1);
}

TEST_F(WeaponTest, AGrenadePickupGivesOneGrenadeOnceAndGoes) {
  armAndSettle();
  engine::GameObject* pickup = world.createObject("GrenadePickup");
  pickup->setPosition(player->position() + engine::Vec3(0, 1, 3));
  auto* trigger = pickup->addComponent<engine::BoxCollider>();
  // The trigger reaches 0.75 to each side of its centre, so with the pickup 3 units ahead the
  // player starts outside it.
  trigger->size = engine::Vec3(1.5f);
  trigger->isTrigger = true;
  pickup->addComponent<game::grenadepickup>();
  // The handle turns false once its object is destroyed, so the check below does not touch a dead
  // pointer.
  engine::Handle<engine::GameObject> handle = pickup;
  frames(5);
  EXPECT_EQ(inventory->grenade, 10) << "not in reach yet";
  player->setPosition(player->position() + engine::Vec3(0, 0, 3));
  // Ten frames at the pickup's spot still add only one grenade, 10 to 11.
  frames(10);
  EXPECT_EQ(inventory->grenade, 11);
  EXPECT_FALSE(handle);
  EXPECT_GT(inventory->myaudioSource->oneShotCount(), 0);
}

}  // namespace weapon_test
