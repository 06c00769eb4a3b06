// The double barrel, the two pistols, the belt-fed machine gun and the rotary guns on the
// real player: each template loads wired and fires from the middle of the screen, and each
// kind's own way of shooting and reloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "game/weapons/akimbo_shooter.h"
#include "game/weapons/machinegun.h"
#include "game/weapons/minigun.h"
#include "game/weapons/thumper.h"
#include "weapon_fixture.h"

namespace firearms_a {

// Puts one catalogue weapon in a simulated player's hands, steps the world frame by frame and
// compares the weapon's state with expected numbers. A test stores its keys first, since they have
// to be there when carry builds the weapon, then calls carry, which fills gun and holder, and
// returns at once if carry failed, because the later steps dereference gun. kind gives the
// component whose ammunition, reload flag or spin is read between steps, while held and pressed
// inputs drive it. reloadThrough repeats a check during a reload, and EveryTemplate runs one
// loading and first-shot test over a table of Loadout rows.
class FirearmTest : public weapon_test::WeaponTest {
 protected:
  // Null until carry has found the weapon in its inventory slot; the inventory keeps the
  // reference, this is only a plain pointer to it.
  engine::GameObject* gun = nullptr;
  engine::GameObject* holder = nullptr;

  // Store stats for a weapon that reads its keys.
  void keys(const std::string& prefix, int damage, int clip, int range) {
    set(prefix + "damage", damage);
    set(prefix + "clip", clip);
    set(prefix + "range", range);
  }

  // Arms the player carrying the weapon of `weaponName` as the inventory made it from the
  // catalogue (the store's selection, or the mode's fixed slot with `levelType`), then lands
  // and waits out the selection and the ready clip.
  void carry(const std::string& weaponName, int levelType = 0) {
    const int slot = weapon_test::slotOf(weaponName);
    ASSERT_GE(slot, 0);
    set(game::GameConfiguration::gameSelectedWeapon, slot);
    set(game::GameConfiguration::gameLevelTypeKey, levelType);
    arm();
    // A fatal assertion inside arm leaves only arm, so the failure has to be tested here before
    // player and inventory are used. The tests do the same after carry.
    if (HasFatalFailure()) return;
    holder = player->findChild("Head/Camera/WeaponRoot");
    ASSERT_NE(holder, nullptr);
    gun = inventory->Weapons.at(static_cast<std::size_t>(slot)).get();
    ASSERT_NE(gun, nullptr) << weaponName;
    ASSERT_FALSE(gun->activeSelf()) << "weapons start hidden until the inventory shows them";
    ASSERT_EQ(inventory->currentweapon, slot);
    land();
    seconds(1.5f);
    ASSERT_TRUE(gun->activeSelf());
  }

  template <class T>
  T* kind() const {
    // A null gun gives null, so callers can assert on the result. clips and shown have no such
    // check and need a carry that succeeded.
    return gun ? gun->getComponent<T>() : nullptr;
  }
  engine::Animation* clips() const { return gun->getComponent<engine::Animation>(); }
  bool shown(const char* path) const {
    const engine::GameObject* o = gun->findChild(path);
    // A path that finds nothing counts as hidden, so a misspelt path passes an EXPECT_FALSE and is
    // caught only by an EXPECT_TRUE.
    return o && o->activeSelf();
  }
  // Steps until the shooter is no longer reloading (at most `limit` seconds), calling
  // `each` after every frame of it; returns the seconds it took.
  float reloadThrough(const game::genericShooter& s, const std::function<void()>& each, float limit = 6.0f) {
    float elapsed = 0.0f;
    // Running into the limit ends the loop without a failure; callers notice it through the
    // returned time or the state they check afterwards.
    while (s.isreloading && elapsed < limit) {
      frames(1);
      elapsed += kFrame;
      // The frame that ends the reload adds to the time but skips the callback, because by then
      // switching is allowed again and the rounds are in, which the callbacks assert against.
      if (s.isreloading) each();
    }
    return elapsed;
  }
};

// ---- every template ----

struct Loadout {
  const char* name;  // weaponName
  // Stored as the level type before arming: 0 leaves the choice to the store's selection, while
  // the rows below use 2 for survivalgun and 1 for bonusgun.
  int levelType;
  // Hides the component type behind a plain predicate, so rows for different weapon classes fit in
  // one table.
  std::function<bool(engine::GameObject&)> isKind;
  const char* firstMuzzle;  // shown by the first shot
  bool spins;               // the rotary guns fire only with the barrels spun up
  float damage;
  int clip;
  float range;
  // Reserve rounds expected right after loading, both on the weapon and in the inventory's own
  // count.
  int reserve;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Loadout; without it a failing row would be printed as raw bytes.
void PrintTo(const Loadout& w, std::ostream* out) { *out << w.name; }

template <class T>
std::function<bool(engine::GameObject&)> isA() {
  return [](engine::GameObject& g) { return g.getComponent<T>() != nullptr; };
}

class EveryTemplate : public FirearmTest, public ::testing::WithParamInterface<Loadout> {};

TEST_P(EveryTemplate, LoadsWiredAndFiresFromTheMiddleOfTheScreen) {
  const Loadout& w = GetParam();
  // Keys under every prefix: the store's are loaded, the endless modes' weapons ignore
  // theirs.
  keys("thumper", 70, 2, 40);
  keys("akimbo", 35, 24, 90);
  keys("HMG", 55, 100, 180);
  keys("minigun", 30, 120, 140);
  // The value 1 differs from each stat expected of these two weapons, such as 45 damage and a clip
  // of 150, so a weapon that did read its keys would fail the checks below.
  keys("survivalgun", 1, 1, 1);
  keys("bonusgun", 1, 1, 1);
  // Has to exist before carry, or the records written while the weapon loads would be missed.
  engine::LogCapture log;
  carry(w.name, w.levelType);
  if (HasFatalFailure()) return;
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0) << "errors while loading";
  for (const engine::LogRecord& r : log.records())
    EXPECT_FALSE(r.tag == "anim" && r.level >= engine::LogLevel::Warning) << r.message;

  ASSERT_TRUE(w.isKind(*gun));
  auto* s = kind<game::genericShooter>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->damage, w.damage);
  EXPECT_EQ(s->clipSize, w.clip);
  EXPECT_FLOAT_EQ(s->range, w.range);
  EXPECT_EQ(s->ammo, w.reserve);
  EXPECT_EQ(inventory->WeaponsAmmo[static_cast<std::size_t>(weapon_test::slotOf(w.name))], w.reserve);
  ASSERT_NE(s->weaponfirer.get(), nullptr);
  EXPECT_FLOAT_EQ(s->weaponfirer->damage, w.damage);
  EXPECT_FLOAT_EQ(s->weaponfirer->range, w.range);
  EXPECT_NE(s->myAudioSource.get(), nullptr);
  for (const char* clip : {s->readyAnim.c_str(), s->reloadAnim.c_str(), s->hideAnim.c_str()})
    EXPECT_GT(clips()->clipLength(clip), 0.0f) << clip;
  // At the hip the shot leaves the weapon holder's origin (the camera, give or take its
  // sway), so it goes where the crosshair is.
  EXPECT_LT(glm::length(s->weaponfirer->gameObject().position() - holder->position()), 1e-4f);
  EXPECT_TRUE(crosshair->activeSelf());

  if (w.spins) {
    // The trigger comes later, on its own, so that the single frame after it can hold the first
    // shot; the barrels must already be fast enough by then.
    input.hold("Aim");
    seconds(1.5f);
  }
  // Checked hidden first, so that seeing it after one frame proves this shot turned it on.
  ASSERT_FALSE(shown(w.firstMuzzle));
  input.hold("Fire1");
  frames(1);
  EXPECT_EQ(s->currentammo, w.clip - 1);
  EXPECT_TRUE(shown(w.firstMuzzle)) << w.firstMuzzle;
}

// Each row becomes a separate test named after its weapon, so the names must be unique and usable
// in a test name.
INSTANTIATE_TEST_SUITE_P(
    FirearmKinds, EveryTemplate,
    ::testing::Values(Loadout{"thumper", 0, isA<game::Thumper>(), "Gun/Barrels/MuzzleLeft", false, 70, 2, 40, 60},
                      Loadout{"akimbo", 0, isA<game::akimboShooter>(), "Hands/LeftGun/Muzzle", false, 35, 24, 90, 180},
                      Loadout{"HMG", 0, isA<game::machinegun>(), "Gun/Muzzle", false, 55, 100, 180, 400},
                      Loadout{"minigun", 0, isA<game::minigun>(), "Gun/Muzzle", true, 30, 120, 140, 600},
                      // The endless modes carry their own slot whatever the store selected, with the
                      // template's stats.
                      Loadout{"survivalgun", 2, isA<game::minigun>(), "Gun/Muzzle", true, 45, 150, 150, 1500},
                      Loadout{"bonusgun", 1, isA<game::minigun>(), "Gun/Muzzle", true, 60, 200, 150, 3000}),
    [](const ::testing::TestParamInfo<Loadout>& info) { return std::string(info.param.name); });

// ---- double barrel ----

TEST_F(FirearmTest, TheBarrelsTakeTurnsAndEachShotKicksTheViewUp) {
  // A clip of 4 instead of 2 lets both barrels fire twice without a reload in between, enough to
  // show the order repeating.
  keys("thumper", 70, 4, 40);
  carry("thumper");
  if (HasFatalFailure()) return;
  auto* thumper = kind<game::Thumper>();
  ASSERT_NE(thumper, nullptr);
  EXPECT_EQ(thumper->weaponfirer->projectilecount, thumper->projectilecount);

  std::string barrels;
  int last = thumper->currentammo;
  input.hold("Fire1");
  for (int i = 0; i < 180 && thumper->currentammo > 0; ++i) {
    // Read before each step, because the kick is judged against the view just ahead of the shot's
    // own frame.
    const float view = look->rotationY;
    frames(1);
    if (thumper->currentammo == last) continue;
    EXPECT_EQ(thumper->currentammo, last - 1) << "one barrel per shot";
    last = thumper->currentammo;
    const bool l = shown("Gun/Barrels/MuzzleLeft"), r = shown("Gun/Barrels/MuzzleRight");
    EXPECT_NE(l, r) << "exactly one barrel flashes";
    barrels += l ? 'L' : 'R';
    EXPECT_GT(look->rotationY, view) << "the view kicks up";
  }
  // Comparing the whole string also proves that all four rounds were fired within the 180 frames.
  EXPECT_EQ(barrels, "LRLR");
}

TEST_F(FirearmTest, TheTwoStageReloadHoldsSwitchingAndClimbingUntilTheBreechShuts) {
  struct Case {
    int left, reserve, clipAfter, reserveAfter;
  };
  keys("thumper", 70, 2, 40);
  carry("thumper");
  if (HasFatalFailure()) return;
  auto* thumper = kind<game::Thumper>();
  engine::Animation* anim = clips();
  const float open = anim->clipLength(thumper->reloadAnim), close = anim->clipLength(thumper->reloadAnim2);
  ASSERT_GT(open, 0.0f);
  ASSERT_GT(close, 0.0f);
  engine::AudioSource* handling = thumper->myAudioSource.get();
  engine::GameObject* tool = thumper->meleeweapon.get();
  ASSERT_NE(tool, nullptr);

  // A reload takes a full clip from the reserve and drops what was left in the gun. With 1 left
  // and 10 in reserve the clip becomes 2 and the reserve 8, not 9; with 1 left and 1 in reserve
  // the clip ends at 1, not 2.
  for (const Case c : {Case{1, 10, 2, 8}, Case{1, 1, 1, 0}, Case{0, 7, 2, 5}}) {
    SCOPED_TRACE(std::to_string(c.left) + " left, reserve " + std::to_string(c.reserve));
    thumper->currentammo = c.left;
    thumper->ammo = c.reserve;
    input.press("Reload");
    // Held through the whole reload, so a strike would show the tool at the first moment the
    // weapon allowed one.
    input.hold("Melee");
    frames(1);
    ASSERT_TRUE(thumper->isreloading);
    EXPECT_FALSE(pc->canclimb);
    EXPECT_TRUE(anim->isPlaying(thumper->reloadAnim));
    EXPECT_EQ(handling->clip.name, thumper->reloadSound.name);
    // Records that the second clip was seen at all; without it the check inside the if could be
    // skipped on every frame and still pass.
    bool closed = false;
    const float took = reloadThrough(*thumper, [&] {
      EXPECT_FALSE(inventory->canswitch);
      EXPECT_FALSE(thumper->canaim);
      EXPECT_FALSE(tool->activeSelf()) << "no strike between the stages";
      EXPECT_EQ(thumper->currentammo, c.left) << "the rounds count once the breech is shut";
      if (anim->isPlaying(thumper->reloadAnim2)) {
        closed = true;
        EXPECT_EQ(handling->clip.name, thumper->reloadSound2.name);
      }
    });
    input.release("Melee");
    EXPECT_TRUE(closed) << "the closing stage played";
    // The slack covers the frame stepped before timing began and stages that can end only on a
    // frame boundary.
    EXPECT_NEAR(took, open + close, 3 * kFrame);
    EXPECT_EQ(thumper->currentammo, c.clipAfter);
    EXPECT_EQ(thumper->ammo, c.reserveAfter);
    EXPECT_EQ(inventory->WeaponsAmmo[static_cast<std::size_t>(weapon_test::slotOf("thumper"))], c.reserveAfter);
    EXPECT_TRUE(inventory->canswitch);
    EXPECT_TRUE(pc->canclimb);
    EXPECT_TRUE(shown("Gun/Barrels/Shells"));
    seconds(0.2f);
  }
}

// ---- two pistols ----

TEST_F(FirearmTest, TheTwoPistolsAlternateEachSpendingOneRound) {
  keys("akimbo", 35, 24, 90);
  carry("akimbo");
  if (HasFatalFailure()) return;
  auto* akimbo = kind<game::akimboShooter>();
  ASSERT_NE(akimbo, nullptr);
  engine::Animation* leftClips = akimbo->left.animation.get();
  engine::Animation* rightClips = akimbo->right.animation.get();
  ASSERT_TRUE(leftClips && rightClips);
  // The hands are told apart by which component plays its fire clip, so one shared component could
  // make both seem to fire at once.
  ASSERT_NE(leftClips, rightClips);
  // The clip runs at fireAnimSpeed, so the real time between shots is its length divided by that
  // speed.
  const float period = leftClips->clipLength(akimbo->left.fireClip) / akimbo->fireAnimSpeed;
  ASSERT_GT(period, 0.0f);

  std::string hands;
  int last = akimbo->currentammo;
  input.hold("Fire1");
  for (int i = 0; i < 60; ++i) {
    frames(1);
    if (akimbo->currentammo == last) continue;
    EXPECT_EQ(akimbo->currentammo, last - 1);
    last = akimbo->currentammo;
    const bool l = leftClips->isPlaying(akimbo->left.fireClip), r = rightClips->isPlaying(akimbo->right.fireClip);
    ASSERT_NE(l, r) << "one gun fires at a time";
    game::akimboShooter::Hand& hand = l ? akimbo->left : akimbo->right;
    EXPECT_TRUE(hand.fireSource->isPlaying());
    EXPECT_TRUE(hand.muzzle->activeSelf());
    // The previous shot's flash must be gone by now, as the other gun fired last.
    EXPECT_FALSE((l ? akimbo->right : akimbo->left).muzzle->activeSelf());
    hands += l ? 'L' : 'R';
  }
  input.release("Fire1");
  ASSERT_GE(hands.size(), 4u);
  for (std::size_t i = 0; i < hands.size(); ++i) EXPECT_EQ(hands[i], i % 2 == 0 ? 'L' : 'R') << hands;
  // The next shot waits for the gun that fired last: one shot per fire clip, not two.
  const float framePeriod = std::ceil(period / kFrame - 1e-4f) * kFrame;
  // Shots fall on whole frames, so the period is rounded up: 2.3 frames become 3, and the 60
  // frames stepped, taken as one second, hold about 20 shots. The small subtraction keeps an exact
  // multiple from being pushed up a frame by rounding error.
  EXPECT_NEAR(static_cast<float>(hands.size()), 1.0f / framePeriod, 1.0f);
}

TEST_F(FirearmTest, TheTwoPistolsSwapBothMagazinesInOneReload) {
  keys("akimbo", 35, 24, 90);
  carry("akimbo");
  if (HasFatalFailure()) return;
  auto* akimbo = kind<game::akimboShooter>();
  const float length = clips()->clipLength(akimbo->reloadAnim);
  ASSERT_GT(length, 0.0f);
  akimbo->currentammo = 5;
  input.press("Reload");
  frames(1);
  ASSERT_TRUE(akimbo->isreloading);
  EXPECT_FALSE(akimbo->left.magazine->activeSelf());
  EXPECT_FALSE(akimbo->right.magazine->activeSelf());
  // Just past the middle of the clip, by which time both new magazines must be in view although
  // the reload is still running.
  seconds(length * 0.5f + 0.05f);
  EXPECT_TRUE(akimbo->left.magazine->activeSelf());
  EXPECT_TRUE(akimbo->right.magazine->activeSelf());
  seconds(length * 0.5f + 0.05f);
  EXPECT_FALSE(akimbo->isreloading);
  EXPECT_EQ(akimbo->currentammo, 24);
  // The 5 rounds still in the guns are lost: a full 24 leave the reserve, giving 156, where
  // topping up would have left 161.
  EXPECT_EQ(akimbo->ammo, 180 - 24);
}

// ---- belt-fed machine gun ----

// Belt round k shows exactly while k <= min(rounds, 8), and the next shot takes the last one.
void expectBelt(const game::machinegun& hmg, int rounds) {
  // With 11 rounds the belt shows 8 and round 8 goes next; that stays so until 7 are left, when
  // round 8 disappears and round 7 is next.
  const int shown = std::min(rounds, game::machinegun::kBeltRounds);
  for (int k = 1; k <= game::machinegun::kBeltRounds; ++k) {
    ASSERT_NE(hmg.beltRound(k), nullptr) << k;
    EXPECT_EQ(hmg.beltRound(k)->activeSelf(), k <= shown) << "round " << k << " with " << rounds << " left";
  }
  // An empty belt must leave no next round, so a pointer still set to a spent one fails here.
  EXPECT_EQ(hmg.nextbullet.get(), shown > 0 ? hmg.beltRound(shown) : nullptr);
}

TEST_F(FirearmTest, TheBeltRunsDownTailFirstAndTheTwoStageReloadRefillsIt) {
  struct Case {
    int reserve, clipAfter, reserveAfter;
  };
  // Eleven is more than the belt can show, so the run covers both the shots that leave it looking
  // full and those that shorten it.
  keys("HMG", 55, 11, 180);
  carry("HMG");
  if (HasFatalFailure()) return;
  auto* hmg = kind<game::machinegun>();
  ASSERT_NE(hmg, nullptr);
  engine::Animation* anim = clips();
  const float box = anim->clipLength(hmg->reloadAnim), cover = anim->clipLength(hmg->reloadAnim2);
  ASSERT_GT(cover, 0.0f);
  engine::AudioSource* handling = hmg->myAudioSource.get();
  engine::GameObject* tool = hmg->meleeweapon.get();
  ASSERT_NE(tool, nullptr);

  // The second case starts from the 11 rounds the first one loaded, and its reserve of 5 gives a
  // short clip and a belt only partly shown.
  for (const Case c : {Case{400, 11, 389}, Case{5, 5, 0}}) {
    SCOPED_TRACE("reserve " + std::to_string(c.reserve));
    hmg->ammo = c.reserve;
    expectBelt(*hmg, hmg->currentammo);
    // Empty the belt; every shot keeps the shown rounds in step with the clip.
    int last = hmg->currentammo;
    input.hold("Fire1");
    // No reload key is pressed: the loop ends when the empty gun begins reloading, and the frame
    // limit only keeps a gun that never does from hanging the test.
    for (int i = 0; i < 240 && !hmg->isreloading; ++i) {
      frames(1);
      if (hmg->currentammo == last) continue;
      ASSERT_EQ(hmg->currentammo, last - 1);
      last = hmg->currentammo;
      expectBelt(*hmg, last);
    }
    input.release("Fire1");
    input.hold("Melee");
    ASSERT_TRUE(hmg->isreloading) << "the empty belt reloads by itself";
    EXPECT_EQ(hmg->currentammo, 0);

    bool coverLifted = false, beltBack = false;
    const float took = reloadThrough(*hmg, [&] {
      EXPECT_FALSE(inventory->canswitch);
      EXPECT_FALSE(tool->activeSelf()) << "no strike between the stages";
      EXPECT_EQ(hmg->currentammo, 0) << "the rounds count once the cover is shut";
      // Kept once true. The callback is not called on the frame that ends the reload, so a belt
      // that came back only then would leave this false.
      beltBack = beltBack || hmg->beltRound(1)->activeSelf();
      if (anim->isPlaying(hmg->reloadAnim2)) {
        coverLifted = true;
        EXPECT_EQ(handling->clip.name, hmg->reloadSound2.name);
      }
    });
    input.release("Melee");
    EXPECT_TRUE(beltBack) << "the new belt shows before the cover shuts";
    EXPECT_TRUE(coverLifted);
    EXPECT_NEAR(took, box + cover, 3 * kFrame);
    EXPECT_EQ(hmg->currentammo, c.clipAfter);
    EXPECT_EQ(hmg->ammo, c.reserveAfter);
    EXPECT_EQ(inventory->WeaponsAmmo[static_cast<std::size_t>(weapon_test::slotOf("HMG"))], c.reserveAfter);
    EXPECT_TRUE(inventory->canswitch);
    expectBelt(*hmg, hmg->currentammo);
    seconds(0.2f);
  }
}

TEST_F(FirearmTest, AReloadCutShortByPuttingTheGunAwayStartsOverAndTakesOneClip) {
  keys("HMG", 55, 50, 180);
  carry("HMG");
  if (HasFatalFailure()) return;
  auto* hmg = kind<game::machinegun>();
  const float whole = clips()->clipLength(hmg->reloadAnim) + clips()->clipLength(hmg->reloadAnim2);
  hmg->currentammo = 3;
  input.press("Reload");
  frames(1);
  ASSERT_TRUE(hmg->isreloading);
  // Far enough in that most of the reload is done, yet no rounds have been counted.
  seconds(whole * 0.8f);
  gun->setActive(false);
  seconds(0.5f);
  EXPECT_FALSE(inventory->canswitch) << "a reload put away is still owed";
  gun->setActive(true);
  // The message has to follow the activation; together they bring the gun back to its normal
  // state, and the owed reload is running again one frame later.
  gun->broadcastMessage("doNormal");
  frames(1);
  EXPECT_TRUE(hmg->isreloading);
  // Long enough for a complete reload from the start, not just for the fifth that was left.
  seconds(whole + 0.1f);
  EXPECT_FALSE(hmg->isreloading);
  EXPECT_TRUE(inventory->canswitch);
  EXPECT_TRUE(pc->canclimb);
  EXPECT_EQ(hmg->currentammo, 50);
  // One clip leaves 350; had the interrupted attempt also been charged, the reserve would be 300.
  EXPECT_EQ(hmg->ammo, 400 - 50);
  expectBelt(*hmg, 50);
}

// ---- rotary gun ----

TEST_F(FirearmTest, TheRotaryGunFiresOnlyWithItsBarrelsSpunUpAndNeverKicksTheView) {
  keys("minigun", 30, 120, 140);
  carry("minigun");
  if (HasFatalFailure()) return;
  auto* mini = kind<game::minigun>();
  ASSERT_NE(mini, nullptr);
  engine::GameObject* barrels = mini->barrels.get();
  engine::AudioSource* servo = mini->servoAudioSource.get();
  ASSERT_TRUE(barrels && servo);
  EXPECT_TRUE(servo->isPlaying());
  EXPECT_TRUE(servo->loop);
  EXPECT_EQ(servo->clip.name, "minigun_spin");
  EXPECT_NEAR(servo->pitch, game::minigun::kIdlePitch, 1e-4f);

  // The trigger alone does nothing.
  input.hold("Fire1");
  seconds(0.5f);
  EXPECT_EQ(mini->currentammo, 120);
  EXPECT_FLOAT_EQ(mini->spin, 0.0f);

  // "Aim" spins up instead of aiming: the spin and the servo pitch ease toward 600 and 1.
  const engine::Quat restingBarrels = barrels->localRotation();
  const float view = look->rotationY;
  input.hold("Aim");
  frames(1);
  const float f = 2.0f * kFrame;
  // Each frame covers the fraction f of the distance to the target, so from rest the spin is 600 *
  // f and the pitch rises by f of the 0.7 between 0.3 and 1. With a frame of 1/60 s, f is 1/30,
  // which gives a spin of 20 and a pitch of about 0.323.
  EXPECT_NEAR(mini->spin, 600.0f * f, 1e-3f);
  EXPECT_NEAR(mini->servopitch, 0.3f + 0.7f * f, 1e-5f);
  EXPECT_NEAR(servo->pitch, mini->servopitch, 1e-5f);
  int firstShot = -1;
  for (int i = 0; i < 180; ++i) {
    const int before = mini->currentammo;
    frames(1);
    if (mini->currentammo < before) {
      // Checked on every frame that spends a round, not just the first, so a single shot below 500
      // fails.
      EXPECT_GE(mini->spin, 500.0f) << "fired at spin " << mini->spin;
      if (firstShot < 0) firstShot = i;
    }
  }
  ASSERT_GE(firstShot, 0) << "never fired";
  // Easing slows as it nears 600: with 1/60 s frames, reaching 500 takes about 53 steps, well
  // beyond this bound.
  EXPECT_GT(firstShot, 30) << "it takes most of a second to spin up";
  EXPECT_LT(mini->currentammo, 120 - 20);
  EXPECT_NEAR(mini->spin, 600.0f, 5.0f);
  EXPECT_GT(mini->servopitch, 0.95f);
  // The dot product of two equal unit quaternions is 1, so a clear difference from 1 means the
  // barrels have moved from their resting pose.
  EXPECT_GT(std::abs(glm::dot(barrels->localRotation(), restingBarrels) - 1.0f), 1e-4f) << "the barrels turn";
  EXPECT_FLOAT_EQ(look->rotationY, view) << "no view kick";
  EXPECT_FLOAT_EQ(mini->weaponnextfield, mini->weaponnormalFOV) << "no aim zoom";
  EXPECT_FLOAT_EQ(mini->inaccuracy, mini->spreadNormal);
  EXPECT_TRUE(crosshair->activeSelf());

  // Let go of "Aim": it fires on until the barrels slow below 500, then stops.
  input.release("Aim");
  // The trigger stays held from here to the end, so only the falling spin can stop the shots.
  for (int i = 0; i < 120; ++i) {
    const int before = mini->currentammo;
    frames(1);
    if (mini->currentammo < before) {
      EXPECT_GE(mini->spin, 500.0f);
    }
  }
  EXPECT_LT(mini->spin, 100.0f);
  EXPECT_LT(mini->servopitch, 0.35f);
  const int stopped = mini->currentammo;
  // Half a second more with the trigger still down shows that the gun has really stopped and is
  // not between two shots.
  seconds(0.5f);
  EXPECT_EQ(mini->currentammo, stopped);
}

}  // namespace firearms_a
