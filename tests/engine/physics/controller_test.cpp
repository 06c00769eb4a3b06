// The character capsule: standing, sliding, walls that must not be crossed, steps, slopes,
// ceilings and gravity applied by the caller the way the player does it.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::CharacterController;
using engine::CollisionFlags;
using engine::hasFlag;

// Walks a character capsule through small scenes and checks where its feet end up, which contacts
// its moves report and whether it counts as grounded. Gravity comes from the caller: walk() adds
// the fall speed to the wanted velocity, moves the capsule once and then advances the world by a
// frame, and walkFor() repeats that for a length of time. The fall speed and the collected flags
// live in the fixture and carry over from one walk to the next within a test. Many tests therefore
// walk on the spot for 0.2 s first, so that the capsule stands on the ground before the part that
// is measured.
constexpr float kSkin = 0.08f;  // the controller's default skin width

class ControllerTest : public PhysicsTest {
 protected:
  float fallSpeed = 0.0f;  // the caller's vertical speed: kept while grounded, as the player keeps it
  CollisionFlags lastFlags = CollisionFlags::None;
  CollisionFlags allFlags = CollisionFlags::None;

  // One frame of the player's own loop: gravity while airborne, the move, then the frame.
  void walk(CharacterController* cc, const Vec3& velocity, float dt = 1.0f / 60.0f, float gravity = 20.0f) {
    // Speed grows before the move, so n airborne frames fall g * dt² * n(n + 1) / 2. It is not
    // cleared on landing: the leftover speed keeps pressing the capsule down, which renews the
    // ground contact in each move.
    if (!cc->isGrounded()) fallSpeed -= gravity * dt;
    lastFlags = cc->move(Vec3(velocity.x, velocity.y + fallSpeed, velocity.z) * dt);
    // Gathers contacts over the whole test, for checks on something touched at some point and not
    // necessarily in the last frame.
    allFlags |= lastFlags;
    world.step(dt);
  }
  void walkFor(CharacterController* cc, const Vec3& velocity, float seconds, float dt = 1.0f / 60.0f) {
    // Rounded because a quotient such as 0.4 / (1 / 60) may land just under 24, and cutting it off
    // would lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) walk(cc, velocity, dt);
  }
  Vec3 feet(const CharacterController* cc) const { return cc->gameObject().position(); }
  // A ramp rising along +z from z = 1, `degrees` steep, as a two-sided mesh.
  void ramp(float degrees, float length = 12.0f) {
    // The length is measured along the ground, not along the slope: 12 at 30 degrees rises about
    // 6.9.
    const float rise = length * std::tan(degrees * engine::kDegToRad);
    GameObject* o = world.createObject("Ramp");
    o->addComponent<engine::MeshCollider>()->setMesh(
        {Vec3(-4, 0, 1), Vec3(4, 0, 1), Vec3(4, rise, 1 + length), Vec3(-4, rise, 1 + length)}, {0, 2, 1, 0, 3, 2});
  }
};

TEST_F(ControllerTest, FallsUnderTheCallersGravityAndStandsOnTheGround) {
  floor();
  CharacterController* cc = player(Vec3(0, 5, 0));
  walkFor(cc, Vec3(0), 0.4f);
  // 24 frames of falling, integrated the way the caller does it.
  const float dt = 1.0f / 60.0f;
  // That is 20 / 3600 * 300 = 1.667, so the feet should be near 3.333.
  EXPECT_NEAR(feet(cc).y, 5.0f - 20.0f * dt * dt * 24 * 25 / 2, 1e-3f);
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().y, -20.0f * 24 * dt, 1e-2f);
  walkFor(cc, Vec3(0), 1.0f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(feet(cc).y, kSkin, 0.01f) << "resting one skin width above the ground";
  walkFor(cc, Vec3(0), 1.0f);
  EXPECT_TRUE(cc->isGrounded()) << "stays grounded while pressed down";
  EXPECT_NEAR(feet(cc).y, kSkin, 0.01f);
  // The velocity reflects the movement really made: fallSpeed still holds the speed of the
  // landing, yet the capsule stands still.
  EXPECT_NEAR(glm::length(cc->velocity()), 0.0f, 1e-3f);
}

TEST_F(ControllerTest, WalksAtItsSpeedAndLeavesTheGroundOverAnEdge) {
  box("Ledge", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));  // top at y = 0, ends at z = 2
  floor(50.0f)->setPosition(Vec3(0, -3.5f, 0));    // the ground 3 below
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  walkFor(cc, Vec3(0, 0, 4), 0.25f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().z, 4.0f, 1e-3f);
  // 15 frames at 4 units a second cover exactly 1.0, well short of the edge at z = 2.
  EXPECT_NEAR(feet(cc).z, 1.0f, 0.02f);
  // Another 2 units bring the feet to z = 3, where a capsule of radius 0.5 is wholly clear of the
  // ledge.
  walkFor(cc, Vec3(0, 0, 4), 0.5f);
  EXPECT_FALSE(cc->isGrounded()) << "off the ledge";
  walkFor(cc, Vec3(0), 1.0f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(feet(cc).y, -3.0f + kSkin, 0.01f);
}

TEST_F(ControllerTest, SlidesAlongAWallItWalksInto) {
  floor();
  box("Wall", Vec3(2, 1.5f, 0), Vec3(1, 3, 40));  // face at x = 1.5
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  const Vec3 diagonal = glm::normalize(Vec3(1, 0, 1)) * 4.0f;
  float maxX = 0.0f;
  for (int i = 0; i < 120; ++i) {
    walk(cc, diagonal);
    // The furthest point of the whole walk is kept, so dipping into the wall for a single frame
    // would show as well.
    maxX = std::max(maxX, feet(cc).x);
  }
  EXPECT_LE(maxX, 1.5f - 0.5f) << "never into the wall";
  EXPECT_GT(maxX, 1.5f - 0.5f - kSkin - 0.01f) << "up against it";
  // The part of the speed along the wall is 4 * 0.707 = 2.83, or about 5.7 in two seconds; the
  // limit leaves room for some loss.
  EXPECT_GT(feet(cc).z, 4.5f) << "sliding on along the wall";
  EXPECT_TRUE(hasFlag(lastFlags, CollisionFlags::Sides));
  EXPECT_TRUE(hasFlag(lastFlags, CollisionFlags::Below));
  EXPECT_NEAR(cc->velocity().x, 0.0f, 1e-3f);
}

TEST_F(ControllerTest, StopsInACornerWithoutSlippingThrough) {
  floor();
  box("WallX", Vec3(2, 1.5f, 0), Vec3(1, 3, 10));
  box("WallZ", Vec3(0, 1.5f, 2), Vec3(10, 3, 1));
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  // Unblocked this would reach x = 6 and z = 4. Both faces are at 1.5, so with a radius of 0.5 the
  // feet may not pass 1.0 on either axis, even when sliding off one wall drives the capsule into
  // the other.
  walkFor(cc, Vec3(3, 0, 2), 2.0f);
  EXPECT_LE(feet(cc).x, 1.0f);
  EXPECT_LE(feet(cc).z, 1.0f);
  EXPECT_GT(feet(cc).x, 0.85f);
  EXPECT_GT(feet(cc).z, 0.85f);
}

// One thin wall setup: the frame time sets how far each move reaches, and mesh chooses between a
// triangle mesh and a box collider of the same size.
struct WallCase {
  const char* name;
  float dt;
  bool mesh;
  float yaw;  // of the wall and the run
};
// GoogleTest finds this through the type's namespace and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }
class ThinWallTest : public ControllerTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(ThinWallTest, HoldsAtRunningSpeed) {
  const WallCase& c = GetParam();
  floor();
  // The same turn is applied to the wall's place, its rotation and the running direction, so the
  // distances stay those of the straight case.
  const engine::Quat turn = engine::eulerDegrees(Vec3(0, c.yaw, 0));
  GameObject* wall = world.createObject("Wall");
  wall->setPosition(turn * Vec3(0, 1.5f, 2.0f));
  wall->setRotation(turn);
  if (c.mesh)
    wall->addComponent<engine::MeshCollider>()->addBox(Vec3(0), Vec3(6, 3, 0.1f));
  else
    wall->addComponent<engine::BoxCollider>()->size = Vec3(6, 3, 0.1f);
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f, c.dt);
  const Vec3 ahead = turn * Vec3(0, 0, 1);
  float deepest = -1e9f;
  for (int i = 0; i < static_cast<int>(1.5f / c.dt); ++i) {
    // At 30 frames a second each move covers 8 / 30 = 0.27, more than the wall's thickness of 0.1,
    // so checking only the end position could miss the wall.
    walk(cc, ahead * 8.0f, c.dt);
    // The projection on the running direction gives the progress toward the wall for any yaw.
    // Taking it every frame also catches a capsule that went in and was pushed back out.
    deepest = std::max(deepest, glm::dot(feet(cc), ahead));
  }
  // The near face is 1.95 ahead; the capsule's radius stays in front of it.
  EXPECT_LE(deepest, 1.95f - 0.5f + 1e-3f);
  // The lower limit makes sure that the capsule did reach the wall and was not held up earlier.
  EXPECT_GT(deepest, 1.95f - 0.5f - kSkin - 0.02f);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Walls, ThinWallTest,
                         ::testing::Values(WallCase{"BoxAt60Fps", 1.0f / 60, false, 0.0f},
                                           WallCase{"BoxAt30Fps", 1.0f / 30, false, 0.0f},
                                           WallCase{"MeshAt30Fps", 1.0f / 30, true, 0.0f},
                                           WallCase{"TurnedBoxAt30Fps", 1.0f / 30, false, 37.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// One step height with the expected outcome; the heights 0.28 and 0.5 lie on either side of what
// the controller may climb.
struct StepCase {
  const char* name;
  float height;
  bool climbs;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class StepTest : public ControllerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, ClimbsStepsUpToItsStepOffsetOnly) {
  const StepCase& c = GetParam();
  floor();
  // Centred at half its height, so the box stands on the floor and its top is at c.height.
  box("Step", Vec3(0, c.height / 2, 5), Vec3(6, c.height, 6));  // front face at z = 2
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  walkFor(cc, Vec3(0, 0, 4), 1.5f);
  if (c.climbs) {
    EXPECT_NEAR(feet(cc).y, c.height + kSkin, 0.02f);
    EXPECT_GT(feet(cc).z, 4.0f);
    EXPECT_TRUE(cc->isGrounded());
  } else {
    EXPECT_NEAR(feet(cc).y, kSkin, 0.02f);
    // The front face at z = 2 less the radius of 0.5.
    EXPECT_LT(feet(cc).z, 1.5f + 1e-3f);
    EXPECT_TRUE(hasFlag(allFlags, CollisionFlags::Sides));
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, StepTest,
                         ::testing::Values(StepCase{"Low", 0.2f, true}, StepCase{"JustUnderTheOffset", 0.28f, true},
                                           StepCase{"High", 0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One ramp angle with the step offset to use. 30 and 60 degrees are tried with and without an
// offset, because climbing by small steps and sliding up the surface must both respect the slope
// limit.
struct SlopeCase {
  const char* name;
  float degrees;
  float stepOffset;
  bool climbs;
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }
class SlopeTest : public ControllerTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, WalksUpSlopesWithinTheLimitOnly) {
  const SlopeCase& c = GetParam();
  floor();
  ramp(c.degrees);
  CharacterController* cc = player(Vec3(0));
  cc->stepOffset = c.stepOffset;
  walkFor(cc, Vec3(0), 0.2f);
  walkFor(cc, Vec3(0, 0, 4), 2.0f);
  if (c.climbs) {
    // Resting on the slope: the bottom cap's centre sits radius plus skin from the surface,
    // (radius + skin) / cos above the surface under the axis.
    const float surface = (feet(cc).z - 1.0f) * std::tan(c.degrees * engine::kDegToRad);
    // Taking off the radius goes from the cap's centre down to the feet. At 30 degrees this is
    // 0.58 / 0.866 - 0.5 = 0.17, more than the skin alone because the capsule touches the slope
    // beside its axis.
    const float lift = (0.5f + kSkin) / std::cos(c.degrees * engine::kDegToRad) - 0.5f;
    EXPECT_GT(feet(cc).y, 2.0f);
    // Sliding up the slope itself (no step offset) it may rest within the skin.
    EXPECT_LE(feet(cc).y, surface + lift + 0.01f);
    EXPECT_GE(feet(cc).y, surface + lift - kSkin - 0.01f);
    EXPECT_TRUE(cc->isGrounded());
  } else {
    // On a slope that is too steep the capsule may be lifted by its step offset at most, and must
    // not gain height bit by bit.
    EXPECT_LT(feet(cc).y, c.stepOffset + 0.1f);
    EXPECT_LT(feet(cc).z, 1.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Slopes, SlopeTest,
                         ::testing::Values(SlopeCase{"Gentle", 30.0f, 0.3f, true},
                                           SlopeCase{"GentleWithoutStepOffset", 30.0f, 0.0f, true},
                                           SlopeCase{"NearTheLimit", 40.0f, 0.3f, true},
                                           SlopeCase{"Steep", 60.0f, 0.3f, false},
                                           SlopeCase{"SteepWithoutStepOffset", 60.0f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, HeadHitsTheCeilingOnAJump) {
  floor();
  box("Ceiling", Vec3(0, 3.0f, 0), Vec3(10, 1, 10));  // underside at y = 2.5
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  ASSERT_TRUE(cc->isGrounded());
  // Unblocked, a start at 6 against a gravity of 20 would rise 36 / 40 = 0.9, so the head is sure
  // to meet a ceiling that leaves only 0.5.
  fallSpeed = 6.0f;  // the jump
  bool above = false;
  float highest = 0.0f;
  // Nothing clears fallSpeed at the ceiling, so the capsule stays up there until gravity has used
  // up the 6, after about 18 frames; 40 leave time to come down again.
  for (int i = 0; i < 40; ++i) {
    walk(cc, Vec3(0));
    above = above || hasFlag(lastFlags, CollisionFlags::Above);
    highest = std::max(highest, feet(cc).y);
  }
  EXPECT_TRUE(above);
  EXPECT_LE(highest, 0.5f + 1e-3f) << "the head, 2 above the feet, stays under 2.5";
  EXPECT_GT(highest, 0.5f - kSkin - 0.01f);
  EXPECT_TRUE(cc->isGrounded()) << "back down";
}

TEST_F(ControllerTest, BlockedByBodiesButNotByWhatItCarries) {
  floor();
  GameObject* zombie = world.createObject("Zombie");
  zombie->setPosition(Vec3(0, 0, 3));
  zombie->addComponent<engine::Rigidbody>()->isKinematic = true;
  zombie->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 1, 0);
  CharacterController* cc = player(Vec3(0));
  // The gun reaches 0.85 ahead of the feet, beyond the capsule's radius. If it counted as an
  // obstacle the player could not walk forward, and if it counted as part of the player it would
  // stop short of the zombie.
  box("Gun", Vec3(0, 1.2f, 0.6f), Vec3(0.1f, 0.1f, 0.5f), &cc->gameObject());  // held in front
  walkFor(cc, Vec3(0), 0.2f);
  walkFor(cc, Vec3(0, 0, 4), 1.5f);
  // Two capsules of radius 0.5 touch when their axes are 1.0 apart.
  EXPECT_LE(feet(cc).z, 3.0f - 1.0f + 1e-3f);
  EXPECT_GT(feet(cc).z, 3.0f - 1.0f - kSkin - 0.02f);
}

TEST_F(ControllerTest, StepsOutOfWhatMovedIntoIt) {
  floor();
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  box("Door", Vec3(0.6f, 1, 0), Vec3(0.4f, 4, 4));  // its face at x = 0.4 cuts 0.1 into the capsule
  // Even a move of zero length has to resolve overlaps. Calling it directly, without walk(), keeps
  // gravity out, so any sideways shift comes from that alone.
  cc->move(Vec3(0));
  EXPECT_LE(feet(cc).x, 0.4f - 0.5f + 1e-3f);
  // The capsule is moved out by just the overlap and not thrown clear.
  EXPECT_GT(feet(cc).x, 0.4f - 0.5f - 0.01f);
}

TEST_F(ControllerTest, CrouchingShrinksTheCapsule) {
  floor();
  box("Beam", Vec3(0, 2.0f, 3), Vec3(10, 1, 1));  // underside at y = 1.5
  CharacterController* cc = player(Vec3(0));
  walkFor(cc, Vec3(0), 0.2f);
  walkFor(cc, Vec3(0, 0, 4), 1.0f);
  EXPECT_LT(feet(cc).z, 2.5f) << "standing, 2 tall, it does not fit under";
  cc->height = 1.0f;
  // The centre has to drop together with the height: 0.5 - 1.0 / 2 = 0 keeps the capsule's bottom
  // at the feet.
  cc->center = Vec3(0, 0.5f, 0);
  walkFor(cc, Vec3(0, 0, 4), 1.0f);
  EXPECT_GT(feet(cc).z, 4.0f) << "crouched, it passes";
}

TEST_F(ControllerTest, MovesThatCannotBeMadeAreReported) {
  engine::LogCapture log;
  CharacterController* cc = player(Vec3(0));
  cc->move(Vec3(std::nanf(""), 0, 0));
  // A NaN added to the position would stay there for good, so the whole move has to be dropped.
  EXPECT_EQ(feet(cc), Vec3(0));
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "not a number"), 1);
  cc->setEnabled(false);
  // A disabled controller is out of the physics world; the move must report no contact and leave
  // the object where it is.
  EXPECT_EQ(cc->move(Vec3(1, 0, 0)), CollisionFlags::None);
  EXPECT_EQ(feet(cc), Vec3(0));
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "not in the physics world"), 1);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A long wander among random boxes, jumping now and then: the capsule must never end a move
// inside anything.
TEST_F(ControllerTest, RandomWalkNeverEndsInsideABox) {
  floor();
  std::vector<GameObject*> boxes;
  engine::Random& rnd = world.random();
  for (int i = 0; i < 14; ++i) {
    const Vec3 size(rnd.range(0.3f, 3.0f), rnd.range(0.1f, 2.0f), rnd.range(0.3f, 3.0f));
    GameObject* b =
        box("Box" + std::to_string(i), Vec3(rnd.range(-6.0f, 6.0f), size.y / 2, rnd.range(-6.0f, 6.0f)), size);
    b->setEulerAngles(Vec3(0, rnd.range(0.0f, 90.0f), 0));
    boxes.push_back(b);
  }
  // The tallest box is 2 high, so a start at 4 cannot be inside one.
  CharacterController* cc = player(Vec3(0, 4, 0));  // dropped in from above
  const float dt = 1.0f / 30.0f;
  Vec3 heading(0.0f);
  int worstFrame = -1;
  float worst = 0.0f;
  for (int frame = 0; frame < 900; ++frame) {
    // A new direction every half second, sometimes with a jump if the capsule is on the ground.
    if (frame % 15 == 0) {
      const float a = rnd.range(0.0f, 6.2831853f);
      heading = Vec3(std::sin(a), 0, std::cos(a)) * 6.0f;
      if (cc->isGrounded() && rnd.range(0, 3) == 0) fallSpeed = 7.0f;
    }
    // Keep to the boxes' area.
    if (glm::length(feet(cc) * Vec3(1, 0, 1)) > 8.0f) heading = -glm::normalize(feet(cc) * Vec3(1, 0, 1)) * 6.0f;
    walk(cc, heading, dt);
    // Stops the test at once, because a NaN makes every later depth comparison false and the walk
    // would seem free of overlaps. One bad coordinate is enough to spoil the sum.
    ASSERT_TRUE(std::isfinite(feet(cc).x + feet(cc).y + feet(cc).z)) << frame;
    const engine::ColliderGeometry g = cc->geometry();
    Vec3 a, b;
    engine::capsuleEnds(g, a, b);
    for (GameObject* o : boxes) {
      const engine::ColliderGeometry box = o->getComponent<engine::BoxCollider>()->geometry();
      // Takes 17 points along the capsule's inner segment, since the deepest contact may be at
      // either cap or anywhere between them.
      for (int k = 0; k <= 16; ++k) {
        const Vec3 p = a + (b - a) * (static_cast<float>(k) / 16.0f);
        // Positive only where the box comes closer to the segment than the radius: a distance of
        // 0.45 with a radius of 0.5 is an overlap of 0.05.
        const float depth = g.radius - glm::length(engine::closestPointOnShape(box, p) - p);
        if (depth > worst) {
          worst = depth;
          worstFrame = frame;
        }
      }
    }
  }
  EXPECT_LT(worst, 0.02f) << "deepest overlap, at frame " << worstFrame;
  // The overlap loop looks at the boxes only, so falling through the floor needs a check of its
  // own.
  EXPECT_GT(feet(cc).y, -0.01f) << "still above the floor";
}

}  // namespace
}  // namespace physics_test
