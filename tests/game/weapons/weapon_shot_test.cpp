// Shot resolution against the zombie yard: body and head hits through the zombie's damage
// entry with truncated and doubled damage, blood effects, surface impacts on walls with the
// "Damage" message, spread within its cone, and melee strikes that hurt nothing directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../zombies/zombie_arena.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particles.h"
#include "engine/scene/registry.h"
#include "game/player/camera_rotate.h"
#include "game/weapons/melee_weapon.h"
#include "game/weapons/raycast_fire.h"
#include "weapon_fixture.h"

namespace weapon_test {

// Counts the "Damage" messages that reach its object.
class DamageProbe : public engine::Behaviour {
 public:
  int calls = 0;
  float total = 0.0f;
  void Damage(float amount) {
    ++calls;
    total += amount;
  }
};

ROTLINE_BEHAVIOUR(DamageProbe) { t.method("Damage", &DamageProbe::Damage); }

using engine::GameObject;
using engine::Vec3;

class ShotTest : public zombie_test::ZombieTest {
 protected:
  static constexpr const char* kDust = "templates/weapons/impact_dust.json";
  static constexpr const char* kBlood = "templates/weapons/impact_blood.json";
  static constexpr const char* kMelee = "templates/weapons/impact_melee.json";

  void SetUp() override {
    ZombieTest::SetUp();
    // The base SetUp clears the singletons first, and buildSession is what fills wm, so the
    // template below can't be set any earlier. The player stands in the south-east corner, off the
    // lines the tests shoot along.
    buildSession({12, 0.1f, -12});
    wm->bloodExplosion = engine::TemplateRef{"templates/weapons/blood_explosion.json"};
  }

  // A ray origin at `at` looking along +Z turned by `euler` (degrees), with the scene's
  // impact templates.
  game::raycastfire* gun(const Vec3& at, const Vec3& euler, float damage = 37.9f, float inaccuracy = 0.0f) {
    GameObject* o = world.createObject("Gun");
    o->setPosition(at);
    o->setRotation(engine::eulerDegrees(euler));
    auto* r = o->addComponent<game::raycastfire>();
    r->damage = damage;
    r->inaccuracy = inaccuracy;
    r->impactnormal = r->impactconcrete = engine::TemplateRef{kDust};
    r->impactblood = engine::TemplateRef{kBlood};
    r->impactmelee = engine::TemplateRef{kMelee};
    return r;
  }

  // The middle of the first collider tagged `tag` on the zombie.
  static GameObject* zone(GameObject* zombie, const std::string& tag) {
    // Walks the hierarchy depth first with its own stack, starting at the zombie itself. The
    // collider is part of the match because middle() dereferences it; null comes back when no
    // object fits.
    std::vector<GameObject*> open{zombie};
    while (!open.empty()) {
      GameObject* o = open.back();
      open.pop_back();
      if (o->tag() == tag && o->getComponent<engine::Collider>()) return o;
      for (GameObject* c : o->children()) open.push_back(c);
    }
    return nullptr;
  }
  // The collider's centre is in the object's local space, so it goes through the object's
  // transform to reach the world.
  static Vec3 middle(GameObject* o) { return o->transformPoint(o->getComponent<engine::Collider>()->center); }

  // A gun 2.5 m in front of the zone, aimed at its middle, after checking the ray meets it
  // first.
  game::raycastfire* aimAt(GameObject* target, float damage = 37.9f) {
    const Vec3 to = middle(target);
    const Vec3 from = to + Vec3(0, 0, -2.5f);
    engine::RaycastHit hit;
    // These are EXPECTs, so with another collider in front the test is marked failed but the gun
    // is still returned and fired. The 5 m ray reaches well past the zone, 2.5 m away.
    EXPECT_TRUE(engine::physics(world).raycast(from, Vec3(0, 0, 1), 5.0f, hit));
    EXPECT_EQ(hit.gameObject, target) << "another collider is in the way of " << target->name();
    return gun(from, Vec3(0, 0, 0), damage);
  }

  int named(const std::string& name) {
    int n = 0;
    for (auto* e : world.findObjectsOfType<engine::render::ParticleEmitter>())
      if (e->gameObject().name() == name && e->gameObject().alive()) ++n;
    return n;
  }
};

TEST_F(ShotTest, BodyAndHeadHitsTruncateThenDoubleAndLeaveTheMatchingBlood) {
  struct Case {
    const char* tag;
    float damage;
    int hp;
    int hpAfter;
    const char* effect;
  };
  // The numbers tell the two orders apart: 37.9 cut to 37 and doubled is 74, leaving 926, while
  // doubling first would give 75 and leave 925. At 0 hit points the zombie already counts as
  // killed.
  const Case cases[] = {
      {"flesh", 37.9f, 1000, 963, "ImpactBlood"},   // 37.9 -> 37
      {"head", 37.9f, 1000, 926, "ImpactBlood"},    // truncated first, then doubled: 74
      {"flesh", 37.9f, 30, -7, "BloodExplosion"},   // a killing shot bursts
      {"head", 20.5f, 40, 0, "BloodExplosion"},     // 2 x 20 empties it exactly
      {"flesh", -0.9f, 1000, 1000, "ImpactBlood"},  // truncates toward zero, not down
  };
  // Walkers stand 4 m apart, at x = -12, -8, -4, 0 and 4, so a gun's line along +Z stays clear of
  // the neighbours.
  float x = -12.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.damage) + " hp " + std::to_string(c.hp));
    GameObject* z = spawn("walker", {x, 0, 8}, 180.0f, c.hp);
    x += 4.0f;
    frames(2);
    GameObject* target = zone(z, c.tag);
    ASSERT_NE(target, nullptr);
    // Effects of earlier cases may still be in the world, so each shot is judged by the change in
    // the counts.
    const int blood = named("ImpactBlood"), bursts = named("BloodExplosion");
    aimAt(target, c.damage)->fire();
    EXPECT_EQ(damage(z)->hp, c.hpAfter);
    const bool burst = std::string(c.effect) == "BloodExplosion";
    EXPECT_EQ(named("ImpactBlood"), blood + (burst ? 0 : 1));
    EXPECT_EQ(named("BloodExplosion"), bursts + (burst ? 1 : 0));
  }
}

TEST_F(ShotTest, BloodIsLeftInTheWorldAndTurnedAsTheZoneAsks) {
  GameObject* z = spawn("walker", {-8, 0, 8}, 180.0f, 1000);
  frames(2);
  aimAt(zone(z, "flesh"))->fire();
  GameObject* body = world.find("ImpactBlood");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->parent(), nullptr);
  const Vec3 e = engine::toEulerDegrees(body->rotation());
  const engine::Quat expected = engine::eulerDegrees({-90, 0, 90});
  // q and -q are the same rotation, hence the absolute value. A dot product above 0.999 keeps the
  // two within about 5 degrees.
  EXPECT_GT(std::abs(glm::dot(body->rotation(), expected)), 0.999f) << e.x << " " << e.y << " " << e.z;
  // Renamed so that the next search for ImpactBlood can't return this first effect.
  body->setName("Seen");

  GameObject* head = zone(z, "head");
  const float qy = head->rotation().y;
  aimAt(head)->fire();
  GameObject* spurt = world.find("ImpactBlood");
  ASSERT_NE(spurt, nullptr);
  EXPECT_GT(std::abs(glm::dot(spurt->rotation(), engine::eulerDegrees({0, qy, 0}))), 0.999f);
}

TEST_F(ShotTest, AWallTakesAnImpactTheMessageAndThePushButNoZombieIsHurt) {
  GameObject* z = spawn("walker", {-8, 0, 8}, 180.0f, 1000);
  frames(2);
  GameObject* wall = world.find("Wall");
  auto* probe = wall->addComponent<DamageProbe>();
  gun({-5, 1, -3}, {0, 0, 0})->fire();
  EXPECT_EQ(damage(z)->hp, 1000);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_FLOAT_EQ(probe->total, 37.9f);
  ASSERT_EQ(wall->children().size(), 1u);
  GameObject* impact = wall->children().front();
  EXPECT_EQ(impact->name(), "ImpactDust");
  EXPECT_NEAR(impact->position().z, -0.2f, 1e-3f);
  EXPECT_NEAR(glm::dot(impact->up(), Vec3(0, 0, -1)), 1.0f, 1e-3f) << "the effect's up axis is the hit normal";
  EXPECT_EQ(named("ImpactBlood"), 0);

  // The message climbs to the parents; a body is pushed along the unspread forward.
  GameObject* stack = world.createObject("Stack");
  auto* stackProbe = stack->addComponent<DamageProbe>();
  // The probe sits on the parent and the collider on the child, so a count of 1 proves that the
  // message travelled upwards.
  GameObject* crate = world.createObject("Crate", stack);
  crate->setPosition({10, 0.5f, 10});
  crate->addComponent<engine::BoxCollider>()->size = Vec3(1);
  auto* body = crate->addComponent<engine::Rigidbody>();
  // Without gravity the crate's velocity has to come from the shot, and the frames below give the
  // physics time to apply it.
  body->useGravity = false;
  gun({10, 0.5f, 7}, {0, 0, 0})->fire();
  frames(3);
  EXPECT_EQ(stackProbe->calls, 1);
  EXPECT_GT(body->velocity().z, 0.1f);
  EXPECT_NEAR(body->velocity().x, 0.0f, 1e-3f);
}

TEST_F(ShotTest, UnknownTagsGetTheMessageOnlyAndAMissDoesNothing) {
  GameObject* post = world.createObject("Post");
  post->setTag("Barrel");
  post->setPosition({10, 1, 10});
  post->addComponent<engine::BoxCollider>()->size = Vec3(1);
  auto* probe = post->addComponent<DamageProbe>();
  gun({10, 1, 7}, {0, 0, 0})->fire();
  EXPECT_EQ(probe->calls, 1);
  EXPECT_TRUE(post->children().empty());

  const auto before = world.findObjectsOfType<engine::render::ParticleEmitter>().size();
  // A pitch of -89 turns +Z almost straight up, so the ray passes far above the post.
  game::raycastfire* up = gun({10, 1, 7}, {-89, 0, 0});
  up->fire();
  game::raycastfire* shortGun = gun({10, 1, 7}, {0, 0, 0});
  shortGun->range = 2.0f;  // the post is 2.5 away
  shortGun->fire();
  EXPECT_EQ(world.findObjectsOfType<engine::render::ParticleEmitter>().size(), before);
  EXPECT_EQ(probe->calls, 1);
}

TEST_F(ShotTest, SpreadStaysInsideItsSquareAndZeroSpreadKeepsOneLine) {
  GameObject* wall = world.find("Wall");
  // From the gun at z = -5 to the wall's face at z = -0.2 is 4.8 m, so a spread of 0.1 may move a
  // hit by at most 0.48 m on either axis.
  const float distance = 5.0f - 0.2f;
  game::raycastfire* g = gun({-5, 1, -5}, {0, 0, 0}, 10.0f, 0.1f);
  g->projectilecount = 200;
  g->fire();
  ASSERT_EQ(wall->children().size(), 200u) << "one ray per projectile";
  float widest = 0.0f;
  for (GameObject* impact : wall->children()) {
    const Vec3 p = impact->position();
    EXPECT_LE(std::abs(p.x + 5.0f), 0.1f * distance + 1e-3f);
    EXPECT_LE(std::abs(p.y - 1.0f), 0.1f * distance + 1e-3f);
    widest = std::max(widest, std::max(std::abs(p.x + 5.0f), std::abs(p.y - 1.0f)));
  }
  // At least one offset must pass 0.24 m, half the limit; without this a gun that ignored its
  // inaccuracy would pass too.
  EXPECT_GT(widest, 0.05f * distance) << "the spread is drawn, not ignored";

  // Iterates over a copy, because destroying a child changes the wall's own list. Clearing it lets
  // the next count start from zero.
  for (GameObject* c : std::vector<GameObject*>(wall->children())) world.destroyImmediate(c);
  game::raycastfire* tight = gun({-9, 1.2f, -5}, {0, 0, 0}, 10.0f, 0.0f);
  tight->projectilecount = 4;
  tight->fire();
  ASSERT_EQ(wall->children().size(), 4u);
  for (GameObject* impact : wall->children()) {
    EXPECT_NEAR(impact->position().x, -9.0f, 1e-4f);
    EXPECT_NEAR(impact->position().y, 1.2f, 1e-4f);
  }
}

TEST_F(ShotTest, MeleeSendsFiftyHurtsNoZombieAndReachesThreeMetres) {
  GameObject* z = spawn("walker", {-8, 0, 8}, 180.0f, 1000);
  frames(2);
  // The probe sits on the zombie's root, above the zone that is struck, and reads what the message
  // carries; hp shows separately that the damage entry was not used.
  auto* probe = z->addComponent<DamageProbe>();
  GameObject* body = zone(z, "flesh");
  const Vec3 to = middle(body);
  game::raycastfire* far = gun(to + Vec3(0, 0, -3.5f), {0, 0, 0});
  far->fireMelee();
  EXPECT_EQ(probe->calls, 0) << "beyond reach";

  game::raycastfire* near = gun(to + Vec3(0, 0, -1.0f), {0, 0, 0});
  engine::RaycastHit hit;
  // Casts the same ray over the 3 m melee reach to learn which zone it meets first, since another
  // collider may lie in front of the flesh one. Blood in the world is expected just for flesh.
  ASSERT_TRUE(engine::physics(world).raycast(near->gameObject().position(), Vec3(0, 0, 1), 3.0f, hit));
  const bool flesh = hit.gameObject->tag() == "flesh";
  near->fireMelee();
  EXPECT_EQ(probe->calls, 1);
  EXPECT_FLOAT_EQ(probe->total, 50.0f);
  EXPECT_EQ(damage(z)->hp, 1000);
  if (flesh) {
    GameObject* blood = world.find("ImpactBlood");
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->parent(), nullptr);
  }

  // Anything else, the head included, takes the melee mark on itself.
  GameObject* wall = world.find("Wall");
  gun({-5, 1, -1.5f}, {0, 0, 0})->fireMelee();
  ASSERT_EQ(wall->children().size(), 1u);
  EXPECT_EQ(wall->children().front()->name(), "ImpactMelee");
}

}  // namespace weapon_test

namespace weapon_test {

TEST_F(ShotTest, TheMeleeToolSwingsOnceAndStrikesAfterItsDelay) {
  GameObject* tool = world.createObject("Knife");
  tool->setPosition({-5, 1, -2});
  auto* anim = tool->addComponent<engine::Animation>();
  anim->clips = {"data/anim/weapon_tools.json"};
  anim->playAutomatically = false;
  tool->addComponent<engine::AudioSource>();
  // The edge has no position of its own and so sits at the knife, 1.8 m from the wall's face and
  // inside the melee reach. Its damage is left alone: the 50 comes from the melee strike itself.
  GameObject* origin = world.createObject("Edge", tool);
  auto* ray = origin->addComponent<game::raycastfire>();
  ray->impactmelee = engine::TemplateRef{kMelee};
  auto* knife = tool->addComponent<game::meleeWeapon>();
  knife->attackAnims = {"attack1", "attack2"};
  knife->attackSound = engine::AssetRef{"melee_swing"};
  knife->firedelay = 0.2f;
  auto* probe = world.find("Wall")->addComponent<DamageProbe>();

  tool->broadcastMessage("melee");
  EXPECT_TRUE(anim->isPlaying());
  tool->broadcastMessage("melee");  // ignored while the swing plays
  // The delay is 0.2 s: nothing has struck after 0.1 s, and one blow has after 0.25 s.
  seconds(0.1f);
  EXPECT_EQ(probe->calls, 0);
  seconds(0.15f);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_FLOAT_EQ(probe->total, 50.0f);
  // A further second shows that the second message was dropped, not queued for later.
  seconds(1.0f);
  EXPECT_EQ(probe->calls, 1);
}

}  // namespace weapon_test

namespace weapon_test {

// Starts from the plain zombie fixture because the weapons are handed out before buildSession
// creates the player, and ShotTest's SetUp would have built the session already.
class PlayerShotTest : public zombie_test::ZombieTest {};

TEST_F(PlayerShotTest, TheCarriedSmgHurtsAZombieInStepsOfItsDamage) {
  weapon_test::giveFirstRunWeapons();  // the smg, at 60 a hit
  buildSession({10, 0.1f, -6});
  seconds(1.5f);
  // At x = 10 the line from the player runs past the wall, which ends at x = 5. Emptying 5000 hit
  // points would take 42 head hits of 120, so a short burst leaves the walker alive.
  GameObject* z = spawn("walker", {10, 0, 2}, 180.0f, 5000);
  // Look a little down, at the zombie's chest.
  player->getComponentInChildren<game::camerarotate>()->rotationY = -8.0f;
  frames(2);
  auto& input = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  input.hold("Fire1");
  seconds(0.5f);
  input.release("Fire1");
  const int lost = 5000 - damage(z)->hp;
  // Needed beside the next check, because 0 is a multiple of 60 and a burst that missed would pass
  // it.
  EXPECT_GT(lost, 0);
  EXPECT_EQ(lost % 60, 0) << "every hit is the smg's 60, or 120 on the head";
}

}  // namespace weapon_test
