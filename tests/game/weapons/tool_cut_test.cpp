// A throw cut short by a weapon switch: the grenade still flies and the weapon comes back ready.
#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace {

using weapon_test::WeaponTest;

class ToolCutTest : public WeaponTest {
 protected:
  void switchWeapon() {
    input.holdKey(engine::Key::LeftBracket);
    frames(1);
    input.releaseKey(engine::Key::LeftBracket);
  }
  // Switches away and back, then fires for half a second: the rounds the smg spent.
  int switchBackAndFire() {
    switchWeapon();
    seconds(1.5f);
    switchWeapon();
    seconds(1.5f);
    EXPECT_EQ(inventory->inHand, weapon_test::slotOf("smg"));
    game::genericShooter* smg = shooter(weapon_test::slotOf("smg"));
    const int before = smg->currentammo;
    input.hold("Fire1");
    seconds(0.5f);
    input.release("Fire1");
    return before - smg->currentammo;
  }
};

TEST_F(ToolCutTest, AThrowCutByASwitchStillThrowsAndTheWeaponComesBackReady) {
  armAndSettle();
  engine::GameObject* thrower =
      slot(weapon_test::slotOf("smg"))->getComponent<game::genericShooter>()->grenadethrower.get();
  ASSERT_NE(thrower, nullptr);
  const int grenades = inventory->grenade;
  tap("ThrowGrenade");
  frames(2);
  ASSERT_TRUE(thrower->activeSelf());
  EXPECT_GT(switchBackAndFire(), 2) << "the smg stayed put away after the cut throw";
  EXPECT_EQ(inventory->grenade, grenades - 1);
  EXPECT_FALSE(thrower->activeSelf()) << "the thrower's hand stayed out";
}

}  // namespace
