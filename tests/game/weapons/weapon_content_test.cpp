// The weapon templates as the player carries them: each gun of the slot table brought up from
// its store keys fires one shot of its own pellets from the camera centre with its own sound;
// the shared melee tool swings once when "Melee" is pressed, then goes, and hurts no zombie.
#include <gtest/gtest.h>

#include <string>

#include "../zombies/zombie_arena.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/render/render_scene.h"
#include "engine/scene/registry.h"
#include "weapon_fixture.h"

namespace weapon_test {

// Counts the "Damage" messages that reach its object.
class DamageCounter : public engine::Behaviour {
 public:
  int calls = 0;
  float total = 0.0f;
  void Damage(float amount) {
    ++calls;
    total += amount;
  }
};

// Binds the method to the message name, which is how a hit that sends "Damage" reaches this
// counter; unbound, the tests below would count zero.
ROTLINE_BEHAVIOUR(DamageCounter) { t.method("Damage", &DamageCounter::Damage); }

struct Gun {
  const char* name;    // weaponName, the key prefix
  const char* object;  // its object under the weapon holder
  int pellets;         // rays per shot
  const char* fireSound;
};

// Each name must exist in the weapon catalogue, since slotOf() looks it up. The object string
// doubles as the test's suffix, so it must be unique and hold only letters, digits or underscores.
constexpr Gun kGuns[] = {
    {"shotgun2", "Shotgun2", 8, "shot_shotgun"}, {"slugger", "Slugger", 6, "shot_shotgun"},
    {"carbine", "Carbine", 1, "shot_rifle"},     {"CQ16", "CQ16", 1, "shot_rifle"},
    {"SCrifle", "SCrifle", 1, "shot_rifle"},     {"smg3", "SMG3", 1, "shot_smg"},
    {"m64C", "M64C", 1, "shot_rifle"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Gun;
// without it a failing case prints the parameter as raw bytes.
void PrintTo(const Gun& gun, std::ostream* out) { *out << gun.object; }

class WeaponTemplateTest : public WeaponTest, public ::testing::WithParamInterface<Gun> {};

TEST_P(WeaponTemplateTest, ItFiresOneShotOfItsPelletsFromTheCameraCentre) {
  const Gun gun = GetParam();
  const std::string name = gun.name;
  const int carried = slotOf(name);
  set(game::GameConfiguration::gameSelectedWeapon, carried);
  set(name + "damage", 35);
  set(name + "clip", 12);
  set(name + "range", 60);
  // arm() spawns the player, so the selection and the stats must already be in the store.
  arm();
  land();
  // A wall three metres ahead that every pellet of the cone meets.
  engine::GameObject* wall = world.createObject("Target");
  wall->setPosition(camera->position() + engine::Vec3(0, 0, 3));
  wall->addComponent<engine::BoxCollider>()->size = engine::Vec3(8, 6, 0.5f);
  auto* counter = wall->addComponent<DamageCounter>();
  seconds(1.5f);

  engine::GameObject* weapon = slot(carried);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->name(), gun.object);
  ASSERT_TRUE(weapon->activeInHierarchy());
  game::genericShooter* firearm = shooter(carried);
  ASSERT_NE(firearm, nullptr);
  EXPECT_FLOAT_EQ(firearm->damage, 35.0f);
  EXPECT_EQ(firearm->clipSize, 12);
  game::raycastfire* firer = firearm->weaponfirer.get();
  ASSERT_NE(firer, nullptr);
  // The test writes no pellet key, so this count has to come with the weapon itself, unlike the
  // damage, clip and range, which are checked against the stored values.
  EXPECT_EQ(firer->projectilecount, gun.pellets);
  EXPECT_FLOAT_EQ(firer->range, 60.0f);
  EXPECT_LT(glm::length(firer->gameObject().position() - camera->position()), 0.02f)
      << "the ray leaves the middle of the screen at the hip pose";
  // Everything drawn belongs to the weapon camera's layer.
  std::vector<engine::GameObject*> open{weapon};
  // Walks the weapon and its descendants with an explicit stack; an object without a renderer is
  // passed over, but its children are still visited.
  while (!open.empty()) {
    engine::GameObject* o = open.back();
    open.pop_back();
    if (o->getComponent<engine::render::MeshRenderer>()) {
      EXPECT_EQ(o->layer(), 8) << o->name();
    }
    for (engine::GameObject* c : o->children()) open.push_back(c);
  }

  input.press("Fire1");
  frames(1);
  EXPECT_EQ(firearm->currentammo, 11);
  EXPECT_EQ(counter->calls, gun.pellets);
  // Each pellet carries the full damage, not a share of it: shotgun2 with 8 pellets gives 35 * 8 =
  // 280, a single-ray rifle 35.
  EXPECT_FLOAT_EQ(counter->total, 35.0f * static_cast<float>(gun.pellets));
  ASSERT_NE(firearm->fireAudioSource.get(), nullptr);
  EXPECT_EQ(firearm->fireAudioSource->clip.name, gun.fireSound);
  EXPECT_TRUE(firearm->fireAudioSource->isPlaying());
  ASSERT_NE(firearm->muzzle.get(), nullptr);
  EXPECT_TRUE(firearm->muzzle->activeSelf());
  // Long enough for the muzzle flash to go out and for a wrongly repeated shot to show up in the
  // clip.
  seconds(1.5f);
  EXPECT_EQ(firearm->currentammo, 11) << "one press, one shot";
  EXPECT_FALSE(firearm->muzzle->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Guns, WeaponTemplateTest, ::testing::ValuesIn(kGuns),
                         [](const auto& info) { return std::string(info.param.object); });

class MeleeToolTest : public zombie_test::ZombieTest {};

TEST_F(MeleeToolTest, MeleeShowsTheToolStrikesOnceHidesItAndHurtsNoZombie) {
  giveFirstRunWeapons();  // the smg in the hands
  buildSession({10, 0.1f, -6});
  seconds(1.5f);
  engine::GameObject* tool = player->findChild("Head/Camera/WeaponRoot/MeleeTool");
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(tool->activeSelf());
  auto* smg = player->findChild("Head/Camera/WeaponRoot/SMG")->getComponent<game::genericShooter>();
  ASSERT_EQ(smg->meleeweapon.get(), tool) << "every firearm finds the shared tool beside it";

  engine::GameObject* z = spawn("walker", {10, 0, -4.6f}, 180.0f, 1000);
  // The counter sits on the zombie itself, so the test can tell a blow that arrives without effect
  // from one that misses.
  auto* counter = z->addComponent<DamageCounter>();
  player->getComponentInChildren<game::camerarotate>()->rotationY = -8.0f;
  frames(2);

  auto& input = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  input.press("Melee");
  frames(1);
  EXPECT_TRUE(tool->activeSelf());
  EXPECT_TRUE(smg->retract);
  const auto* anim = tool->getComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->isPlaying());
  const float length = anim->clipLength(anim->clip);
  // The next check comes 0.3 seconds later and expects the blow to have landed, so the clip must
  // outlast that moment.
  ASSERT_GT(length, 0.3f);
  const auto* swing = tool->getComponent<engine::AudioSource>();
  ASSERT_NE(swing, nullptr);
  EXPECT_GT(swing->oneShotCount(), 0);
  EXPECT_EQ(counter->calls, 0) << "the blow lands a moment into the swing";

  seconds(0.3f);
  EXPECT_EQ(counter->calls, 1);
  EXPECT_FLOAT_EQ(counter->total, 50.0f);
  // The message carried 50, yet the hit points stay at 1000 instead of dropping to 950.
  EXPECT_EQ(damage(z)->hp, 1000) << "melee does not hurt zombies";

  // With the 0.3 seconds already waited this passes the end of the swing, when the tool hides and
  // the firearm comes out of retract.
  seconds(length);
  EXPECT_FALSE(tool->activeSelf());
  EXPECT_FALSE(smg->retract);
  EXPECT_TRUE(smg->canfire);
  EXPECT_EQ(counter->calls, 1) << "one press, one strike";
  EXPECT_EQ(damage(z)->hp, 1000);
}

}  // namespace weapon_test
