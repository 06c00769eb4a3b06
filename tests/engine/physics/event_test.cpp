// Trigger enter/stay/exit and collision events: counts, who receives them, and exits when a
// collider leaves the world while inside.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_events.h"
#include "engine/scene/registry.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::Collider;
using engine::Collision;

// Logs each trigger and collision event that reaches the object it sits on, so a test can add one
// to either side of a pair, run some steps and compare counts and order. It only records and never
// touches the world, so adding it does not change the outcome.
class Recorder : public engine::Behaviour, public engine::TriggerListener, public engine::CollisionListener {
 public:
  int enters = 0, stays = 0, exits = 0;
  // Names are stored as text rather than as pointers to the objects, so an entry such as "exit A"
  // can still be read after A has been destroyed.
  std::vector<std::string> seen;  // "enter Other", "exit Other", ...
  // Copies of the events, since the reference handed to a callback need not outlast the call.
  std::vector<Collision> hits, partings;
  void onTriggerEnter(Collider& other) override {
    ++enters;
    seen.push_back("enter " + other.gameObject().name());
  }
  void onTriggerStay(Collider&) override { ++stays; }
  void onTriggerExit(Collider& other) override {
    ++exits;
    seen.push_back("exit " + other.gameObject().name());
  }
  void onCollisionEnter(const Collision& c) override { hits.push_back(c); }
  void onCollisionExit(const Collision& c) override { partings.push_back(c); }
};

// Removes what walks in tagged "Enemy", as the bonus area's edge does.
class Remover : public engine::Behaviour, public engine::TriggerListener {
 public:
  int removed = 0;
  void onTriggerEnter(Collider& other) override {
    if (other.gameObject().compareTag("Enemy")) {
      // Destroys the other object from inside the event about it, the hard case for event
      // delivery. After this call `other` must not be used, and the next line touches only this
      // component's own counter.
      world().destroy(&other.gameObject());
      ++removed;
    }
  }
};

class Thrower : public engine::Behaviour, public engine::TriggerListener {
 public:
  void onTriggerEnter(Collider&) override { throw std::runtime_error("broken handler"); }
};

class EventTest : public PhysicsTest {
 protected:
  // Has no Rigidbody, so the volume counts as a collider that never moves. It raises events only
  // with something that has a body or a controller.
  GameObject* volume(const Vec3& at, const Vec3& size) {
    GameObject* v = box("Volume", at, size);
    v->getComponent<engine::BoxCollider>()->isTrigger = true;
    return v;
  }
  // A zombie-like body: kinematic, one capsule.
  GameObject* walker(const std::string& name, const Vec3& at) {
    GameObject* o = world.createObject(name);
    o->setPosition(at);
    o->addComponent<engine::Rigidbody>()->isKinematic = true;
    // Lifts the capsule's centre 1 above the object's origin. A walker placed at y = -1 therefore
    // has its capsule centred on y = 0.
    o->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 1, 0);
    return o;
  }
};

TEST_F(EventTest, CapsuleWalkingThroughAVolumeEntersStaysEachStepAndExits) {
  floor();
  GameObject* v = volume(Vec3(0, 1, 0), Vec3(2));
  auto* inVolume = v->addComponent<Recorder>();
  // The odd 0.03 keeps the steps off the exact boundary at |z| = 1.5. With 0.08 per step, z is
  // -1.51 after step 44 and -1.43 after step 45, so rounding cannot shift the entry.
  engine::CharacterController* cc = player(Vec3(0, 0, -5.03f));
  auto* inPlayer = cc->gameObject().addComponent<Recorder>();

  int expectedStays = 0, enteredAt = -1;
  for (int k = 1; k <= 120; ++k) {
    cc->move(Vec3(0, -0.1f, 0.08f));  // 4 units a second at one move per step
    world.step(0.02f);
    const float z = cc->gameObject().position().z;
    // The capsule (radius 0.5) overlaps the volume (z in -1..1) while |z| < 1.5.
    if (std::abs(z) < 1.5f) ++expectedStays;
    if (inVolume->enters == 1 && enteredAt < 0) enteredAt = k;
  }
  EXPECT_GT(expectedStays, 30);
  for (Recorder* r : {inVolume, inPlayer}) {
    EXPECT_EQ(r->enters, 1);
    // Steps 45 to 81 are inside (z from -1.43 to 1.45), which makes 37. The entering step is one
    // of them, so a stay is expected for it as well as the enter.
    EXPECT_EQ(r->stays, expectedStays);
    EXPECT_EQ(r->exits, 1);
  }
  EXPECT_EQ(enteredAt, 45) << "the first step with the capsule inside";
  EXPECT_EQ(inVolume->seen, (std::vector<std::string>{"enter Player", "exit Player"}));
  EXPECT_EQ(inPlayer->seen, (std::vector<std::string>{"enter Volume", "exit Volume"}));
}

TEST_F(EventTest, ExitFiresWhenEitherSideIsDisabledOrDestroyedInside) {
  GameObject* v = volume(Vec3(0, 1, 0), Vec3(4));
  auto* inVolume = v->addComponent<Recorder>();
  GameObject* a = walker("A", Vec3(0));
  GameObject* b = walker("B", Vec3(0.5f, 0, 0));
  auto* inB = b->addComponent<Recorder>();
  steps(3);
  ASSERT_EQ(inVolume->enters, 2);

  world.destroy(a);
  EXPECT_EQ(inVolume->seen.back(), "exit A") << "at once, not at the next step";
  steps(2);
  // The exit already given by destroy must not be repeated when the following steps find the pair
  // gone.
  EXPECT_EQ(inVolume->exits, 1);

  // The volume switched off and on: both sides see it leave and come back.
  v->getComponent<engine::BoxCollider>()->setEnabled(false);
  // Still only 1, although B also overlapped A when A was destroyed. Neither walker is a trigger,
  // so they are no event pair.
  EXPECT_EQ(inB->exits, 1);
  EXPECT_EQ(inVolume->exits, 2);
  steps(2);
  // While the volume is off, further steps must not bring the pair back. The new enter comes only
  // after it is enabled and a step has run.
  EXPECT_EQ(inB->enters, 1);
  v->getComponent<engine::BoxCollider>()->setEnabled(true);
  steps(1);
  EXPECT_EQ(inB->enters, 2);
  EXPECT_EQ(inVolume->enters, 3);

  // The whole volume destroyed mid-frame: B hears of it when it goes.
  world.destroy(v);
  // Only B's recorder is read from here on, because the volume's own recorder goes with the
  // volume.
  EXPECT_EQ(inB->exits, 2);
  steps(3);
  EXPECT_EQ(inB->exits, 2);
  EXPECT_EQ(inB->enters, 2);
}

TEST_F(EventTest, CollidersThatNeverMoveDoNotTriggerEachOther) {
  GameObject* v = volume(Vec3(0), Vec3(4));
  auto* r = v->addComponent<Recorder>();
  box("Wall", Vec3(1, 0, 0), Vec3(1));  // static, inside the volume
  steps(5);
  EXPECT_EQ(r->enters, 0);
  // The kinematic body is what makes the difference. The volume is the same as before, yet it now
  // reports the walker and still says nothing of the wall.
  walker("Zombie", Vec3(-1, -1, 0));
  steps(1);
  EXPECT_EQ(r->seen, (std::vector<std::string>{"enter Zombie"}));
}

TEST_F(EventTest, RemovingTheEntererFromItsOwnEnterIsSafe) {
  GameObject* v = volume(Vec3(0, 1, 3), Vec3(2));
  auto* remover = v->addComponent<Remover>();
  auto* r = v->addComponent<Recorder>();
  GameObject* z = walker("Zombie", Vec3(0, 0, 0));
  z->setTag("Enemy");
  const engine::Handle<GameObject> zombie(z);
  // The volume starts at z = 2 and the capsule reaches 0.5 ahead, so contact comes near z = 1.5,
  // after about 15 moves. The 40 is only a limit that ends the loop if the zombie is never
  // removed; the handle turns false once it is.
  for (int i = 0; i < 40 && zombie; ++i) {
    zombie->setPosition(zombie->position() + Vec3(0, 0, 0.1f));
    steps(1);
  }
  EXPECT_FALSE(zombie) << "destroyed by the volume";
  EXPECT_EQ(remover->removed, 1);
  // Remover and Recorder share the object, and the zombie is destroyed while its enter is being
  // delivered. The recorder must still get one enter and one matching exit.
  EXPECT_EQ(r->enters, 1);
  EXPECT_EQ(r->exits, 1);
}

TEST_F(EventTest, AThrowingHandlerIsLoggedAndTheOthersStillHear) {
  engine::LogCapture log;
  GameObject* v = volume(Vec3(0), Vec3(2));
  // Added ahead of the recorder, so that an exception ending delivery early could cost the
  // recorder its enter.
  v->addComponent<Thrower>();
  auto* r = v->addComponent<Recorder>();
  walker("Zombie", Vec3(0, -1, 0));
  steps(1);
  EXPECT_EQ(r->enters, 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "broken handler"), 1);
}

TEST_F(EventTest, FallingCrateReportsOneCollisionEnterToBothSides) {
  GameObject* ground = floor();
  auto* onGround = ground->addComponent<Recorder>();
  engine::Rigidbody* rb = crate("Crate", Vec3(0, 3.0f, 0));
  auto* onCrate = rb->gameObject().addComponent<Recorder>();
  // The fall takes about 0.71 s, or 36 steps. The rest of the 3 seconds is spent lying on the
  // floor, where a repeated enter would show up.
  steps(150);
  ASSERT_EQ(onCrate->hits.size(), 1u) << "resting contact is not a new collision";
  ASSERT_EQ(onGround->hits.size(), 1u);
  const Collision& c = onCrate->hits.front();
  EXPECT_EQ(c.gameObject, ground);
  EXPECT_EQ(c.rigidbody, nullptr);
  // The square root is about 7.0. Gravity adds about 0.2 per step, so the tolerance covers an
  // impact speed that is off by a step or so.
  EXPECT_NEAR(c.relativeSpeed, std::sqrt(2.0f * 9.81f * 2.5f), 0.35f) << "speed at impact after falling 2.5";
  EXPECT_LT(c.relativeVelocity.y, -5.0f) << "the crate moved down relative to the ground";
  EXPECT_NEAR(c.normal.y, 1.0f, 0.05f) << "from the ground toward the crate";
  EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
  const Collision& g = onGround->hits.front();
  EXPECT_EQ(g.rigidbody, rb);
  EXPECT_NEAR(g.normal.y, -1.0f, 0.05f);
  // Each side gets the event from its own point of view, so velocity and normal change sign
  // between the two.
  EXPECT_NEAR(g.relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);

  rb->gameObject().setPosition(Vec3(0, 5, 0));
  steps(1);
  EXPECT_EQ(onCrate->partings.size(), 1u);
  EXPECT_EQ(onGround->partings.size(), 1u);
}

TEST_F(EventTest, EventsOfChildCollidersReachTheBodysObject) {
  GameObject* rocket = world.createObject("Rocket");
  rocket->setPosition(Vec3(0, 5, 0));
  rocket->addComponent<engine::Rigidbody>();
  // The rocket object has no collider of its own. All it hears comes from the hull and the sensor,
  // passed up to the object that holds the Rigidbody.
  auto* onRocket = rocket->addComponent<Recorder>();
  box("Hull", Vec3(0, 5, 0), Vec3(0.3f), rocket);
  GameObject* sensor = sphere("Sensor", Vec3(0, 5, 0), 0.6f);
  sensor->setParent(rocket);
  sensor->getComponent<engine::SphereCollider>()->isTrigger = true;
  GameObject* ground = floor();
  volume(Vec3(0, 0.5f, 0), Vec3(1));
  steps(100);
  // The sensor reaches the floor first, as its radius is 0.6 against the hull's half size of 0.15.
  // It is a trigger, so it must not add a collision here.
  ASSERT_EQ(onRocket->hits.size(), 1u) << "the hull hit the ground";
  EXPECT_EQ(onRocket->hits[0].gameObject, ground);
  // The sensor rides on the body into the pad (and touches the ground); its own body's
  // hull is no trigger partner.
  auto saw = [&](const std::string& what) {
    return std::find(onRocket->seen.begin(), onRocket->seen.end(), what) != onRocket->seen.end();
  };
  EXPECT_TRUE(saw("enter Volume"));
  EXPECT_TRUE(saw("enter Floor"));
  EXPECT_FALSE(saw("enter Hull"));
}

}  // namespace
}  // namespace physics_test
