// The bot's hands on the inventory: a dry weapon (clip and reserve spent) is switched away
// from to one with rounds, through the switch key only; with nothing better carried it
// stays on what it holds rather than cycling.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "engine/input/input.h"
#include "game/weapons/weapon_fixture.h"

namespace {

class AutoplayWeapons : public weapon_test::WeaponTest {
 protected:
  int carried = -1, pistol = -1;

  // The first-run smg out in the hands, spent, with the pistol carried beside it.
  void armWithDrySmg(bool pistolReloads = true) {
    // A pistol with a clip to fill (the first-run keys give it none: its reload never comes).
    if (pistolReloads) set(game::WeaponCatalogue::clipKey("pistol"), 12);
    armAndSettle();
    carried = inventory->inHand;
    pistol = weapon_test::slotOf("pistol");
    ASSERT_NE(carried, pistol);
    ASSERT_TRUE(inventory->HaveWeapons.at(static_cast<std::size_t>(pistol)));
    empty(carried);
    world.system<engine::Input>().addSource<app::Autoplay>(world, 3);
  }
  void empty(int slot) {
    shooter(slot)->currentammo = 0;
    shooter(slot)->ammo = 0;
    inventory->WeaponsAmmo.at(static_cast<std::size_t>(slot)) = 0;
  }
};

TEST_F(AutoplayWeapons, SwitchesFromADryWeaponToOneWithRounds) {
  armWithDrySmg();
  seconds(2.0f);
  EXPECT_EQ(inventory->inHand, pistol);
  EXPECT_GT(inventory->currentammo, 0);
  // And stays there while it has rounds.
  seconds(3.0f);
  EXPECT_EQ(inventory->inHand, pistol);
}

// The HUD shows a reserve ("0 / 120") but the clip never fills: the bot gives up on it
// rather than press reload for good, and goes back to the smg once that has rounds again.
TEST_F(AutoplayWeapons, LeavesAWeaponWhoseReloadNeverComes) {
  armWithDrySmg(false);
  seconds(2.0f);
  ASSERT_EQ(inventory->inHand, pistol);
  ASSERT_EQ(inventory->currentammo, 0);
  ASSERT_GT(inventory->reserveInHand(), 0);
  shooter(carried)->currentammo = 20;
  shooter(carried)->ammo = 100;
  inventory->WeaponsAmmo.at(static_cast<std::size_t>(carried)) = 100;
  seconds(6.0f);
  EXPECT_EQ(inventory->inHand, carried);
}

TEST_F(AutoplayWeapons, StaysPutWhenEverythingCarriedIsDry) {
  armWithDrySmg();
  seconds(2.0f);
  ASSERT_EQ(inventory->inHand, pistol);
  empty(pistol);
  seconds(5.0f);
  EXPECT_EQ(inventory->inHand, pistol) << "no endless cycling between two dry weapons";
}

}  // namespace
