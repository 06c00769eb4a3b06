// The revolver, the shell-by-shell shotgun, the bolt-action rifles and the riot shield on the
// real player: each template wired to its kind, the staged reloads (rounds and shells taken
// one at a time, a hidden weapon's reload started over cleanly, the shotgun's trigger pull
// ending the loading), the pump and bolt holding the next shot, the sniper zoom and the
// shield's guard stance in place of aiming.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "game/weapons/revolver.h"
#include "game/weapons/shield.h"
#include "game/weapons/shotgun.h"
#include "game/weapons/sniper.h"
#include "weapon_fixture.h"

namespace weapon_test {

// Counts the "Damage" messages that reach its object: one per projectile that hits.
class KindsShotProbe : public engine::Behaviour {
 public:
  int hits = 0;
  void Damage(float) { ++hits; }
};

ROTLINE_BEHAVIOUR(KindsShotProbe) { t.method("Damage", &KindsShotProbe::Damage); }

class KindsTest : public WeaponTest {
 protected:
  static constexpr std::size_t kCarried = 0;
  engine::GameObject* gun = nullptr;
  engine::Animation* anim = nullptr;
  KindsShotProbe* wall = nullptr;

  void SetUp() override {
    WeaponTest::SetUp();
    set(game::GameConfiguration::gameSelectedWeapon, static_cast<int>(kCarried));
  }

  // The player with a wall 4 m ahead of the camera that counts the projectiles reaching it.
  void armBeforeWall() {
    arm();
    // The carried slot is emptied before the first selection: only the weapon a test puts
    // up runs.
    inventory->Weapons.at(kCarried) = {};
    engine::GameObject* w = world.createObject("ProbeWall");
    w->setPosition({0, 1.75f, 4});
    w->addComponent<engine::BoxCollider>()->size = {20, 10, 0.5f};
    wall = w->addComponent<KindsShotProbe>();
    land();
  }

  // Makes the catalogue's weapon `name` under the weapon root as the inventory does, with its
  // store keys, shows it and waits out its ready clip.
  template <class Kind>
  Kind* carry(const std::string& name, int clip) {
    set(name + "damage", 40);
    set(name + "clip", clip);
    set(name + "range", 200);
    engine::GameObject* root = player->findChild("Head/Camera/WeaponRoot");
    const game::WeaponSlot* entry = catalogue().find(name);
    gun = entry && root ? game::weaponselector::buildWeapon(world, *entry, *root) : nullptr;
    if (!gun) {
      ADD_FAILURE() << name << " did not load";
      return nullptr;
    }
    Kind* kind = gun->getComponent<Kind>();
    if (!kind) {
      ADD_FAILURE() << name << " lacks its firearm kind";
      return nullptr;
    }
    gun->setLocalPosition(kind->normalposition);
    gun->setLocalRotation({1, 0, 0, 0});
    anim = gun->getComponent<engine::Animation>();
    inventory->inHand = static_cast<int>(kCarried);  // in the hands as a switch would put it
    gun->setActive(true);
    seconds(1.2f);
    return kind;
  }

  // Steps frame by frame for `limit` seconds, or until `done` when given, and counts how
  // often clip `clip` started.
  int countStarts(const std::string& clip, float limit, const std::function<bool()>& done = {}) {
    int starts = 0;
    bool was = anim->isPlaying(clip);
    for (int i = 0; i < static_cast<int>(limit / kFrame) && !(done && done()); ++i) {
      frames(1);
      const bool now = anim->isPlaying(clip);
      if (now && !was) ++starts;
      was = now;
    }
    if (done) {
      EXPECT_TRUE(done()) << "still waiting after " << limit << " s";
    }
    return starts;
  }

  // Steps until `done` (at most `limit` seconds); the seconds it took.
  float timeUntil(const std::function<bool()>& done, float limit = 5.0f) {
    const double from = now();
    for (int i = 0; i < static_cast<int>(limit / kFrame) && !done(); ++i) frames(1);
    EXPECT_TRUE(done()) << "still waiting after " << limit << " s";
    return static_cast<float>(now() - from);
  }

  void expectHeldForReload(const game::genericShooter& kind) {
    EXPECT_TRUE(kind.isreloading);
    EXPECT_FALSE(inventory->canswitch);
    EXPECT_FALSE(pc->canclimb);
  }
  void expectReleased(const game::genericShooter& kind) {
    EXPECT_FALSE(kind.isreloading);
    EXPECT_TRUE(kind.canaim);
    EXPECT_TRUE(inventory->canswitch);
    EXPECT_TRUE(pc->canclimb);
  }
};

TEST_F(KindsTest, EachTemplateIsWiredToItsKind) {
  struct Case {
    const char* name;
    int clip;
    int raysPerShot;  // with the shot resolution set to four projectiles
    std::vector<std::string> clips;
  };
  const std::vector<Case> cases{
      {"revolver", 6, 1, {"fire", "reload_start", "reload_round", "reload_end"}},
      {"shotgun", 6, 4, {"fire", "pump", "reload_start", "reload_shell"}},
      {"sniper", 5, 4, {"fire", "bolt", "reload"}},
      {"AMRifle", 5, 4, {"fire", "bolt", "reload"}},
      {"riotshield", 12, 1, {"fire", "reload", "guard", "unguard"}},
  };
  armBeforeWall();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::genericShooter* kind = carry<game::genericShooter>(c.name, c.clip);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(gun->layer(), 8);
    EXPECT_EQ(kind->weaponName, c.name);
    EXPECT_EQ(kind->clipSize, c.clip);
    ASSERT_NE(kind->weaponfirer.get(), nullptr);
    EXPECT_FLOAT_EQ(kind->weaponfirer->damage, 40.0f);
    EXPECT_TRUE(kind->muzzle && kind->muzzlesmoke && kind->myAudioSource && kind->fireAudioSource);
    EXPECT_FALSE(kind->muzzle->activeSelf());
    for (const std::string& clip : c.clips) EXPECT_GT(anim->clipLength(clip), 0.0f) << clip;
    EXPECT_GT(anim->clipLength(kind->readyAnim), 0.0f);
    EXPECT_GT(anim->clipLength(kind->hideAnim), 0.0f);

    kind->weaponfirer->projectilecount = 4;
    kind->weaponfirer->inaccuracy = kind->inaccuracy = kind->spreadNormal = 0.0f;
    const int hitsBefore = wall->hits;
    tap("Fire1");
    EXPECT_EQ(kind->currentammo, c.clip - 1);
    EXPECT_EQ(wall->hits - hitsBefore, c.raysPerShot);
    seconds(2.0f);
    gun->setActive(false);
  }
}

TEST_F(KindsTest, TheRevolverLoadsOnlyTheRoundsItLacks) {
  struct Case {
    int left, reserve, clipAfter, reserveAfter, roundClips;
  };
  armBeforeWall();
  game::revolver* gun6 = carry<game::revolver>("revolver", 6);
  ASSERT_NE(gun6, nullptr);
  ASSERT_EQ(gun6->rounds.size(), 6u);
  auto shownRounds = [&] {
    int n = 0;
    for (const auto& round : gun6->rounds) n += round && round->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shownRounds(), 6);
  tap("Fire1");
  EXPECT_EQ(shownRounds(), 5) << "a spent round leaves the cylinder";
  seconds(1.0f);

  for (const Case c : {Case{2, 3, 5, 0, 3}, Case{0, 20, 6, 14, 6}, Case{5, 40, 6, 39, 1}}) {
    SCOPED_TRACE(std::to_string(c.left) + " left, reserve " + std::to_string(c.reserve));
    gun6->currentammo = c.left;
    gun6->ammo = c.reserve;
    tap("Reload");
    expectHeldForReload(*gun6);
    EXPECT_TRUE(anim->isPlaying("reload_start"));
    const int clips = countStarts("reload_round", 12.0f, [&] { return !gun6->isreloading; });
    EXPECT_EQ(clips, c.roundClips);
    EXPECT_EQ(gun6->currentammo, c.clipAfter);
    EXPECT_EQ(gun6->ammo, c.reserveAfter);
    EXPECT_EQ(inventory->WeaponsAmmo[kCarried], c.reserveAfter);
    EXPECT_EQ(shownRounds(), c.clipAfter);
    EXPECT_EQ(gun6->myAudioSource->clip.name, "cylinder_close");
    expectReleased(*gun6);
  }
}

TEST_F(KindsTest, TheShotgunPumpsBeforeTheNextShotOrTheReload) {
  armBeforeWall();
  game::shotgun* pump = carry<game::shotgun>("shotgun", 6);
  ASSERT_NE(pump, nullptr);
  const float cycle = anim->clipLength("fire") + anim->clipLength("pump");

  // The trigger held: the second shot comes only once fire and pump have both run.
  input.hold("Fire1");
  frames(1);
  ASSERT_EQ(pump->currentammo, 5);
  const float gap = timeUntil([&] { return pump->currentammo == 4; });
  EXPECT_GE(gap, cycle - kFrame);
  EXPECT_LE(gap, cycle + 3 * kFrame);
  input.release("Fire1");
  seconds(cycle + 0.1f);

  // The last shell fired: the reload waits for the pump as well.
  pump->currentammo = 1;
  pump->ammo = 10;
  tap("Fire1");
  EXPECT_EQ(pump->currentammo, 0);
  EXPECT_GE(timeUntil([&] { return pump->isreloading; }), cycle - kFrame);
  EXPECT_FALSE(pump->cycling());
}

TEST_F(KindsTest, TheShotgunLoadsShellByShellWithAShellInHand) {
  struct Case {
    int left, reserve, clipAfter, reserveAfter, shellClips;
  };
  armBeforeWall();
  game::shotgun* pump = carry<game::shotgun>("shotgun", 6);
  ASSERT_NE(pump, nullptr);
  engine::GameObject* inHand = pump->handShell.get();
  ASSERT_NE(inHand, nullptr);
  EXPECT_FALSE(inHand->activeSelf());
  for (const Case c : {Case{2, 10, 6, 6, 4}, Case{0, 3, 3, 0, 3}}) {
    SCOPED_TRACE(std::to_string(c.left) + " left, reserve " + std::to_string(c.reserve));
    pump->currentammo = c.left;
    pump->ammo = c.reserve;
    tap("Reload");
    expectHeldForReload(*pump);
    EXPECT_TRUE(inHand->activeSelf());
    const int clips = countStarts("reload_shell", 12.0f, [&] { return !pump->isreloading; });
    EXPECT_EQ(clips, c.shellClips);
    EXPECT_EQ(pump->currentammo, c.clipAfter);
    EXPECT_EQ(pump->ammo, c.reserveAfter);
    EXPECT_EQ(inventory->WeaponsAmmo[kCarried], c.reserveAfter);
    EXPECT_FALSE(inHand->activeSelf());
    expectReleased(*pump);
  }
}

TEST_F(KindsTest, AFreshTriggerPullEndsTheShotgunLoadingAfterTheShellInHand) {
  armBeforeWall();
  game::shotgun* pump = carry<game::shotgun>("shotgun", 6);
  ASSERT_NE(pump, nullptr);

  // The trigger still held from the shot that emptied the gun does not stop the loading.
  pump->currentammo = 1;
  pump->ammo = 20;
  input.hold("Fire1");
  frames(1);
  timeUntil([&] { return pump->isreloading; });
  timeUntil([&] { return !pump->isreloading; }, 8.0f);
  EXPECT_EQ(pump->ammo, 14) << "all six shells went in";
  input.release("Fire1");
  seconds(1.0f);

  // A pull once a shell is in: the shell in hand goes in, the last clip plays, then it fires.
  pump->currentammo = 0;
  pump->ammo = 20;
  tap("Reload");
  timeUntil([&] { return pump->currentammo == 1; });
  ASSERT_TRUE(anim->isPlaying("reload_shell"));
  input.hold("Fire1");
  timeUntil([&] { return anim->isPlaying("reload_end"); });
  EXPECT_EQ(pump->currentammo, 2);
  EXPECT_EQ(pump->ammo, 18);
  EXPECT_FALSE(pump->handShell->activeSelf());
  timeUntil([&] { return !anim->isPlaying("reload_end"); });
  EXPECT_EQ(pump->currentammo, 2) << "no shot while the last clip plays";
  frames(1);
  expectReleased(*pump);
  EXPECT_EQ(pump->currentammo, 1) << "the pull fires once the reload is over";
  input.release("Fire1");
}

TEST_F(KindsTest, AShotgunReloadCutByHidingStartsOverCleanly) {
  struct Case {
    int left, reserve, cutAt, clipAfter, reserveAfter;
    bool restarts;
  };
  armBeforeWall();
  game::shotgun* pump = carry<game::shotgun>("shotgun", 6);
  ASSERT_NE(pump, nullptr);
  // Cut between shells (the rest goes in after), and cut in the last clip with nothing left
  // to load (the reload just ends).
  for (const Case c : {Case{0, 20, 2, 6, 14, true}, Case{5, 1, 6, 6, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.left) + " left, cut at " + std::to_string(c.cutAt));
    pump->currentammo = c.left;
    pump->ammo = c.reserve;
    tap("Reload");
    timeUntil([&] { return pump->currentammo == c.cutAt; });
    gun->setActive(false);
    EXPECT_TRUE(inventory->canswitch) << "a hidden weapon holds nothing";
    EXPECT_TRUE(pc->canclimb);
    EXPECT_FALSE(pump->handShell->activeSelf());
    seconds(0.5f);
    gun->setActive(true);
    gun->broadcastMessage("doNormal");
    if (c.restarts) {
      expectHeldForReload(*pump);
      EXPECT_TRUE(anim->isPlaying("reload_start"));
      timeUntil([&] { return !pump->isreloading; }, 8.0f);
    }
    EXPECT_EQ(pump->currentammo, c.clipAfter);
    EXPECT_EQ(pump->ammo, c.reserveAfter);
    EXPECT_FALSE(pump->handShell->activeSelf());
    expectReleased(*pump);
    seconds(0.5f);
    tap("Fire1");
    EXPECT_EQ(pump->currentammo, c.clipAfter - 1) << "it fires again";
    seconds(1.5f);
  }
}

TEST_F(KindsTest, TheSniperWaitsForFireAndBoltAndZoomsHard) {
  struct Case {
    const char* name;
  };
  armBeforeWall();
  auto* worldCamera = camera->getComponent<engine::render::Camera>();
  for (const Case c : {Case{"sniper"}, Case{"AMRifle"}}) {
    SCOPED_TRACE(c.name);
    game::sniper* rifle = carry<game::sniper>(c.name, 5);
    ASSERT_NE(rifle, nullptr);
    const float fireTime = anim->clipLength("fire") / rifle->fireAnimSpeed;
    const float boltTime = anim->clipLength("bolt");

    input.hold("Fire1");
    frames(1);
    ASSERT_EQ(rifle->currentammo, 4);
    const double shotAt = now();
    EXPECT_FALSE(world.find("Shell")) << "the case stays in until the bolt";
    timeUntil([&] { return anim->isPlaying("bolt"); });
    EXPECT_GE(now() - shotAt, fireTime - kFrame);
    seconds(rifle->shellejectdelay + 0.05f);
    EXPECT_TRUE(world.find("Shell")) << "the bolt throws the case";
    timeUntil([&] { return rifle->currentammo == 3; });
    EXPECT_GE(now() - shotAt, fireTime + boltTime - kFrame);
    EXPECT_LE(now() - shotAt, fireTime + boltTime + 4 * kFrame);
    input.release("Fire1");

    // The last round: the reload waits for the bolt.
    seconds(fireTime + boltTime + 0.1f);
    rifle->currentammo = 1;
    tap("Fire1");
    EXPECT_GE(timeUntil([&] { return rifle->isreloading; }), fireTime + boltTime - 2 * kFrame);
    timeUntil([&] { return !rifle->isreloading; });
    EXPECT_EQ(rifle->currentammo, 5);

    // A far stronger zoom than the other firearms' 45 and 20.
    EXPECT_LE(rifle->aimFOV, 20.0f);
    EXPECT_LE(rifle->weaponaimFOV, 18.0f);
    input.hold("Aim");
    seconds(4.0f);
    EXPECT_NEAR(worldCamera->fieldOfView, rifle->aimFOV, 0.3f);
    ASSERT_NE(rifle->weaponcamera.get(), nullptr);
    EXPECT_NEAR(rifle->weaponcamera->fieldOfView, rifle->weaponaimFOV, 0.3f);
    EXPECT_FLOAT_EQ(rifle->weaponfirer->inaccuracy, rifle->spreadAim);
    input.release("Aim");
    seconds(4.0f);
    gun->setActive(false);
  }
}

TEST_F(KindsTest, AimRaisesTheShieldInsteadOfZooming) {
  armBeforeWall();
  game::shield* riot = carry<game::shield>("riotshield", 12);
  ASSERT_NE(riot, nullptr);
  engine::GameObject* model = riot->shieldModel.get();
  ASSERT_NE(model, nullptr);
  const engine::Vec3 rest = model->localPosition();
  const float guardTime = anim->clipLength("guard");
  ASSERT_GT(guardTime, 0.0f);

  input.hold("Aim");
  frames(1);
  EXPECT_TRUE(riot->isguarding);
  EXPECT_TRUE(anim->isPlaying("guard"));
  EXPECT_FALSE(riot->guardraised) << "not until the guard clip has run";
  EXPECT_EQ(countStarts("guard", 1.0f), 0) << "once per change, not again while held";
  EXPECT_TRUE(riot->guardraised);
  EXPECT_GT(glm::length(model->localPosition() - rest), 0.1f) << "the shield moved in front";
  // The raised shield is a stance, not armour: a zombie's blow costs its full damage.
  const float before = pc->hitpoints;
  pc->ApplyDamage1(player_test::blow(10.0f));
  EXPECT_FLOAT_EQ(before - pc->hitpoints, 10.0f);
  // No zoom and no tighter spread; the crosshair stays.
  EXPECT_FLOAT_EQ(riot->nextField, riot->normalFOV);
  EXPECT_FLOAT_EQ(riot->weaponnextfield, riot->weaponnormalFOV);
  EXPECT_FLOAT_EQ(riot->weaponfirer->inaccuracy, riot->spreadNormal);
  EXPECT_TRUE(crosshair->activeSelf());
  // The pistol still fires from behind the raised shield.
  tap("Fire1");
  EXPECT_EQ(riot->currentammo, 11);

  // Let go: the unguard clip plays once and the shield goes back.
  input.release("Aim");
  EXPECT_EQ(countStarts("unguard", 1.0f), 1);
  EXPECT_FALSE(riot->isguarding);
  EXPECT_FALSE(riot->guardraised);
  EXPECT_LT(glm::length(model->localPosition() - rest), 1e-3f);
  const float lowered = pc->hitpoints;
  pc->ApplyDamage1(player_test::blow(10.0f));
  EXPECT_FLOAT_EQ(lowered - pc->hitpoints, 10.0f) << "a lowered shield stops nothing";

  // A stance change waits for the shot's clip rather than cutting it.
  tap("Fire1");
  ASSERT_TRUE(anim->isPlaying("fire"));
  input.hold("Aim");
  frames(1);
  EXPECT_FALSE(riot->isguarding);
  timeUntil([&] { return riot->isguarding; });
  EXPECT_TRUE(anim->isPlaying("guard"));
  seconds(guardTime + 0.1f);

  // Hidden while raised, it comes back lowered.
  gun->setActive(false);
  EXPECT_FALSE(riot->isguarding);
  EXPECT_LT(glm::length(model->localPosition() - rest), 1e-3f);
  input.release("Aim");
}

}  // namespace weapon_test
