// The zombie templates as the game code relies on them: what sits on the root and the model,
// the tagged colliders, ragdolls whose bones match the living rig, and walking speeds that
// tell the kinds apart.
#include <map>
#include <set>

#include "engine/anim/animation.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_scene.h"
#include "game/zombies/brute.h"
#include "game/zombies/hit_off.h"
#include "game/zombies/simple_zombie.h"
#include "game/zombies/test_ragdoll.h"
#include "zombie_arena.h"

namespace zombie_test {
namespace {

// Builds each kind of zombie from its template in the fixture's world and compares the resulting
// object tree with fixed expectations. The first two tests inspect freshly instantiated objects:
// components, flags and collider tags, then the ragdoll named by the zombie's own damage
// component, compared with the living skeleton by path. The other two step time, one to play the
// brute's death clip past its end, one to measure how far a chasing zombie travels. The looping
// tests destroy what they made before moving to the next kind, so kinds never share the world.
const char* const kKinds[] = {"walker", "runner", "brute", "pilot"};

// Every bone path below the model, e.g. "Hips/Spine".
void bonePaths(const GameObject& o, const std::string& prefix, std::set<std::string>& out) {
  // The starting object adds no entry, so paths are relative to whatever is passed in. Siblings
  // with the same name collapse into one entry of the set.
  for (const GameObject* c : o.children()) {
    const std::string p = prefix.empty() ? c->name() : prefix + "/" + c->name();
    out.insert(p);
    bonePaths(*c, p, out);
  }
}

class ZombieTemplates : public ZombieTest {};

TEST_F(ZombieTemplates, EachKindCarriesWhatTheGameCodeUses) {
  struct Kind {
    const char* name;
    bool walking, running, brute, pilot;
    // Set for brute and pilot alike: it decides whether the model must carry Brute or
    // SimpleZombie, never both.
    bool boss;
  };
  const Kind kinds[] = {{"walker", true, false, false, false, false},
                        {"runner", false, true, false, false, false},
                        {"brute", false, false, true, false, true},
                        {"pilot", false, false, false, true, true}};
  // Created ahead of the loop so that messages logged while instantiating any of the four kinds
  // are counted at the end.
  engine::LogCapture log;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    GameObject* z = engine::instantiate(world, engine::TemplateRef{templateOf(k.name)});
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->tag(), "Enemy");
    game::Enemy* e = enemy(z);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->walkingZombie, k.walking);
    EXPECT_EQ(e->runningZombie, k.running);
    EXPECT_EQ(e->bruteBoss, k.brute);
    EXPECT_EQ(e->pilotBoss, k.pilot);
    ASSERT_NE(damage(z), nullptr);
    EXPECT_FALSE(damage(z)->deadReplacement.empty());
    EXPECT_NE(z->getComponent<engine::NavMeshAgent>(), nullptr);

    engine::Animator* a = animator(z);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(&a->gameObject(), z) << "the animator sits on a child";
    GameObject& model = a->gameObject();
    EXPECT_EQ(model.getComponent<game::SimpleZombie>() != nullptr, !k.boss);
    EXPECT_EQ(model.getComponent<game::Brute>() != nullptr, k.boss);
    EXPECT_NE(model.getComponent<game::HitOff>(), nullptr);
    ASSERT_NE(a->controllerAsset(), nullptr);
    for (const char* p : {"animState", "Hit"}) EXPECT_TRUE(a->hasParameter(p)) << p;

    // A head collider on the head, flesh on the body and every limb.
    std::map<std::string, std::string> tagOf;
    // Keyed by object name, so the last solid collider under a name wins. A missing bone reads
    // back as an empty tag and fails the comparison instead of crashing.
    for (engine::Collider* c : z->getComponentsInChildren<engine::Collider>())
      if (!c->isTrigger) tagOf[c->gameObject().name()] = c->gameObject().tag();
    EXPECT_EQ(tagOf["Head"], "head");
    for (const char* b : {"Hips", "Spine", "Chest", "UpperArm.L", "LowerArm.L", "UpperArm.R", "LowerArm.R",
                          "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R"})
      EXPECT_EQ(tagOf[b], "flesh") << b;
    EXPECT_GT(z->getComponentsInChildren<engine::render::MeshRenderer>().size(), 20u) << "a whole body to look at";
    world.destroyImmediate(z);
  }
  frames(2);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0) << "every bone and parameter binds";
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

TEST_F(ZombieTemplates, RagdollBonesMatchTheLivingRig) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    GameObject* z = engine::instantiate(world, engine::TemplateRef{templateOf(kind)});
    ASSERT_NE(z, nullptr);
    GameObject* r = engine::instantiate(world, damage(z)->deadReplacement);
    ASSERT_NE(r, nullptr);
    std::set<std::string> living, dead;
    bonePaths(*z, "", living);
    bonePaths(*r, "", dead);
    // Every body of the ragdoll has a namesake in the living zombie, so the pose copy reaches it.
    int bodies = 0;
    for (engine::Rigidbody* rb : r->getComponentsInChildren<engine::Rigidbody>()) {
      std::string path;
      // Climbs from the body to the ragdoll root, putting each parent's name in front and leaving
      // the root out. A body at Model/Hips/Spine grows from "Spine" to "Hips/Spine" to
      // "Model/Hips/Spine", the same form bonePaths produces.
      for (const GameObject* o = &rb->gameObject(); o != r; o = o->parent())
        path = path.empty() ? o->name() : o->name() + "/" + path;
      EXPECT_TRUE(living.count(path)) << path;
      EXPECT_FALSE(rb->isKinematic);
      ++bodies;
    }
    // Without a minimum, a ragdoll with no bodies would pass the loop above unchecked.
    EXPECT_GE(bodies, 10);
    for (engine::CharacterJoint* j : r->getComponentsInChildren<engine::CharacterJoint>())
      EXPECT_TRUE(j->connectedBody) << j->gameObject().name();
    auto* push = r->getComponent<game::TestRagdoll>();
    ASSERT_NE(push, nullptr);
    ASSERT_TRUE(push->head);
    EXPECT_EQ(push->head->name(), "Head");
    EXPECT_NE(push->head->getComponentInChildren<engine::Collider>(), nullptr);
    EXPECT_EQ(r->findChild("Model")->localScale(), animator(z)->gameObject().localScale()) << "same size";
    world.destroyImmediate(z);
    world.destroyImmediate(r);
  }
}

// The boss's death clip binds on the brute's rig and ends by removing what it played on.
TEST_F(ZombieTemplates, BruteDeathClipEndsWithItsDestroyerEvent) {
  GameObject* z = engine::instantiate(world, engine::TemplateRef{templateOf("brute")});
  ASSERT_NE(z, nullptr);
  // Enemy and animator are both switched off, leaving the added Animation to pose the rig.
  enemy(z)->setEnabled(false);
  GameObject& model = animator(z)->gameObject();
  animator(z)->setEnabled(false);
  auto* fall = model.addComponent<engine::Animation>();
  fall->clips = {"data/anim/zombie_clips.json#brute_death"};
  engine::LogCapture log;
  fall->play("brute_death");
  // The handle turns false once the model is destroyed, whereas the plain reference must not be
  // touched after that.
  const engine::Handle<GameObject> body(&model);
  const float length = fall->clipLength("brute_death");
  ASSERT_GT(length, 0.5f);
  // Stops 0.1 s short of the end, and the later 0.2 s step crosses it. For a 2 s clip the checks
  // fall at 1.9 s and 2.1 s.
  seconds(length - 0.1f);
  EXPECT_TRUE(body);
  EXPECT_LT(model.findChild("Hips/Spine/Chest/Neck/Head")->position().y, 1.2f) << "down on the ground";
  seconds(0.2f);
  EXPECT_FALSE(body);
  EXPECT_TRUE(z->alive()) << "only the object with the Brute behaviour goes";
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0);
}

// Chasing over open ground: walkers are slow, runners fast, bosses in between.
TEST_F(ZombieTemplates, KindsChaseAtTheirOwnPace) {
  buildSession({0, 0.1f, 13});
  std::map<std::string, float> speed;
  for (const char* kind : kKinds) {
    GameObject* z = spawn(kind, {0, 0, 2});
    seconds(1.0f);  // into the chase
    const Vec3 from = z->position();
    seconds(2.0f);
    // Average speed from net displacement: 1 unit covered in the two seconds gives 0.5, inside the
    // walker's range. A detour would lower the figure.
    speed[kind] = flat(z->position(), from) / 2.0f;
    EXPECT_TRUE(enemy(z)->lookPlayer);
    EXPECT_EQ(z->getComponent<engine::NavMeshAgent>()->speed, 0.0f) << kind << ": moved by its animation";
    world.destroyImmediate(z);
  }
  EXPECT_GT(speed["walker"], 0.3f);
  EXPECT_LT(speed["walker"], 1.0f);
  EXPECT_GT(speed["runner"], 2.5f);
  // Bosses have no fixed limits, only the speeds just measured for walker and runner, so those two
  // must already be in the map.
  for (const char* boss : {"brute", "pilot"}) {
    EXPECT_GT(speed[boss], speed["walker"]) << boss;
    EXPECT_LT(speed[boss], speed["runner"]) << boss;
  }
}

}  // namespace
}  // namespace zombie_test
