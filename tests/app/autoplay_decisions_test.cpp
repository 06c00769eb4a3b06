// The bot's decisions in play, situation by situation: when it sets off the grenade charge,
// when it throws a grenade, and when it backs away, goes after a hidden target or strafes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"

namespace {

using engine::Vec3;

TEST(AutoplayDecisions, GrenadeChargeGoesOffAtAGroupWithThePlayerClear) {
  // A charge at the origin with a 5 m blast; the player must stand 7 m (blast and margin) off.
  const Vec3 charge(0.0f, 0.0f, 0.0f);
  const float radius = 5.0f;
  struct Case {
    const char* what;
    Vec3 player;
    std::vector<Vec3> zombies;
    bool wanted;
  };
  const std::vector<Case> cases{
      {"two in the blast, player far", {20, 0, 0}, {{1, 0, 0}, {0, 0, 3}}, true},
      {"one in the blast", {20, 0, 0}, {{1, 0, 0}, {0, 0, 9}}, false},
      {"none about", {20, 0, 0}, {}, false},
      {"two in the blast, player inside it", {3, 0, 0}, {{1, 0, 0}, {0, 0, 3}}, false},
      {"two in the blast, player inside the margin", {6, 0, 0}, {{1, 0, 0}, {0, 0, 3}}, false},
      {"two in the blast, player just beyond the margin", {7.5f, 0, 0}, {{1, 0, 0}, {0, 0, 3}}, true},
      // Height does not count: a zombie on a step above the charge is in its blast.
      {"two in the blast, one higher up", {0, 4, 20}, {{1, 3, 0}, {-2, 0, 0}}, true},
      {"a crowd just outside the blast", {20, 0, 0}, {{5.5f, 0, 0}, {0, 0, -5.5f}, {-6, 0, 0}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::chargeWorthSettingOff(c.player, charge, radius, c.zombies), c.wanted) << c.what;
}

TEST(AutoplayDecisions, GrenadeGoesAtAGroupInSightWithinThrowingDistance) {
  const Vec3 target(0.0f, 0.0f, 10.0f);
  const std::vector<Vec3> group{target, {1, 0, 10}, {0, 0, 12}};
  const std::vector<Vec3> pair{target, {1, 0, 10}, {0, 0, 30}};
  struct Case {
    const char* what;
    float distance;
    bool visible;
    std::vector<Vec3> zombies;
    bool wanted;
  };
  const std::vector<Case> cases{
      {"three together, in sight, 10 m off", 10.0f, true, group, true},
      {"three together, out of sight", 10.0f, false, group, false},
      {"three together, too near to throw", 3.0f, true, group, false},
      {"three together, too far to throw", 30.0f, true, group, false},
      {"two together and one far off", 10.0f, true, pair, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::grenadeWorthThrowing(c.distance, c.visible, target, c.zombies), c.wanted) << c.what;
}

TEST(AutoplayDecisions, FootingBacksAwayHuntsOrStrafes) {
  using app::Footing;
  struct Case {
    const char* what;
    bool pushed, cannotShoot, haveTarget;
    float unseenFor;
    Footing wanted;
  };
  const std::vector<Case> cases{
      {"fighting, target in sight", false, false, true, 0.0f, Footing::Strafe},
      {"zombies too near", true, false, true, 0.0f, Footing::Retreat},
      {"zombies too near, target hidden long", true, false, true, 10.0f, Footing::Retreat},
      {"target hidden a moment", false, false, true, 1.0f, Footing::Strafe},
      {"target hidden long", false, false, true, 4.0f, Footing::Hunt},
      {"nothing to shoot with, target hidden long", false, true, true, 10.0f, Footing::Strafe},
      {"no target", false, false, false, 10.0f, Footing::Strafe},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::footing(c.pushed, c.cannotShoot, c.haveTarget, c.unseenFor), c.wanted) << c.what;
}

}  // namespace
