// Barrels, the grenade charge and thrown grenades in the zombie yard with the real player:
// when a barrel goes off and whom its blast hurts, the chain from one explosion effect to the
// barrels around it, the grenade button paid for with stored grenades, and a grenade thrown
// from the hand through the firearm's throw.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../zombies/zombie_arena.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "game/weapons/explosion_force.h"
#include "game/weapons/explosive.h"
#include "game/weapons/grenade.h"
#include "game/weapons/throw_grenade.h"
#include "game/weapons/weapon_selector.h"
#include "weapon_fixture.h"

namespace explosives_test {

using engine::GameObject;
using engine::Vec3;

constexpr const char* kBarrel = "templates/props/barrel.json";
constexpr const char* kBarrelBlast = "templates/weapons/explosion_barrel.json";
constexpr const char* kGrenade = "templates/weapons/grenade.json";

// The fixture adds a scripted input source and the player's inventory to the zombie yard, with
// helpers that place barrels and unmoving zombies and count what a blast reached. Tests keep a
// Handle to an object that is expected to blow up, because a plain pointer would be left dangling.
class Explosives : public zombie_test::ZombieTest {
 protected:
  // Borrowed from the Input system, which holds the source; the fixture must not delete it.
  engine::ScriptedInput* input = nullptr;
  game::weaponselector* inventory = nullptr;

  void SetUp() override {
    // The base set-up comes first, as the lines below use its world.
    ZombieTest::SetUp();
    // The first-run gun, loaded, to throw from.
    weapon_test::giveFirstRunWeapons();
    input = &world.system<engine::Input>().addSource<engine::ScriptedInput>();
    // The player stands south of the wall's east end looking north; the barrels are beyond
    // the wall, out of the player's way.
    buildSession({8.0f, 0.1f, -10.0f});
    // Can be read only after buildSession(), which sets up the player.
    inventory = player->getComponent<game::weaponselector>();
    ASSERT_NE(inventory, nullptr);
    seconds(1.5f);
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result. A template that fails
  // to build marks the test as failed, and the caller still gets the null.
  GameObject* barrel(const Vec3& at) {
    GameObject* b = engine::instantiate(world, engine::TemplateRef{kBarrel}, at);
    EXPECT_NE(b, nullptr);
    return b;
  }
  // An object counts as gone either when its handle is empty or when it is still reachable but no
  // longer alive.
  static bool present(const engine::Handle<GameObject>& o) { return o && o->alive(); }
  // A zombie that stays where it is put.
  GameObject* still(const Vec3& at, int hp = 5000) {
    GameObject* z = spawn("walker", at, 180.0f, hp);
    if (!z) return nullptr;
    // Both the enemy script and the navigation agent are switched off; either could move the
    // zombie and spoil the distances the tests count on.
    enemy(z)->setEnabled(false);
    if (auto* agent = z->getComponent<engine::NavMeshAgent>()) agent->setEnabled(false);
    return z;
  }
  int hp(GameObject* z) { return damage(z)->hp; }
  // The zombie's colliders with a rigid body within `radius` of `centre`: its parts a blast there reaches.
  int partsWithin(GameObject* z, const Vec3& centre, float radius) {
    int n = 0;
    // Each collider found is traced up to its DamageManager, so the parts of other zombies are
    // left out, as are colliders with no rigid body.
    for (engine::Collider* c : engine::physics(world).overlapSphere(centre, radius))
      if (c->attachedRigidbody() && c->gameObject().getComponentInParent<game::DamageManager>() == damage(z)) ++n;
    return n;
  }
  int effects(const std::string& name) {
    int n = 0;
    // Filtering by object name keeps barrel and grenade explosions apart, as both carry an
    // explosionForce.
    for (auto* f : world.findObjectsOfType<game::explosionForce>())
      if (f->gameObject().name() == name && f->gameObject().alive()) ++n;
    return n;
  }
  // The counters may already hold a value, so tests read one beforehand and check the difference.
  static int counter(const char* key) { return game::Achievements::GetIntegerGameKeyValue(key); }
};

TEST_F(Explosives, ABarrelGoesOffOnTheFrameAfterItsHitPointsRunOut) {
  engine::Handle<GameObject> b = barrel({0, 0, 8});
  const int before = counter(game::Achievements::barrelCountKey);
  frames(1);
  // The barrel starts with 50 hit points: the first 30 leaves 20, the second takes it to -10.
  b->sendMessageUpwards("Damage", 30.0f);
  frames(1);
  EXPECT_TRUE(present(b)) << "20 hit points left";
  EXPECT_EQ(effects("BarrelExplosion"), 0);
  b->sendMessageUpwards("Damage", 30.0f);
  EXPECT_TRUE(present(b)) << "it goes off in its own frame, not inside the shot";
  frames(1);
  EXPECT_FALSE(present(b));
  ASSERT_EQ(effects("BarrelExplosion"), 1);
  EXPECT_EQ(counter(game::Achievements::barrelCountKey), before + 1);
}

TEST_F(Explosives, ABarrelBlastHitsEachZombiePartWithABodyAndThrowsLooseThings) {
  const Vec3 at{0, 0, 8};
  GameObject* b = barrel(at);
  // Enough hit points to outlive a blow of 1000 for each part reached, so that the exact loss can
  // be read afterwards.
  GameObject* nearA = still({1.2f, 0, 8}, 20000);
  GameObject* nearB = still({-1.0f, 0, 9.5f}, 20000);
  GameObject* far = still({-8, 0, 8});
  GameObject* crate = world.createObject("Crate");
  crate->setPosition({0, 0.5f, 6.5f});
  crate->addComponent<engine::BoxCollider>()->size = Vec3(0.6f);
  auto* crateBody = crate->addComponent<engine::Rigidbody>();
  crateBody->mass = 1.0f;
  frames(2);
  // Counted before the blast, while the zombies stand where they were put. Three parts in reach
  // would mean a loss of 3000.
  const int partsA = partsWithin(nearA, at, 3.0f);
  const int partsB = partsWithin(nearB, at, 3.0f);
  ASSERT_GT(partsA, 1) << "the zombie is reached by several parts";
  ASSERT_GT(partsB, 0);
  const int before = counter(game::Achievements::barrelCountKey);
  b->sendMessageUpwards("Damage", 50.0f);
  frames(3);  // the blast, then its effect's own push and "Damage"
  EXPECT_EQ(hp(nearA), 20000 - 1000 * partsA);
  EXPECT_EQ(hp(nearB), 20000 - 1000 * partsB);
  EXPECT_EQ(damage(nearA)->hitPos, Vec3(0));
  EXPECT_EQ(hp(far), 5000);
  // The crate stands at z 6.5 and the barrel at z 8, so away from the barrel is towards negative
  // z.
  EXPECT_LT(crateBody->velocity().z, -0.1f) << "the crate is thrown away from the barrel";
  EXPECT_EQ(counter(game::Achievements::barrelCountKey), before + 1);
  EXPECT_EQ(effects("BarrelExplosion"), 1);
}

TEST_F(Explosives, AnExplosionEffectSetsOffTheBarrelsInItsRadiusAndTheChainGoesOn) {
  // Effect radius 5: the first barrel is within the placed effect's reach, the second only
  // within the first barrel's, the last within nobody's.
  engine::Handle<GameObject> first = barrel({4, 0, 8});
  engine::Handle<GameObject> second = barrel({8, 0, 8});
  engine::Handle<GameObject> spared = barrel({-7, 0, 8});
  // Measured along x, the first barrel is 4 from the placed effect and the second 8, but only 4
  // from the first barrel. The spared one is 7 from the effect and 11 from the first barrel.
  frames(1);
  const int before = counter(game::Achievements::barrelCountKey);
  GameObject* fx = engine::instantiate(world, engine::TemplateRef{kBarrelBlast}, {0, 0, 8});
  ASSERT_NE(fx, nullptr);
  auto* force = fx->getComponent<game::explosionForce>();
  // Read before the effect's first frame, because playing a clip reorders the list.
  const std::string firstSound = force->explodeSounds.at(0).name;
  // The chain moves on by one link a frame, which is why the second barrel is still standing after
  // this one.
  frames(1);
  EXPECT_FALSE(present(first));
  EXPECT_TRUE(present(second));
  // The clip played went to slot 0, so the next pick cannot repeat it.
  auto* audio = fx->getComponent<engine::AudioSource>();
  ASSERT_TRUE(audio->playingClip());
  EXPECT_TRUE(audio->isPlaying());
  EXPECT_NE(force->explodeSounds[0].name, firstSound);
  frames(1);
  EXPECT_FALSE(present(second));
  frames(2);
  EXPECT_TRUE(present(spared));
  // Two barrels are counted but three effects exist, since the placed effect came from no barrel.
  EXPECT_EQ(counter(game::Achievements::barrelCountKey), before + 2);
  EXPECT_EQ(effects("BarrelExplosion"), 3);
  seconds(5.5f);
  EXPECT_EQ(effects("BarrelExplosion"), 0) << "the effects clear themselves";
}

TEST_F(Explosives, TheGrenadeButtonSetsTheChargeOffOncePerStoredGrenadeAtMostEveryThreeSeconds) {
  GameObject* charge = barrel({0, 0, 8});
  charge->sendMessage("SetGrenadeBarrel", true);  // as the stage mission does
  auto* ex = charge->getComponent<game::explosive>();
  ASSERT_TRUE(ex->grenadeBarrel);
  // Has to survive every blast in this test, so that each use can be seen as a further loss.
  GameObject* zombie = still({1.2f, 0, 8}, 100000);
  engine::ui::Text* label = world.createObject("GrenadeText")->addComponent<engine::ui::Text>();
  hud->grenadeText = label;
  game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameGrenadeKey, 3);
  const int counted = counter(game::Achievements::grenadeCountKey);
  frames(1);

  auto press = [&] {
    // The three frames let the key press be read and the blast reach the zombie before the checks.
    input->pressKey(engine::Key::K);
    frames(3);
  };
  int zombieHp = hp(zombie);
  for (int use = 1; use <= 3; ++use) {
    press();
    EXPECT_EQ(counter(game::Achievements::grenadeCountKey), counted + use) << "use " << use;
    EXPECT_EQ(stored(game::GameConfiguration::gameGrenadeKey), 3 - use);
    EXPECT_EQ(label->text, std::to_string(3 - use));
    EXPECT_LT(hp(zombie), zombieHp) << "use " << use << " hurt nobody";
    zombieHp = hp(zombie);
    EXPECT_TRUE(charge->alive()) << "the charge stays";
    // The charge is used again, so its hit points must be back at 50 after each blast.
    EXPECT_EQ(ex->hitpoints, 50.0f);
    // The press one second after a blast must be refused. A further 2.5 s brings the total past 3
    // s, so the next use is accepted, which also shows that the refused press did not start the
    // wait again.
    seconds(1.0f);
    press();  // too soon
    EXPECT_EQ(counter(game::Achievements::grenadeCountKey), counted + use) << "a press within 3 s, use " << use;
    seconds(2.5f);
  }
  EXPECT_EQ(stored(game::GameConfiguration::gameGrenadeKey), 0);
  // The wait is over by now, so only the empty store of grenades can refuse this press.
  press();
  EXPECT_EQ(counter(game::Achievements::grenadeCountKey), counted + 3) << "no grenade left";
  EXPECT_EQ(hp(zombie), zombieHp);

  // A shot that empties it sets it off too, without a stored grenade.
  game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameGrenadeKey, 1);
  charge->sendMessageUpwards("Damage", 60.0f);
  frames(2);
  EXPECT_EQ(counter(game::Achievements::grenadeCountKey), counted + 4);
  EXPECT_EQ(stored(game::GameConfiguration::gameGrenadeKey), 1);
}

TEST_F(Explosives, AGrenadeGoesOffWhenItsFuseRunsOutHurtingZombiesAndSettingBarrelsOff) {
  GameObject* zombie = still({1.5f, 0, 8});
  engine::Handle<GameObject> b = barrel({-3, 0, 8});
  GameObject* g = engine::instantiate(world, engine::TemplateRef{kGrenade}, {0, 0.2f, 8});
  ASSERT_NE(g, nullptr);
  engine::Handle<GameObject> handle = g;
  seconds(1.0f);
  g->sendMessageUpwards("Damage", 500.0f);
  seconds(0.8f);
  // 1.8 s have passed here and 2.2 s at the next check, so the fuse has to run out between the
  // two.
  EXPECT_TRUE(present(handle)) << "damage does not set it off";
  EXPECT_EQ(effects("GrenadeExplosion"), 0);
  seconds(0.4f);
  EXPECT_FALSE(present(handle));
  EXPECT_EQ(effects("GrenadeExplosion"), 1);
  frames(2);
  // The grenade takes 1000 once from the 5000, unlike a barrel, which takes it for each part. The
  // barrel it sets off stands 4.5 from the zombie and must add nothing.
  EXPECT_EQ(hp(zombie), 4000) << "one blow for the zombie";
  EXPECT_FALSE(present(b));
}

TEST_F(Explosives, AThrowTakesAGrenadeAndLetsItFlyAlongTheView) {
  const int carried = inventory->grenade;
  ASSERT_GT(carried, 0);
  const Vec3 from = player->position();
  input->press("ThrowGrenade");
  frames(2);
  // The grenade is paid for when the throw begins, but its object appears only later in the throw,
  // within the next 0.6 s.
  EXPECT_EQ(inventory->grenade, carried - 1);
  EXPECT_TRUE(world.findObjectsOfType<game::grenade>().empty()) << "still in the hand";
  seconds(0.6f);
  auto thrown = world.findObjectsOfType<game::grenade>();
  ASSERT_EQ(thrown.size(), 1u);
  engine::Handle<GameObject> g = &thrown[0]->gameObject();
  seconds(0.5f);
  ASSERT_TRUE(present(g));
  // The player looks north, along positive z, so the flight is measured on that axis from where
  // the player stood.
  EXPECT_GT(g->position().z - from.z, 2.0f) << "it flies ahead of the player";
  // By the end of this wait the grenade has been loose for at least 2.1 s, enough for its fuse.
  seconds(1.6f);
  EXPECT_FALSE(present(g));
  EXPECT_EQ(effects("GrenadeExplosion"), 1);
}

TEST_F(Explosives, TheThrowerDoesNothingWithoutAGrenadeOrMidThrow) {
  GameObject* thrower = player->findChild("Head/Camera/WeaponRoot/GrenadeThrower");
  ASSERT_NE(thrower, nullptr);
  thrower->setActive(true);
  inventory->grenade = 0;
  // The message goes straight to the thrower without the button, so it is the thrower's own checks
  // that are tested.
  thrower->broadcastMessage("throwstuff");
  seconds(1.5f);
  EXPECT_EQ(inventory->grenade, 0);
  EXPECT_TRUE(world.findObjectsOfType<game::grenade>().empty());

  // Two grenades, so the second message cannot be refused for lack of one; only the running throw
  // can stop it.
  inventory->grenade = 2;
  thrower->broadcastMessage("throwstuff");
  frames(1);
  thrower->broadcastMessage("throwstuff");  // the throw clip is playing
  seconds(1.5f);
  EXPECT_EQ(inventory->grenade, 1);
  // The 1.5 s are long enough for the grenade to leave the hand and too short for its fuse, so
  // exactly one is there to be counted.
  EXPECT_EQ(world.findObjectsOfType<game::grenade>().size(), 1u);
}

}  // namespace explosives_test
