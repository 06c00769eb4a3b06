// The launcher and the special weapons on the real player in the zombie yard: each template
// comes up wired under the weapon root; the rocket's blast, lifetime and pass through the
// player; the launcher's round and reload; the reach of the blades, the draw of the bow, the
// saw's and the flame's damage over time within their reach only, the pulser's overheat and
// the molotov's fire.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../zombies/zombie_arena.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "game/player/camera_rotate.h"
#include "game/state/weapon_catalogue.h"
#include "game/weapons/baseball_bat.h"
#include "game/weapons/bow.h"
#include "game/weapons/chainsaw.h"
#include "game/weapons/crossbow.h"
#include "game/weapons/flamethrower.h"
#include "game/weapons/knife.h"
#include "game/weapons/molotov.h"
#include "game/weapons/pulser.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/rocket.h"
#include "game/weapons/rpg.h"
#include "game/weapons/weapon_selector.h"

namespace special_weapon_test {

using engine::GameObject;
using engine::Vec3;

// Counts the "Damage" messages that reach its object.
class HitCounter : public engine::Behaviour {
 public:
  // Goes up by one per message whatever damage it carries, so the pulser test can compare it
  // directly with the number of shots spent.
  int calls = 0;
  void Damage(float) { ++calls; }
};
// Ties the message name to the member function, which lets a weapon reach the counter by the name
// "Damage" without knowing its type.
ROTLINE_BEHAVIOUR(HitCounter) { t.method("Damage", &HitCounter::Damage); }

constexpr const char* kRocket = "templates/weapons/rocket.json";

// Fixture shared by the tests below. SetUp builds the player with its hands empty, equip fills
// them, lookDown tilts the view and ahead places a target along it. Keep that order: ahead
// measures along the view as it is at the time of the call, so tilting afterwards would make its
// distance wrong.
class SpecialWeapons : public zombie_test::ZombieTest {
 protected:
  engine::ScriptedInput* input = nullptr;
  game::weaponselector* inventory = nullptr;
  GameObject* crosshair = nullptr;
  GameObject* weaponRoot = nullptr;
  GameObject* eye = nullptr;
  // Open ground ahead of the player (+Z) past the east end of the yard's wall.
  static constexpr float kX = 8.0f;
  static constexpr float kZ = -10.0f;

  void SetUp() override {
    ZombieTest::SetUp();
    input = &world.system<engine::Input>().addSource<engine::ScriptedInput>();
    // These keys are set before buildSession so that they are already in place when the player and
    // its weapons come up.
    game::GameConfiguration::SetIntegerGameKeyValue("RPGclip", 1);
    game::GameConfiguration::SetIntegerGameKeyValue("RPGdamage", 1);
    game::GameConfiguration::SetIntegerGameKeyValue("RPGrange", 1);
    buildSession({kX, 0.1f, kZ});
    inventory = player->getComponent<game::weaponselector>();
    crosshair = world.createObject("Crosshair");
    inventory->AIM = crosshair;
    weaponRoot = player->findChild("Head/Camera/WeaponRoot");
    eye = player->findChild("Head/Camera");
    ASSERT_TRUE(inventory && weaponRoot && eye);
    // The carried guns of the player template stay away.
    for (auto& w : inventory->Weapons)
      if (GameObject* o = w.get()) o->setActive(false);
    seconds(0.5f);
  }

  // The catalogue's weapon `name` made as the inventory makes it and put in its slot, shown
  // as the inventory shows it, its ready clip done.
  GameObject* equip(const std::string& name) {
    // Only the weapon under test is in the hands: the player template carries its own set.
    for (const auto& carried : inventory->Weapons)
      if (GameObject* o = carried.get()) o->setActive(false);
    const game::WeaponSlot* entry = game::WeaponCatalogue::instance().find(name);
    EXPECT_NE(entry, nullptr) << name;
    if (!entry) return nullptr;
    GameObject* w = game::weaponselector::buildWeapon(world, *entry, *weaponRoot);
    EXPECT_NE(w, nullptr) << name;
    if (!w) return nullptr;
    // The catalogue index is also the position in the inventory's Weapons and WeaponsAmmo, and
    // at() throws if the list has no such slot.
    const int slot = entry->index;
    w->setLocalPosition(Vec3(0.15f, -0.17f, 0.6f));
    inventory->Weapons.at(static_cast<std::size_t>(slot)) = w;
    // All three indices take the same slot, so they agree on which weapon is carried. Tests later
    // use currentweapon to look up the weapon and its reserve.
    inventory->currentweapon = inventory->weaponIndex = inventory->inHand = slot;
    w->setActive(true);
    w->broadcastMessage("doNormal");
    // Tests press the trigger as soon as equip returns, so the ready clip has to be over by then.
    seconds(1.0f);
    return w;
  }

  // Tilts the view down by `degrees` and lets it settle.
  void lookDown(float degrees) {
    // A positive rotationY looks up, hence the minus: 15 degrees down is stored as -15.
    eye->getComponent<game::camerarotate>()->rotationY = -degrees;
    seconds(0.5f);
  }

  // A zombie that stays where it is put, facing the player.
  GameObject* still(const Vec3& at, int hp = 5000) {
    // The half turn makes it face back along -Z, towards a player who looks along +Z. The 5000 hit
    // points outlast the blows in these tests, so damage can be read as 5000 minus what is left.
    GameObject* z = spawn("walker", at, 180.0f, hp);
    if (!z) return nullptr;
    // Both the enemy behaviour and the agent are switched off so that neither moves the zombie off
    // its mark. Its DamageManager stays on, so it still takes hits.
    enemy(z)->setEnabled(false);
    if (auto* agent = z->getComponent<engine::NavMeshAgent>()) agent->setEnabled(false);
    return z;
  }
  // A still zombie straight ahead whose front is `distance` from the eye along the view.
  GameObject* ahead(float distance, int hp = 5000) {
    // A first guess 3 m ahead, corrected below once a ray has measured where the front of the body
    // really is.
    GameObject* z = still({kX, 0.0f, kZ + 3.0f}, hp);
    frames(2);
    engine::RaycastHit hit;
    // The ray must meet this zombie and nothing else. Another object in the way fails the
    // expectation, and meeting nothing returns the zombie where it stands.
    const bool met = engine::physics(world).raycast(eye->position(), eye->forward(), 10.0f, hit);
    EXPECT_TRUE(met && hit.collider &&
                hit.collider->gameObject().getComponentInParent<game::DamageManager>() == damage(z))
        << "the view does not meet the zombie";
    if (!met) return z;
    // Along a tilted view a step back moves the front the same amount farther (near enough
    // for the margins used here).
    const float flat = hit.distance * std::sqrt(1.0f - eye->forward().y * eye->forward().y);
    z->setPosition(z->position() + Vec3(0, 0, distance - flat));
    frames(2);
    return z;
  }
  // The tag of what a ray from `from` along its forward meets first: a blow or an arrow
  // counts double on "head".
  std::string tagAhead(const GameObject& from, float range = 10.0f) {
    engine::RaycastHit hit;
    // Meeting nothing gives an empty tag, which differs from "head", so callers then count the
    // blow once.
    if (!engine::physics(world).raycast(from.position(), from.forward(), range, hit) || !hit.gameObject) return {};
    return hit.gameObject->tag();
  }
  int hp(GameObject* z) { return damage(z)->hp; }
  // Objects that are destroyed but still listed, or hidden by an inactive parent, are left out, so
  // 0 means that none is live in the scene.
  int count(const std::string& name) {
    int n = 0;
    for (GameObject* o : world.objects())
      if (o->name() == name && o->alive() && o->activeInHierarchy()) ++n;
    return n;
  }
  GameObject* first(const std::string& name) {
    for (GameObject* o : world.objects())
      if (o->name() == name && o->alive() && o->activeInHierarchy()) return o;
    return nullptr;
  }
  void hold(float s) {
    input->hold("Fire1");
    seconds(s);
    // The extra frame after the release lets the weapon see the trigger come up; the bow needs
    // this to loose its arrow.
    input->release("Fire1");
    frames(1);
  }
};

TEST_F(SpecialWeapons, EveryTemplateComesUpWiredUnderTheWeaponRoot) {
  struct Case {
    const char* name;
    int reserve;  // what the carried slot holds once the weapon is up
    bool usesRay;
  };
  // A reserve of -1 marks the blades and the saw, which use no ammunition. The pulser shows 0
  // because it fires only from its currentammo.
  const Case cases[] = {
      {"knife", -1, true},          {"baseballbat", -1, true}, {"bow", 30, false},
      {"crossbow", 20, false},      {"chainsaw", -1, false},   {"RPG", 6, false},
      {"flamethrower", 300, false}, {"pulser", 0, true},       {"molotov", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened before equip so that it also catches what is logged while the template is being
    // built.
    engine::LogCapture log;
    GameObject* w = equip(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->layer(), 8);
    // An error under any tag fails the case, while warnings count only when they come from "anim"
    // or "scene".
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
    for (const auto& r : log.records())
      EXPECT_FALSE(r.level >= engine::LogLevel::Warning && (r.tag == "anim" || r.tag == "scene")) << r.message;
    EXPECT_TRUE(crosshair->activeSelf());
    EXPECT_EQ(inventory->WeaponsAmmo.at(static_cast<std::size_t>(inventory->currentweapon)), c.reserve);
    if (auto* rpg = w->getComponent<game::RPG>()) {
      EXPECT_EQ(rpg->inventory.get(), inventory);
      EXPECT_EQ(inventory->currentammo, 1);
      EXPECT_NE(rpg->projectilePos.get(), nullptr);
    } else {
      auto* s = w->getComponent<game::specialWeapon>();
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->inventory.get(), inventory);
      EXPECT_EQ(s->recoilCamera.get(), eye);
      EXPECT_EQ(inventory->currentammo, s->currentammo);
      // Stays null for weapons that cast no ray. The bat is marked usesRay too, so it has to
      // answer to getComponent<knife> as well, since no other branch would fill this for it.
      game::raycastfire* firer = nullptr;
      if (auto* k = w->getComponent<game::knife>()) firer = k->weaponfirer.get();
      if (auto* p = w->getComponent<game::pulser>()) firer = p->weaponfirer.get();
      EXPECT_EQ(firer != nullptr, c.usesRay);
    }
    w->setActive(false);
  }
}

TEST_F(SpecialWeapons, ARocketBlowsUpOnFirstContactAndHurtsEachZombieInItsRadiusOnce) {
  // The rocket flies east into a crate; two zombies stand near it, one far off.
  GameObject* crate = world.createObject("Crate");
  // The crate's near face is at x = -0.5, in line with the rocket's path along z = 8. Measured
  // from there, the near zombies stand about 3.2 m and 4.7 m away and the far one about 13 m, and
  // none of them is in the path.
  crate->setPosition({0, 0.5f, 8});
  crate->addComponent<engine::BoxCollider>()->size = Vec3(1);
  auto* crateBody = crate->addComponent<engine::Rigidbody>();
  crateBody->mass = 1.0f;
  GameObject* nearA = still({-3, 0, 10});
  GameObject* nearB = still({2, 0, 12});
  GameObject* far = still({-12, 0, 14});
  frames(2);
  GameObject* r =
      engine::instantiate(world, engine::TemplateRef{kRocket}, {-8, 0.5f, 8}, engine::eulerDegrees({0, 90, 0}));
  ASSERT_NE(r, nullptr);
  // The rocket is destroyed during the test, so its later state is asked through a handle, which
  // turns false, and not through the raw pointer.
  engine::Handle<GameObject> rocketHandle = r;
  // The limit of 120 frames turns a rocket that never explodes into a failed assertion instead of
  // an endless loop.
  for (int i = 0; i < 120 && count("RocketExplosion") == 0; ++i) frames(1);
  ASSERT_EQ(count("RocketExplosion"), 1);
  GameObject* blast = first("RocketExplosion");
  EXPECT_LT(zombie_test::flat(blast->position(), crate->position()), 1.5f) << "it went off at the crate";
  // The absolute value is needed because a quaternion and its negative are the same rotation. Had
  // the effect inherited the rocket's 90 degree turn, this would be about 0.71.
  EXPECT_GT(std::abs(glm::dot(blast->rotation(), engine::Quat(1, 0, 0, 0))), 0.9999f) << "the effect is not turned";
  frames(2);
  EXPECT_FALSE(rocketHandle && rocketHandle->alive());
  for (GameObject* z : {nearA, nearB}) {
    EXPECT_EQ(hp(z), 4000) << "one blow of 1000 however many colliders are in reach";
    EXPECT_EQ(damage(z)->hitPos, Vec3(0)) << "the blast names no hit point";
  }
  EXPECT_EQ(hp(far), 5000);
  EXPECT_GT(crateBody->velocity().x, 0.1f) << "the crate is thrown away from the blast";
  EXPECT_EQ(count("RocketExplosion"), 1) << "only the first contact counts";
  seconds(6.0f);
  EXPECT_EQ(count("RocketExplosion"), 0) << "the effect clears itself";
}

TEST_F(SpecialWeapons, ARocketThatMeetsNothingIsGoneAtTheEndOfItsLifeWithoutABlast) {
  GameObject* z = still({-2, 0, 10});
  GameObject* r =
      engine::instantiate(world, engine::TemplateRef{kRocket}, {0, 3, 10}, engine::eulerDegrees({-60, 0, 0}));
  ASSERT_NE(r, nullptr);
  // Shortened before the first frame runs. The checks at 0.8 s and 1.2 s then fall on either side
  // of the 1 s lifetime.
  r->getComponent<game::rocket>()->waitTime = 1.0f;
  engine::Handle<GameObject> handle = r;
  seconds(0.8f);
  EXPECT_TRUE(handle && handle->alive());
  // The rocket starts at height 3 and climbs at 60 degrees, so passing 20 within 0.8 s takes at
  // least about 25 m/s.
  EXPECT_GT(r->position().y, 20.0f) << "it flies fast and straight";
  seconds(0.4f);
  EXPECT_FALSE(handle && handle->alive());
  EXPECT_EQ(count("RocketExplosion"), 0);
  EXPECT_EQ(hp(z), 5000);
}

TEST_F(SpecialWeapons, ARocketPassesThroughThePlayer) {
  // Fired from behind the player straight through its capsule, with open ground beyond.
  const Vec3 at = player->position() + Vec3(0, 1.0f, -2.0f);
  // No rotation is given, so it flies along +Z. To pass the check below it must cover more than 4
  // m in 0.25 s, from 2 m behind the player to 2 m ahead.
  GameObject* r = engine::instantiate(world, engine::TemplateRef{kRocket}, at);
  ASSERT_NE(r, nullptr);
  engine::Handle<GameObject> handle = r;
  seconds(0.25f);
  ASSERT_TRUE(handle && handle->alive());
  EXPECT_GT(r->position().z, player->position().z + 2.0f);
  EXPECT_EQ(count("RocketExplosion"), 0);
}

TEST_F(SpecialWeapons, TheLauncherSpendsItsRocketAlongTheViewAndReloadsFromTheReserve) {
  GameObject* w = equip("RPG");
  auto* rpg = w->getComponent<game::RPG>();
  GameObject* round = rpg->clipShell.get();
  ASSERT_TRUE(round && round->activeSelf());
  ASSERT_EQ(rpg->currentammo, 1);
  input->press("Fire1");
  // The rocket has to leave on the very frame of the press, as it is looked up right after this
  // one frame.
  frames(1);
  GameObject* r = first("Rocket");
  ASSERT_NE(r, nullptr);
  // 0.999 allows the rocket to stray from the view by about 2.5 degrees at most.
  EXPECT_GT(glm::dot(r->forward(), eye->forward()), 0.999f);
  EXPECT_EQ(rpg->currentammo, 0);
  EXPECT_FALSE(round->activeSelf()) << "the rocket left the tube";
  // The reload follows the fire clip.
  for (int i = 0; i < 120 && !rpg->isreloading; ++i) frames(1);
  ASSERT_TRUE(rpg->isreloading);
  const float length = w->getComponent<engine::Animation>()->clipLength(rpg->reloadAnim);
  EXPECT_GE(length, 2.5f) << "a long reload";
  // The round goes in by the middle of the clip, not at its end. With a 2.5 s clip this looks at
  // 1.35 s, when one of the six reserve rockets has moved into the tube, and the last check comes
  // at 2.6 s, when the reload is over.
  seconds(length * 0.5f + 0.1f);
  EXPECT_EQ(rpg->currentammo, 1);
  EXPECT_EQ(rpg->ammo, 5);
  EXPECT_EQ(inventory->WeaponsAmmo[static_cast<std::size_t>(inventory->currentweapon)], 5);
  EXPECT_TRUE(round->activeSelf());
  seconds(length * 0.5f);
  EXPECT_FALSE(rpg->isreloading);
}

TEST_F(SpecialWeapons, BladesHurtAZombieWithinReachOnly) {
  struct Case {
    const char* name;
    float reach;
    int damage;
  };
  // Each blade is tried 0.4 m inside and 0.4 m outside its reach: the knife at 1.8 m and 2.6 m,
  // the bat at 2.2 m and 3.0 m.
  for (const Case c : {Case{"knife", 2.2f, 60}, Case{"baseballbat", 2.6f, 120}}) {
    SCOPED_TRACE(c.name);
    GameObject* w = equip(c.name);
    lookDown(15.0f);
    GameObject* z = ahead(c.reach - 0.4f);
    const float before = zombie_test::flat(z->position(), player->position());
    // Read along the blade's own ray and before the blow, because the bat moves its target. A bat
    // blow to the head takes 240 and leaves 4760, one elsewhere takes 120.
    const int twice = tagAhead(w->getComponent<game::knife>()->weaponfirer->gameObject()) == "head" ? 2 : 1;
    input->press("Fire1");
    seconds(1.0f);
    EXPECT_EQ(hp(z), 5000 - twice * c.damage) << "one blow per press";
    const float after = zombie_test::flat(z->position(), player->position());
    if (w->getComponent<game::baseballbat>())
      EXPECT_GT(after, before + 0.5f) << "the bat knocks it back";
    else
      EXPECT_NEAR(after, before, 0.05f);
    // Removed at once, or the ray in the next call to ahead could meet this zombie instead of the
    // new one.
    world.destroyImmediate(z);

    GameObject* out = ahead(c.reach + 0.4f);
    input->press("Fire1");
    seconds(1.0f);
    EXPECT_EQ(hp(out), 5000);
    world.destroyImmediate(out);
    w->setActive(false);
  }
}

TEST_F(SpecialWeapons, ALongerDrawLoosesAHarderArrowThatSticks) {
  equip("bow");
  lookDown(6.0f);
  GameObject* z = ahead(6.0f);
  // An arrow to the head counts double, which would break the comparison with maxDamage below.
  ASSERT_NE(tagAhead(*eye), "head");
  auto* b = inventory->Weapons[static_cast<std::size_t>(inventory->currentweapon)].get()->getComponent<game::bow>();
  hold(0.2f);
  seconds(1.0f);
  const int quick = 5000 - hp(z);
  EXPECT_GT(quick, 0);
  hold(1.5f);
  seconds(1.0f);
  // Health still holds the first arrow's damage, so that is taken off to leave the second arrow's
  // alone.
  const int full = 5000 - hp(z) - quick;
  EXPECT_GT(full, 2 * quick);
  EXPECT_EQ(full, static_cast<int>(b->maxDamage)) << "a full draw and no more";
  int stuck = 0;
  // Arrows that stick become children of the zombie, so both are found by searching beneath it.
  for (game::arrow* a : z->getComponentsInChildren<game::arrow>()) stuck += a->stuck() ? 1 : 0;
  EXPECT_EQ(stuck, 2);
  EXPECT_EQ(b->ammo, 28);
}

TEST_F(SpecialWeapons, TheSawAndTheFlameBurnOnlyWhatIsInReachWhileHeld) {
  struct Case {
    const char* name;
    Vec3 inside, beside, beyond;  // offsets from the player
    int perTick;
  };
  // The zombies beside test the width of the reach, not its length: for the flame, (3.5, 4.0) is
  // 5.3 m away, hardly farther than the one inside, but about 41 degrees off the view.
  const Case cases[] = {
      {"chainsaw", {0, 0, 1.3f}, {2.0f, 0, 0.5f}, {0, 0, 3.5f}, 15},
      {"flamethrower", {0, 0, 5.0f}, {3.5f, 0, 4.0f}, {0, 0, 9.0f}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* w = equip(c.name);
    lookDown(8.0f);
    const Vec3 p = player->position();
    GameObject* in = still(p + c.inside);
    GameObject* side = still(p + c.beside);
    GameObject* out = still(p + c.beyond);
    frames(2);
    const int fuel = inventory->currentammo;
    hold(1.0f);
    // Damage comes in whole ticks about 0.1 s apart, so one second gives 10, or 11 depending on
    // how frames fall. Eleven ticks of the saw take 165 and leave 4835; a remainder would mean
    // that something else hurt the zombie.
    const int ticks = (5000 - hp(in)) / c.perTick;
    EXPECT_EQ((5000 - hp(in)) % c.perTick, 0);
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 11);
    EXPECT_EQ(hp(side), 5000);
    EXPECT_EQ(hp(out), 5000);
    const int held = hp(in);
    seconds(0.5f);
    EXPECT_EQ(hp(in), held) << "released, it stops";
    if (auto* f = w->getComponent<game::flamethrower>()) {
      // Each tick of the flame burns one unit of fuel, so both counts have to match.
      EXPECT_EQ(fuel - f->currentammo, ticks);
      EXPECT_FALSE(f->flame->isPlaying());
    }
    // Cleared before the next weapon, whose reach would otherwise take in these zombies too.
    for (GameObject* z : {in, side, out}) world.destroyImmediate(z);
    w->setActive(false);
  }
}

TEST_F(SpecialWeapons, ThePulserOverheatsThenCoolsBeforeItFiresAgain) {
  GameObject* w = equip("pulser");
  auto* gun = w->getComponent<game::pulser>();
  GameObject* target = world.createObject("Target");
  target->setPosition(eye->position() + Vec3(0, 0, 6));
  // The box extends 1 m around the line of fire, so small deviations of the view still count as
  // hits.
  target->addComponent<engine::BoxCollider>()->size = Vec3(2);
  auto* hits = target->addComponent<HitCounter>();
  const int shots = inventory->currentammo;
  EXPECT_GT(shots, 3);
  input->hold("Fire1");
  seconds(3.0f);
  EXPECT_TRUE(gun->overheated);
  // Equality proves two things: every loaded shot reached the target, and none was fired after the
  // overheating.
  EXPECT_EQ(hits->calls, shots) << "it stops at the shot that overheats it";
  EXPECT_TRUE(gun->overheatGlow->activeSelf());
  EXPECT_EQ(inventory->currentammo, 0);
  seconds(0.5f);
  EXPECT_EQ(hits->calls, shots) << "held through the cooling, it stays quiet";
  // The trigger stays held throughout, so the hits counted afterwards show that firing resumes
  // without a new press.
  for (int i = 0; i < 600 && gun->overheated; ++i) frames(1);
  ASSERT_FALSE(gun->overheated);
  frames(2);
  EXPECT_GT(hits->calls, shots) << "cooled down, it fires again";
  input->release("Fire1");
}

TEST_F(SpecialWeapons, AMolotovFireBurnsOnlyTheZombiesStandingInIt) {
  const Vec3 centre{0, 0, 10};
  GameObject* in = still(centre + Vec3(1.0f, 0, 0));
  GameObject* edge = still(centre + Vec3(0, 0, 4.0f));
  frames(2);
  GameObject* patch = engine::instantiate(world, engine::TemplateRef{"templates/weapons/fire_patch.json"}, centre);
  ASSERT_NE(patch, nullptr);
  auto* fire = patch->getComponent<game::firePatch>();
  seconds(1.2f);  // ticks at 0, 0.5, 1.0
  // The damage per tick is read from the patch itself, so retuning the template does not break
  // this check.
  EXPECT_EQ(hp(in), 5000 - 3 * static_cast<int>(fire->damage));
  EXPECT_EQ(hp(edge), 5000);
  seconds(fire->lifetime);
  EXPECT_EQ(count("FirePatch"), 0) << "it burns out";

  // Thrown: the bottle breaks on the ground ahead, leaves its fire there and one bottle goes.
  GameObject* w = equip("molotov");
  auto* m = w->getComponent<game::molotov>();
  input->press("Fire1");
  // This relies on the first patch having burnt out. If it were still there, the loop would end at
  // once and first would return the old fire instead of the thrown one.
  for (int i = 0; i < 240 && count("FirePatch") == 0; ++i) frames(1);
  GameObject* thrown = first("FirePatch");
  ASSERT_NE(thrown, nullptr);
  EXPECT_NEAR(thrown->position().y, 0.0f, 0.05f);
  EXPECT_GT(thrown->position().z - player->position().z, 4.0f);
  EXPECT_EQ(count("MolotovBottle"), 0);
  seconds(1.0f);
  // After the throw another bottle comes to hand from the reserve, which drops from 4 to 3.
  EXPECT_EQ(m->currentammo, 1);
  EXPECT_EQ(m->ammo, 3);
}

}  // namespace special_weapon_test
