// Hurting and killing zombies: the damage entry, the flinch, the hit zones, the one death
// with its counters and bookkeeping, the ragdoll that takes the zombie's place and pose.
#include <limits>
#include <map>

#include "engine/physics/rigidbody.h"
#include "game/zombies/hit_zones.h"
#include "game/zombies/test_ragdoll.h"
#include "zombie_arena.h"

namespace zombie_test {
namespace {

using game::Achievements;

class ZombieDamage : public ZombieTest {
 protected:
  std::vector<GameObject*> ragdolls() {
    std::vector<GameObject*> out;
    for (GameObject* o : world.objects())
      if (o->alive() && o->getComponent<game::TestRagdoll>()) out.push_back(o);
    return out;
  }
  engine::AudioSource* effects() { return sounds->sources.at(1).get(); }
  // Every bone of the zombie's model with its world position, by path below the model.
  static void bones(const GameObject& o, const std::string& prefix, std::map<std::string, Vec3>& out) {
    // Goes depth first, with keys such as "/Hips/Spine". Siblings that share a name share a key,
    // and the later one wins.
    for (const GameObject* c : o.children()) {
      const std::string p = prefix + "/" + c->name();
      out[p] = c->position();
      bones(*c, p, out);
    }
  }
  // Total momentum of a ragdoll's bodies.
  static Vec3 momentum(GameObject& ragdoll) {
    Vec3 m(0.0f);
    for (engine::Rigidbody* rb : ragdoll.getComponentsInChildren<engine::Rigidbody>()) m += rb->mass * rb->velocity();
    return m;
  }
  void killOnce(bool headshot);
  // Sets the session up as the middle of a wave of three.
  void midWave() {
    // One of the three dying leaves two in the scene and in the wave, so a kill's bookkeeping can
    // be checked without the wave ending.
    wm->num_zombies_first_wave = 3;
    wm->zombies_spawned = 3;
    wm->zombies_in_scene = 3;
    wm->zombiesLeft_currWave = 3;
    wm->curr_wave = 1;
    wm->num_Waves = 2;
  }
};

TEST_F(ZombieDamage, NonFatalHitsFlinchOrdinaryZombiesOnlyAndEvenAHeadshotIsNoInstantKill) {
  buildSession({0, 0.1f, 12});
  struct Case {
    const char* kind;
    bool flinches;
  };
  // Each kind gets a fresh zombie of 100 hit points for the body and again for the head. 10 off
  // leaves 90 both times, since the entry itself doubles nothing for a head hit; the head zone
  // does that.
  for (const Case c : {Case{"walker", true}, Case{"runner", true}, Case{"brute", false}, Case{"pilot", false}}) {
    for (const bool headshot : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (headshot ? " head" : " body"));
      GameObject* z = spawn(c.kind, {0, 0, 0});
      frames(30);
      damage(z)->ApplyDamage({.amount = 10, .point = z->position(), .headshot = headshot});
      EXPECT_EQ(damage(z)->hp, 90);
      EXPECT_EQ(animator(z)->getBool("Hit"), c.flinches);
      EXPECT_EQ(debugLabel->text, "hp= 90");
      EXPECT_EQ(healthLabel->text, "90");
      frames(10);
      // After ten frames the animator may still be blending into the flinch, so Hit counts as
      // either the current or the next state.
      EXPECT_EQ(animator(z)->currentStateName() == "Hit" || animator(z)->nextStateName() == "Hit", c.flinches);
      seconds(1.0f);
      EXPECT_FALSE(animator(z)->getBool("Hit")) << "the flinch ends with its HitBoolOff";
      EXPECT_NE(animator(z)->currentStateName(), "Hit");
      EXPECT_TRUE(z->activeInHierarchy());
      EXPECT_EQ(wm->zombiesKilled, 0);
      world.destroyImmediate(z);
    }
  }
  EXPECT_EQ(stored(Achievements::zombiesKilledKey), 0);
  EXPECT_EQ(stored(Achievements::headshotCountKey), 0);
}

TEST_F(ZombieDamage, HitZonesTruncateTheirDamageAndTheHeadDealsDouble) {
  buildSession({0, 0.1f, 12});
  GameObject* z = spawn("walker", {0, 0, 0}, 0.0f, 80);
  frames(5);
  auto* body = z->findChild("Model/Hips/Spine")->addComponent<game::Hit_Body>();
  body->damageManage = damage(z);
  auto* head = z->findChild("Model/Hips/Spine/Chest/Neck/Head")->addComponent<game::Hit_Head>();
  head->damageManage = damage(z);
  head->DamageMult = 2.0f;
  engine::RaycastHit hit;
  hit.point = z->position() + Vec3(0, 1.6f, 0.1f);
  game::Projectile bullet;
  bullet.Damage = 30.9f;
  bullet.HitForce = 4.0f;
  // The shot starts 7.5 from the hit point; that gap is what distancedamage should hold after the
  // head hit.
  bullet.pointShoot = hit.point + Vec3(0, 0, 7.5f);
  bullet.forward = Vec3(0, 0, -1);

  body->OnHit(hit, bullet);
  EXPECT_EQ(damage(z)->hp, 50) << "30.9 deals 30";
  EXPECT_TRUE(animator(z)->getBool("Hit"));
  EXPECT_EQ(debugLabel->text, "hp= 50");
  seconds(1.0f);
  debugLabel->text.clear();

  // The zone multiplies before the fraction is cut: 61.8 becomes 61, and 50 - 61 is -11. Cutting
  // first would give 60. The ray gun's head shot in ShotTest goes the other way round, 37.9 to 37
  // to 74.
  head->OnHit(hit, bullet);
  EXPECT_EQ(damage(z)->hp, 50 - 61) << "twice 30.9 is 61.8, dealing 61";
  EXPECT_NEAR(damage(z)->distancedamage, 7.5f, 1e-4f);
  EXPECT_EQ(wm->zombiesKilled, 1) << "brought below 0 through the head zone, it dies";
}

// One death, by a body shot or a headshot: everything it does, and only once.
void ZombieDamage::killOnce(bool headshot) {
  // Starting from 4 and 2 rather than nothing shows that a death adds to the stored totals instead
  // of overwriting them.
  game.store().setInt(Achievements::zombiesKilledKey, 4);
  game.store().setInt(Achievements::headshotCountKey, 2);
  buildSession({0, 0.1f, 8});
  frames(30);
  midWave();
  // Killed in the middle of its attack, bones all over the place.
  GameObject* z = spawn("walker", player->position() - Vec3(0, player->position().y, 1.5f));
  const engine::Handle<GameObject> alive(z);
  seconds(1.7f);
  ASSERT_TRUE(enemy(z)->attacking);
  // The pose is taken with no frame between it and the blow; one more frame could move the bones,
  // and the ragdoll could not be compared with it.
  std::map<std::string, Vec3> pose;
  bones(*z->findChild("Model"), "", pose);

  damage(z)->ApplyDamage({.amount = 120, .point = z->position() + Vec3(0, 1.6f, 0), .headshot = headshot});
  EXPECT_EQ(damage(z)->hp, -20);
  EXPECT_FALSE(z->activeInHierarchy()) << "gone from view at once";
  const auto swapped = ragdolls();
  ASSERT_EQ(swapped.size(), 1u);
  GameObject* ragdoll = swapped.front();
  EXPECT_EQ(ragdoll->getComponent<game::TestRagdoll>()->isHeadshot, headshot);
  std::map<std::string, Vec3> copied;
  bones(*ragdoll->findChild("Model"), "", copied);
  // Bones found in just one of the models are skipped, so the minimum of 13 matches keeps the loop
  // from passing with nothing compared.
  int matched = 0;
  for (const auto& [path, at] : copied)
    if (pose.count(path)) {
      EXPECT_LT(glm::length(at - pose[path]), 1e-4f) << path;
      ++matched;
    }
  EXPECT_GE(matched, 13);

  // The bookkeeping, once.
  EXPECT_EQ(wm->zombiesKilled, 1);
  EXPECT_EQ(killsLabel->text, "1");
  EXPECT_EQ(wm->zombies_in_scene, 2);
  EXPECT_EQ(wm->zombiesLeft_currWave, 2);
  EXPECT_EQ(stored(Achievements::zombiesKilledKey), 5);
  EXPECT_EQ(stored(Achievements::headshotCountKey), headshot ? 3 : 2);
  EXPECT_EQ(headshotImage->activeSelf(), headshot);
  EXPECT_EQ(wm->headshotSound->isPlaying(), headshot);
  // isDead is set by the headshot death; after a body shot it stays false, so it can't serve as
  // the general sign of a dead zombie.
  EXPECT_EQ(damage(z)->isDead, headshot);
  EXPECT_EQ(debugLabel->text, "hp= -20");
  EXPECT_EQ(healthLabel->text, "-20");
  ASSERT_NE(effects()->playingClip(), nullptr);
  EXPECT_EQ(effects()->playingClip()->name(), "zombie_death");

  // More hits on the dead: nothing, not even a second cry.
  const float playerHp = pc->hitpoints;
  // Six frames move the cry on from its start; had a later hit played it again, its time would
  // have dropped back below the value kept here.
  frames(6);
  const float cry = effects()->time();
  EXPECT_GT(cry, 0.0f);
  // The dead zombie takes a plain headshot, a blast and a quiet headshot. hp stays at -20, so the
  // entry turns them away before subtracting.
  damage(z)->ApplyDamage({.amount = 50, .headshot = true});
  damage(z)->ApplyDamage({.amount = 1000, .kind = game::HitKind::blast});
  damage(z)->ApplyDamage({.amount = 50, .headshot = true, .quiet = true, .distance = 3.0f});
  EXPECT_EQ(damage(z)->hp, -20);
  EXPECT_GE(effects()->time(), cry);
  EXPECT_EQ(ragdolls().size(), 1u);
  EXPECT_EQ(wm->zombiesKilled, 1);
  EXPECT_EQ(wm->zombies_in_scene, 2);
  EXPECT_EQ(stored(Achievements::zombiesKilledKey), 5);
  EXPECT_EQ(stored(Achievements::headshotCountKey), headshot ? 3 : 2);

  // A headshot leaves blood on the ragdoll's head.
  frames(2);
  GameObject* head = ragdoll->getComponent<game::TestRagdoll>()->head.get();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->findChild("BloodHead") != nullptr, headshot);

  seconds(1.0f);
  EXPECT_FALSE(alive) << "destroyed a second after its death";
  EXPECT_EQ(pc->hitpoints, playerHp) << "a dead zombie strikes no more";
  const engine::Handle<GameObject> body(ragdoll);
  // At 60 frames a second about 7.6 s have passed since the death after this wait and 8.2 s after
  // the next, one on either side of the 8 s.
  seconds(6.5f);
  EXPECT_TRUE(body);
  seconds(0.6f);
  EXPECT_FALSE(body) << "the ragdoll lasts 8 s";
}

TEST_F(ZombieDamage, BodyShotDeathCountsOnceAndARagdollTakesTheZombiesPlaceAndPose) { killOnce(false); }
TEST_F(ZombieDamage, HeadshotDeathCountsOnceWithTheHeadshotAndBloodOnTheRagdoll) { killOnce(true); }

TEST_F(ZombieDamage, TheLastDeathOfAWaveStartsTheNextOrCompletesTheMission) {
  buildSession({0, 0.1f, 12});
  struct Case {
    int wave, waves;
    int nextWave, completions;
  };
  // Killing the last zombie of wave 1 of 2 moves on to wave 2 without completing; in wave 2 of 2
  // the number stays at 2 and the mission completes once.
  for (const Case c : {Case{1, 2, 2, 0}, Case{2, 2, 2, 1}}) {
    SCOPED_TRACE(c.wave);
    wm->num_zombies_first_wave = 4;
    wm->zombies_spawned = 4;
    wm->zombies_in_scene = 1;
    wm->zombiesLeft_currWave = 1;
    wm->curr_wave = c.wave;
    wm->num_Waves = c.waves;
    const int completions = hud->missionCompleteCalls;
    GameObject* z = spawn("runner", {0, 0, 0});
    frames(2);
    damage(z)->ApplyDamage({.amount = 1000, .kind = game::HitKind::blast});
    EXPECT_EQ(wm->curr_wave, c.nextWave);
    EXPECT_EQ(hud->missionCompleteCalls - completions, c.completions);
    // Drops the calls the wave manager has scheduled, so they can't run during the wait, which is
    // long enough for the dead runner to be removed.
    wm->cancelInvoke();
    seconds(1.1f);
  }
}

TEST_F(ZombieDamage, BonusKillsAreCountedForTheBonusRound) {
  buildSession({0, 0.1f, 12}, /*levelType=*/1);
  wm->bonusZombieSpawned = 5;
  const int total = wm->total_zombies;
  GameObject* z = spawn("walker", {0, 0, 0});
  frames(2);
  // 100 less 60 leaves 40, a hit that must not touch the count; the second 60 leaves -20 and
  // counts as the kill.
  damage(z)->ApplyDamage({.amount = 60, .point = z->position()});
  EXPECT_EQ(wm->bonusZombieSpawned, 5) << "still alive";
  damage(z)->ApplyDamage({.amount = 60, .point = z->position()});
  EXPECT_EQ(wm->bonusZombieSpawned, 4);
  EXPECT_EQ(wm->total_zombies, total + 1);
  EXPECT_EQ(wm->zombiesKilled, 1);
}

TEST_F(ZombieDamage, QuietHitsThatLeaveHitPointsHaveNoReaction) {
  buildSession({0, 0.1f, 12});
  GameObject* z = spawn("walker", {0, 0, 0});
  frames(2);
  // An ordinary hit comes first: it leaves 90 and stores the point (1, 2, 3), which the quiet hit
  // must not replace. The labels are then emptied so that anything written later shows.
  damage(z)->ApplyDamage({.amount = 10, .point = Vec3(1, 2, 3)});
  debugLabel->text.clear();
  healthLabel->text.clear();
  seconds(1.0f);
  ASSERT_FALSE(animator(z)->getBool("Hit"));

  const game::Hit quiet{.amount = 40,
                        .point = Vec3(7, 7, 7),
                        .direction = Vec3(0, 0, -1),
                        .headshot = true,
                        .quiet = true,
                        .distance = 12.0f};
  // 90 - 40 = 50. The distance is stored although the point is not.
  damage(z)->ApplyDamage(quiet);
  EXPECT_EQ(damage(z)->hp, 50);
  EXPECT_FLOAT_EQ(damage(z)->distancedamage, 12.0f);
  EXPECT_EQ(damage(z)->hitPos, Vec3(1, 2, 3)) << "a quiet hit keeps no point";
  EXPECT_FALSE(animator(z)->getBool("Hit"));
  EXPECT_EQ(debugLabel->text, "");
  EXPECT_EQ(healthLabel->text, "");

  // The blow that empties them is a headshot death like any other.
  game::Hit last = quiet;
  // The copy keeps quiet and headshot set. 50 - 65 = -15, and a fatal hit writes the label and
  // counts even when quiet.
  last.amount = 65;
  last.distance = 5.0f;
  damage(z)->ApplyDamage(last);
  EXPECT_EQ(damage(z)->hp, -15);
  EXPECT_FALSE(z->activeInHierarchy());
  EXPECT_EQ(debugLabel->text, "hp= -15");
  EXPECT_EQ(wm->zombiesKilled, 1);
  EXPECT_EQ(stored(Achievements::headshotCountKey), 1);
  EXPECT_EQ(stored(Achievements::zombiesKilledKey), 1);
  EXPECT_EQ(ragdolls().size(), 1u);
  EXPECT_TRUE(damage(z)->isDead);
}

TEST_F(ZombieDamage, TheEntryTakesWholePointsAndRefusesHealingOrNoNumber) {
  buildSession({0, 0.1f, 12});
  GameObject* z = spawn("walker", {0, 0, 0}, 0.0f, 80);
  frames(2);
  damage(z)->ApplyDamage({.amount = 30.9f, .point = z->position()});
  EXPECT_EQ(damage(z)->hp, 50) << "30.9 takes 30";
  seconds(1.0f);

  // Capturing starts here, so the warnings counted below come from the four refused hits: two of
  // -50, and one each of NaN and infinity, which share the "not a number" message.
  engine::LogCapture log;
  for (const game::Hit& refused :
       {game::Hit{.amount = -50}, game::Hit{.amount = -50, .headshot = true, .quiet = true},
        game::Hit{.amount = std::numeric_limits<float>::quiet_NaN()},
        game::Hit{.amount = std::numeric_limits<float>::infinity(), .kind = game::HitKind::blast}})
    damage(z)->ApplyDamage(refused);
  EXPECT_EQ(damage(z)->hp, 50);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "negative damage of -50"), 2);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "not a number"), 2);
  EXPECT_FALSE(animator(z)->getBool("Hit"));
  EXPECT_TRUE(z->activeInHierarchy());
}

TEST_F(ZombieDamage, TheRagdollIsPushedTheWayTheZombieFaced) {
  buildSession({-10, 0.1f, 12});
  for (const bool headshot : {false, true}) {
    SCOPED_TRACE(headshot ? "headshot" : "body shot");
    GameObject* z = spawn("walker", {headshot ? 4.0f : -4.0f, 0, 6});
    frames(3);
    // With its Enemy still enabled the zombie could turn back towards the player at x = -10.
    // Facing +X points it the opposite way, so a push along the facing can't be mistaken for one
    // towards the player.
    enemy(z)->setEnabled(false);  // standing where it is
    z->setRotation(engine::eulerDegrees({0, 90, 0}));
    frames(1);
    const Vec3 forward = z->forward();
    ASSERT_GT(forward.x, 0.99f);
    damage(z)->ApplyDamage({.amount = 500, .headshot = headshot});
    // The first case's ragdoll is still there in the second, so the last one in the list is taken
    // as the new one.
    GameObject* ragdoll = ragdolls().back();
    auto* push = ragdoll->getComponent<game::TestRagdoll>();
    // A body shot pushes with 10 more than force, a headshot with force alone; the momentum along
    // the facing has to lie between 0.6 and 1.1 of that.
    const float impulse = headshot ? push->force : push->force + 10.0f;
    engine::Rigidbody* headBody = push->head->getComponent<engine::Rigidbody>();
    ASSERT_NE(headBody, nullptr);
    frames(6);  // the ragdoll starts, and its push goes out with the next physics step
    const Vec3 m = momentum(*ragdoll);
    EXPECT_GT(glm::dot(m, forward), 0.6f * impulse);
    EXPECT_LT(glm::dot(m, forward), 1.1f * impulse);
    EXPECT_LT(std::abs(m.z), 0.25f * impulse) << "not sideways";
    if (headshot) {
      EXPECT_GT(headBody->velocity().x, 0.5f) << "the head took the push";
    }
    seconds(2.0f);
    EXPECT_LT(ragdoll->findChild("Model/Hips")->position().y, 0.6f) << "down on the ground";
    EXPECT_GT(ragdoll->findChild("Model/Hips")->position().y, 0.0f) << "not through it";
  }
}

TEST_F(ZombieDamage, HitZonesPlayTheirSoundAndEffectEvenWithoutAZombie) {
  buildSession({0, 0.1f, 12});
  GameObject* post = world.createObject("Post");
  // damageManage stays unset, so no zombie takes the 25 damage.
  auto* zone = post->addComponent<game::Hit_Body>();
  zone->Sounds = {engine::AssetRef{"hit_flesh"}};
  zone->DecayFX = engine::TemplateRef{"templates/zombies/blood_head.json"};
  zone->DecayDuration = 0.3f;
  engine::RaycastHit hit;
  hit.point = Vec3(3, 1, 4);
  game::Projectile bullet;
  bullet.Damage = 25;
  bullet.forward = Vec3(1, 0, 0);
  zone->OnHit(hit, bullet);

  GameObject* sound = world.find("SoundHit");
  ASSERT_NE(sound, nullptr);
  EXPECT_LT(glm::length(sound->position() - hit.point), 1e-5f);
  auto* source = sound->getComponent<engine::AudioSource>();
  ASSERT_TRUE(source && source->isPlaying());
  EXPECT_EQ(source->playingClip()->name(), "hit_flesh");
  GameObject* fx = world.find("BloodHead");
  ASSERT_NE(fx, nullptr);
  EXPECT_LT(glm::length(fx->position() - hit.point), 1e-5f);
  // The effect points along the shot tipped downwards by 0.2, here (1, -0.2, 0) made unit length.
  EXPECT_GT(glm::dot(fx->forward(), glm::normalize(Vec3(1, -0.2f, 0))), 0.999f);
  const engine::Handle<GameObject> soundAlive(sound), fxAlive(fx);
  // 0.4 s is past the effect's 0.3 s; the sound object outlives it and is gone by 3.1 s.
  seconds(0.4f);
  EXPECT_FALSE(fxAlive);
  EXPECT_TRUE(soundAlive);
  seconds(2.7f);
  EXPECT_FALSE(soundAlive);
}

}  // namespace
}  // namespace zombie_test
