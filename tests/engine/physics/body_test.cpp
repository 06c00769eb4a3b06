// Rigid bodies: simulation written back to objects, forces and their modes, explosions,
// kinematic bodies, teleports and bodies declared in scene files.
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::ForceMode;
using engine::Rigidbody;

// Creates rigid bodies in a small world, advances it with steps(n) and compares the resulting
// poses and velocities with figures worked out by hand. One step is 0.02 s, so 50 of them make a
// second. Pushes, teleports and switched fields are set between steps, and a push shows in the
// velocity only after the next step. Where an exact speed matters, gravity is set to zero first or
// switched off on the body. The scene file tests build their objects from JSON documents instead
// of the fixture's helpers.
class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, DynamicBodyFallsLandsAndItsPoseIsWrittenBack) {
  floor();
  Rigidbody* rb = crate("Crate", Vec3(0, 3, 0));
  GameObject* lid = box("Lid", Vec3(0, 3.6f, 0), Vec3(1, 0.2f, 1), &rb->gameObject());
  steps(25);
  // Half a second of free fall, stepped the way the solver steps it.
  const float fallen = 9.81f * 0.02f * 0.02f * 25 * 26 / 2;
  // The solver updates velocity before position, so n steps drop a body by g * dt² * n(n + 1) / 2:
  // here 9.81 * 0.0004 * 325 = 1.275. The textbook g * t² / 2 gives 1.226, which is outside the
  // 0.01 tolerance.
  EXPECT_NEAR(rb->gameObject().position().y, 3.0f - fallen, 0.01f);
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.01f);
  // The lid has no body of its own; it was placed 3.6 - 3 = 0.6 above the crate and must keep that
  // offset while the crate falls.
  EXPECT_NEAR(lid->position().y - rb->gameObject().position().y, 0.6f, 1e-4f) << "children ride along";
  steps(150);
  EXPECT_NEAR(rb->gameObject().position().y, 0.5f, 0.03f) << "resting on the floor's top at y = 0";
  EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 0.05f);
}

TEST_F(BodyTest, RotationIsWrittenBackToo) {
  physics.setGravity(Vec3(0));
  Rigidbody* rb = crate("Spinner", Vec3(0));
  // Drag would slow the spin and leave the turn short of 180 degrees.
  rb->angularDrag = 0.0f;
  rb->setAngularVelocity(Vec3(0, 3.14159265f, 0));
  steps(50);  // one second: half a turn
  const Vec3 f = rb->gameObject().forward();
  // An unrotated object faces +z, so pi radians about y leave it facing -z, whichever way it
  // spins.
  EXPECT_NEAR(f.z, -1.0f, 0.01f);
  EXPECT_NEAR(rb->gameObject().position().x, 0.0f, 1e-4f);
}

TEST_F(BodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
  physics.setGravity(Vec3(0));
  // For the push of 4 on 2 kg the four modes give 0.04, 0.08, 2 and 4: Force and Acceleration are
  // scaled by the step's length, Force and Impulse are divided by the mass.
  struct Case {
    ForceMode mode;
    float expected;  // velocity after one 0.02 s step for a push of 4 on a 2 kg body
  } cases[] = {
      {ForceMode::Force, 4.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 4.0f * 0.02f},
      {ForceMode::Impulse, 4.0f / 2.0f},
      {ForceMode::VelocityChange, 4.0f},
  };
  for (const Case& c : cases) {
    Rigidbody* rb = crate("Crate", Vec3(0), Vec3(1), 2.0f);
    steps(1);
    rb->addForce(Vec3(4, 0, 0), c.mode);
    EXPECT_EQ(rb->velocity().x, 0.0f) << "pushes wait for the step";
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
    // Velocity changes before position within a step, so the new speed already moves the body for
    // the whole 0.02 s.
    EXPECT_NEAR(rb->gameObject().position().x, c.expected * 0.02f, 1e-5f) << static_cast<int>(c.mode);
    // A second step without a push shows that the stored one was used up; a Force kept over would
    // double the speed to 0.08.
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f) << "once only";
    // The next case creates its crate at the same spot, where the two would overlap.
    world.destroy(&rb->gameObject());
  }
}

TEST_F(BodyTest, ASteadyForceOverASecondMatchesOneImpulseOfTheSameMomentum) {
  physics.setGravity(Vec3(0));
  Rigidbody* pushed = crate("Pushed", Vec3(0), Vec3(1), 2.0f);
  Rigidbody* kicked = crate("Kicked", Vec3(0, 0, 5), Vec3(1), 2.0f);
  kicked->addForce(Vec3(0, 0, 6), ForceMode::Impulse);
  for (int i = 0; i < 50; ++i) {
    // A force lasts for one step only, so it has to be added again before each: 50 * 6 * 0.02 = 6
    // units of momentum, which is 3 units a second on 2 kg, the same as the single impulse.
    pushed->addForce(Vec3(0, 0, 6));
    steps(1);
  }
  EXPECT_NEAR(pushed->velocity().z, 3.0f, 1e-3f);
  EXPECT_NEAR(kicked->velocity().z, 3.0f, 1e-5f);
}

TEST_F(BodyTest, RelativeForcesFollowTheBodyAndOffCentreForcesTurnIt) {
  physics.setGravity(Vec3(0));
  Rigidbody* rb = crate("Crate", Vec3(0), Vec3(1), 1.0f);
  rb->gameObject().setEulerAngles(Vec3(0, 90, 0));  // facing +x
  // Given in the body's own axes: after the 90 degree yaw its +z is the world's +x.
  rb->addRelativeForce(Vec3(0, 0, 2), ForceMode::VelocityChange);
  steps(1);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
  EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-4f);

  Rigidbody* other = crate("Other", Vec3(0, 0, 10), Vec3(1), 1.0f);
  steps(1);
  // The point lies (1, 0, 0) from the centre, so the torque is (1, 0, 0) x (0, 0, 1) = (0, -1, 0)
  // and the spin about y must come out negative.
  other->addForceAtPosition(Vec3(0, 0, 1), Vec3(1, 0, 10), ForceMode::Impulse);  // pushing its +x side forward
  steps(1);
  EXPECT_NEAR(other->velocity().z, 1.0f, 1e-4f);
  EXPECT_LT(other->angularVelocity().y, -0.1f) << "turns toward -x, away from the pushed side";
  other->addTorque(Vec3(0, 5, 0), ForceMode::VelocityChange);
  // Read after the torque is queued but before the step that applies it, so the difference is the
  // torque's effect alone.
  const float before = other->angularVelocity().y;
  steps(1);
  EXPECT_NEAR(other->angularVelocity().y - before, 5.0f, 0.01f);
}

TEST_F(BodyTest, ExplosionPushesBodiesInItsRadiusAwayWithLinearFalloff) {
  physics.setGravity(Vec3(0));
  // Strength falls off as 1 - distance / radius, measured to the body's nearest point and not its
  // centre: 100 * (1 - 1.5 / 5) = 70. The upwards value lowers only the point the push comes from:
  // the direction is (0, 2, 1.5) / 2.5 = (0, 0.8, 0.6), while the distance is still taken from the
  // real centre, or "Lifted" would get 50.
  struct Case {
    const char* name;
    Vec3 position;
    float upwards;
    Vec3 expected;  // velocity after an impulse of 100 from the origin, radius 5, on 1 kg
  } cases[] = {
      {"Near", Vec3(2, 0, 0), 0.0f, Vec3(70, 0, 0)},                 // nearest face 1.5 away
      {"Behind", Vec3(0, 0, -4), 0.0f, Vec3(0, 0, -30)},             // nearest face 3.5 away
      {"Far", Vec3(6, 0, 0), 0.0f, Vec3(0)},                         // nearest face 5.5 away: outside
      {"Lifted", Vec3(0, 0, 2), 2.0f, Vec3(0, 0.8f, 0.6f) * 70.0f},  // from (0,-2,0) to (0,0,1.5)
  };
  for (const Case& c : cases) {
    Rigidbody* rb = crate(c.name, c.position);
    steps(1);
    rb->addExplosionForce(100.0f, Vec3(0), 5.0f, c.upwards, ForceMode::Impulse);
    steps(1);
    EXPECT_NEAR(glm::length(rb->velocity() - c.expected), 0.0f, 0.01f) << c.name;
    world.destroy(&rb->gameObject());
  }
}

TEST_F(BodyTest, ExplosionAsAPlainForceMovesANearCrateAndLeavesAFarOne) {
  floor();
  Rigidbody* near = crate("Near", Vec3(1.5f, 0.5f, 0));
  Rigidbody* far = crate("Far", Vec3(8, 0.5f, 0));
  // Lets both crates settle on the floor, so the start positions are those of bodies at rest.
  steps(10);
  const Vec3 nearStart = near->gameObject().position();
  const Vec3 farStart = far->gameObject().position();
  // The barrel's blast: power 100, radius 3, lift 3.
  near->addExplosionForce(100.0f, Vec3(0, 0.1f, 0), 3.0f, 3.0f);
  far->addExplosionForce(100.0f, Vec3(0, 0.1f, 0), 3.0f, 3.0f);
  steps(1);
  // The nearest point is 1 away, leaving 100 * 2/3 = 66.7 of force. Directed from 3 below the
  // blast it splits into about 21 sideways and 63 up, and one 0.02 s step turns that into roughly
  // 0.4 and 1.3 before gravity and friction take their share.
  EXPECT_GT(near->velocity().x, 0.2f);
  EXPECT_GT(near->velocity().y, 0.5f) << "the lift throws it up";
  steps(30);
  EXPECT_GT(near->gameObject().position().x, nearStart.x + 0.1f);
  EXPECT_NEAR(glm::length(far->gameObject().position() - farStart), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(far->velocity()), 0.0f, 1e-2f);
}

TEST_F(BodyTest, KinematicBodiesFollowTheirObjectAndCanBeSwitchedAtRunTime) {
  floor();
  Rigidbody* rb = crate("Crate", Vec3(0, 3, 0));
  rb->isKinematic = true;
  steps(20);
  EXPECT_EQ(rb->gameObject().position(), Vec3(0, 3, 0)) << "kinematic: gravity does not move it";
  rb->addForce(Vec3(0, 100, 0), ForceMode::Impulse);
  steps(2);
  EXPECT_EQ(rb->gameObject().position(), Vec3(0, 3, 0)) << "nor do pushes";
  rb->gameObject().setPosition(Vec3(2, 3, 0));
  engine::RaycastHit hit;
  // No step runs between the move and the ray, so queries have to see a kinematic body's new place
  // at once.
  ASSERT_TRUE(physics.raycast(Vec3(2, 10, 0), Vec3(0, -1, 0), 20.0f, hit));
  EXPECT_EQ(hit.rigidbody, rb);

  rb->isKinematic = false;
  // Ten steps drop it about 0.22. The impulse given while it was kinematic must have been dropped,
  // since it would throw the crate upwards here.
  steps(10);
  EXPECT_LT(rb->gameObject().position().y, 2.9f) << "dynamic now: it falls";
  EXPECT_NEAR(rb->gameObject().position().x, 2.0f, 1e-3f);

  rb->isKinematic = true;
  // One step lets the switch take effect before the held position is read; from then on both
  // position and velocity must be exact.
  steps(1);
  const Vec3 held = rb->gameObject().position();
  steps(10);
  EXPECT_EQ(rb->gameObject().position(), held);
  EXPECT_EQ(rb->velocity(), Vec3(0));
}

TEST_F(BodyTest, MovingADynamicBodysObjectTeleportsTheBody) {
  floor();
  Rigidbody* rb = crate("Crate", Vec3(0, 0.5f, 0));
  steps(20);
  rb->gameObject().setPosition(Vec3(10, 5, 0));
  steps(5);
  const Vec3 p = rb->gameObject().position();
  EXPECT_NEAR(p.x, 10.0f, 1e-3f);
  EXPECT_LT(p.y, 5.0f);
  // Five steps from rest fall only 0.06, so a much lower height would mean that the body carried
  // speed over from before the teleport.
  EXPECT_GT(p.y, 4.5f) << "falling from where it was put";
}

TEST_F(BodyTest, AMovingKinematicBodyPushesADynamicOne) {
  floor();
  Rigidbody* pushed = crate("Crate", Vec3(2, 0.5f, 0));
  GameObject* pusher = box("Pusher", Vec3(0, 0.5f, 0), Vec3(1));
  pusher->addComponent<Rigidbody>()->isKinematic = true;
  steps(10);
  for (int i = 0; i < 60; ++i) {
    pusher->setPosition(pusher->position() + Vec3(0.04f, 0, 0));  // 2 units a second
    steps(1);
  }
  // The pusher travels 60 * 0.04 = 2.4 and touches the crate after the first 1.0 of it, so the
  // crate should be carried about 1.4 further.
  EXPECT_GT(pushed->gameObject().position().x, 2.0f + 1.0f);
  EXPECT_GT(pushed->gameObject().position().x, pusher->position().x + 0.9f) << "not passed through";
}

TEST_F(BodyTest, ContinuousCollisionStopsAFastSmallBodyAtAThinWall) {
  physics.setGravity(Vec3(0));
  box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 0.1f));
  GameObject* o = sphere("Rocket", Vec3(0), 0.1f);
  auto* rb = o->addComponent<Rigidbody>();
  // Without this the sphere would be tested at z = 3 and then z = 6, never touching a wall that
  // spans 4.95 to 5.05.
  rb->continuousCollision = true;
  rb->setVelocity(Vec3(0, 0, 150));  // 3 units a step, thirty times the wall's thickness
  steps(10);
  EXPECT_LT(o->position().z, 5.0f);
}

TEST_F(BodyTest, CompoundBodyBalancesOnItsCentreOfMass) {
  physics.setGravity(Vec3(0));
  GameObject* o = world.createObject("Dumbbell");
  auto* rb = o->addComponent<Rigidbody>();
  // Colliders on child objects join the parent's body even when added after it. Mass is shared out
  // by volume, which puts the centre of mass at (8 * 0 + 1 * 3) / 9 = 1/3.
  box("Big", Vec3(0), Vec3(2), o);          // volume 8
  box("Small", Vec3(3, 0, 0), Vec3(1), o);  // volume 1
  steps(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 3.0f / 9.0f, 1e-4f);
  // A push through the centre of mass does not turn it; the object keeps its own origin.
  rb->addForceAtPosition(Vec3(0, 9, 0), rb->worldCenterOfMass(), ForceMode::Impulse);
  steps(10);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f);
  EXPECT_NEAR(o->position().y, 9.0f * 0.2f, 1e-4f);
  EXPECT_NEAR(o->position().x, 0.0f, 1e-4f);
}

TEST_F(BodyTest, GravitySwitchAndDrag) {
  physics.setGravity(Vec3(0, -10, 0));
  Rigidbody* floating = crate("Floating", Vec3(0, 5, 0));
  floating->useGravity = false;
  Rigidbody* slowed = crate("Slowed", Vec3(0, 5, 10));
  slowed->useGravity = false;
  slowed->drag = 1.0f;
  slowed->setVelocity(Vec3(10, 0, 0));
  steps(50);
  EXPECT_EQ(floating->gameObject().position(), Vec3(0, 5, 0));
  // Each step divides the speed by 1 + drag * dt = 1.02, so 50 steps leave 10 / 1.02^50, about
  // 3.7.
  EXPECT_NEAR(slowed->velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 1e-3f);
  // The body has hung still for 50 steps and must still pick gravity up again: 10 steps * 0.02 *
  // 10 = 2 units a second.
  floating->useGravity = true;
  steps(10);
  EXPECT_NEAR(floating->velocity().y, -2.0f, 1e-3f);
}

TEST_F(BodyTest, TimeScaleZeroStopsTheSimulation) {
  Rigidbody* rb = crate("Crate", Vec3(0, 5, 0));
  world.time().timeScale = 0.0f;
  world.run(30);
  EXPECT_EQ(rb->gameObject().position(), Vec3(0, 5, 0));
  world.time().timeScale = 0.5f;
  world.run(60);  // half a second of game time: 25 steps
  // One step adds 0.196 to the speed, so the 0.03 tolerance only passes with exactly 25 steps.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.03f);
}

TEST_F(BodyTest, BodiesAndCollidersComeFromSceneFiles) {
  nlohmann::json doc = {
      {"objects",
       {{{"name", "Floor"},
         {"position", {0, -0.5, 0}},
         {"behaviours", {{{"type", "BoxCollider"}, {"fields", {{"size", {20, 1, 20}}}}}}}},
        {{"name", "Barrel"},
         {"position", {0, 4, 0}},
         {"layer", 9},
         {"behaviours",
          {{{"type", "Rigidbody"}, {"fields", {{"mass", 5}, {"angularDrag", 0.5}}}},
           {{"type", "BoxCollider"}, {"fields", {{"size", {0.8, 1.2, 0.8}}, {"center", {0, 0.6, 0}}}}}}}},
        {{"name", "Pickup"},
         {"position", {3, 0.5, 0}},
         {"behaviours", {{{"type", "SphereCollider"}, {"fields", {{"radius", 0.5}, {"isTrigger", true}}}}}}}}}};
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "test"));
  world.run(120);
  GameObject* barrel = world.find("Barrel");
  ASSERT_NE(barrel, nullptr);
  // The box is 1.2 high and centred 0.6 above the origin, so its underside is level with the
  // object's position and a barrel at rest reads y = 0.
  EXPECT_NEAR(barrel->position().y, 0.0f, 0.03f) << "stands on its box's bottom";
  EXPECT_EQ(barrel->getComponent<Rigidbody>()->mass, 5.0f);
  engine::RaycastHit hit;
  // The ray goes straight through the pickup, whose top is at y = 1; a solid sphere there would be
  // hit before the floor.
  ASSERT_TRUE(physics.raycast(Vec3(3, 5, 0), Vec3(0, -1, 0), 10.0f, hit));
  EXPECT_EQ(hit.gameObject->name(), "Floor") << "the pickup is a trigger";
}

TEST_F(BodyTest, BadValuesInSceneFilesAndCodeAreReportedNotFatal) {
  {
    // Captured in its own scope so that these messages do not count toward the checks below.
    engine::LogCapture log;
    nlohmann::json doc = {
        {"objects",
         {{{"name", "Ball"}, {"behaviours", {{{"type", "SphereCollider"}, {"fields", {{"radius", -1}}}}}}}}}};
    EXPECT_FALSE(world.scenes().loadSceneDocument(doc, "bad.json"));
    EXPECT_GE(log.count(engine::LogLevel::Error, "radius"), 1);
  }
  engine::LogCapture log;
  GameObject* o = world.createObject("Broken");
  auto* mesh = o->addComponent<engine::MeshCollider>();
  // Two vertices allow only indices 0 and 1; the 7 in third place must be reported and not read.
  mesh->setMesh({Vec3(0), Vec3(1, 0, 0)}, {0, 1, 7});
  Rigidbody* rb = crate("Weightless", Vec3(0, 2, 0));
  rb->mass = -3.0f;
  steps(5);
  EXPECT_GE(log.count(engine::LogLevel::Error, "index 2 is 7"), 1);
  EXPECT_GE(log.count(engine::LogLevel::Warning, "mass"), 1);
  EXPECT_LT(rb->gameObject().position().y, 2.0f) << "still simulated, with a tiny mass";
  mesh->setMesh({Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)}, {0, 1, 2});
  engine::RaycastHit hit;
  // The ray starts at y = 1, below the crate still falling near y = 1.9, so only the mesh can
  // answer it. The point (0.2, 0.2) lies inside the triangle because its coordinates add up to
  // less than 1.
  EXPECT_TRUE(physics.raycast(Vec3(0.2f, 1, 0.2f), Vec3(0, -1, 0), 2.0f, hit)) << "fixed meshes collide again";
}

}  // namespace
}  // namespace physics_test
