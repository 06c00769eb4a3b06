/*
 * Steps a small world frame by frame and checks how agents walk a built navigation mesh. The
 * fixture bakes a walled arena with a sealed room straight into Navigation; spawn() puts agents in
 * it and runUntil() steps the world until a condition holds, with checks often run inside that
 * condition. Agents are moved either by their own speed or by a RootMover, which shifts the object
 * and leaves the agent to keep it on the mesh. The NavEnvironment tests instead let NavMeshSurface
 * components build the mesh from NavGeometry children, set up in code or loaded from a scene
 * document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/debug_draw.h"
#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "nav_test_arena.h"

namespace {

using engine::GameObject;
using engine::Navigation;
using engine::NavMeshAgent;
using engine::NavPathStatus;
using engine::Vec3;
using navtest::flatDistance;
using navtest::kWall;

constexpr float kDt = 1.0f / 60.0f;

// Stands in for animation root motion: moves its object in update, before the agents step.
class RootMover : public engine::Behaviour {
 public:
  std::function<Vec3(GameObject&)> delta;
  void update() override {
    if (delta) gameObject().setPosition(gameObject().position() + delta(gameObject()));
  }
};

class NavAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::NavMeshBuilder b;
    // The room is needed by the unreachable goal test. A failed ASSERT in SetUp makes gtest skip
    // the test body, so tests may rely on a mesh being there.
    navtest::addWallArena(b, true);
    ASSERT_TRUE(nav().build(b));
  }

  Navigation& nav() { return world.system<Navigation>(); }

  NavMeshAgent* spawn(const Vec3& p, const std::string& name = "agent") {
    GameObject* o = world.createObject(name);
    o->setPosition(p);
    return o->addComponent<NavMeshAgent>();
  }

  // Steps frames until done() or the limit; the number of frames stepped.
  int runUntil(const std::function<bool()>& done, int limit) {
    // The step comes before the question, so done() is not asked about the starting state and
    // success returns at least 1. Running out gives -1, which is why callers test for more than 0.
    for (int i = 1; i <= limit; ++i) {
      world.step(kDt);
      if (done()) return i;
    }
    return -1;
  }

  // Zero velocity alone would also fit an agent that has just been given a destination, so a
  // search still waiting and a missing path are ruled out first. A stopped agent still passes;
  // callers add their own check on remainingDistance().
  static bool settled(const NavMeshAgent& a) {
    return !a.pathPending() && a.hasPath() && glm::length(a.velocity()) < 1e-3f;
  }

  engine::World world{3};
};

TEST_F(NavAgentTest, WalksAroundTheWallAndStopsWithinItsStoppingDistance) {
  struct Case {
    float stoppingDistance;
    bool autoBraking;
  };
  const Case cases[] = {{0.0f, true}, {0.0f, false}, {0.5f, true}, {1.5f, true}, {1.5f, false}};
  const Vec3 start(-5, 0, -5), goal(-5, 0, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stoppingDistance " << c.stoppingDistance << " autoBraking " << c.autoBraking);
    NavMeshAgent* a = spawn(start);
    a->stoppingDistance = c.stoppingDistance;
    a->autoBraking = c.autoBraking;
    a->setDestination(goal);
    GameObject& o = a->gameObject();
    Vec3 prev = o.position();
    float maxStep = 0.0f;
    int facedMotion = 0, movedOnLastLeg = 0;
    // The condition doubles as the per-frame checker: runUntil calls it after every step, so prev
    // and p are the ends of one frame's move and a jump through the wall between two frames is
    // caught too.
    const int frames = runUntil(
        [&] {
          const Vec3 p = o.position();
          EXPECT_FALSE(navtest::segmentCrosses(prev, p, kWall));
          EXPECT_GT(navtest::distanceToRect(p, kWall), navtest::kAgentRadius * 0.8f);
          maxStep = std::max(maxStep, flatDistance(prev, p));
          const Vec3 v = a->velocity();
          if (p.z > 2.0f && glm::length(v) > 1.0f) {  // the straight last leg
            ++movedOnLastLeg;
            // A dot product above 0.95 means within about 18 degrees. Both counters must match at
            // the end, so a single frame of walking sideways fails the test.
            if (glm::dot(o.forward(), glm::normalize(v)) > 0.95f) ++facedMotion;
          }
          prev = p;
          return settled(*a) && a->remainingDistance() <= c.stoppingDistance + 0.05f;
        },
        1200);
    ASSERT_GT(frames, 0) << "never arrived; stuck at " << o.position().x << "," << o.position().z;
    EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
    const float left = flatDistance(o.position(), goal);
    EXPECT_LE(left, c.stoppingDistance + 0.05f);
    // Only a braking agent is held to a lower bound; without braking it may coast on past the
    // stopping distance and stand nearer the goal.
    if (c.autoBraking) {
      EXPECT_GE(left, c.stoppingDistance - 0.1f) << "braked to a stop at the stopping distance";
    }
    if (c.stoppingDistance == 0.0f) {
      EXPECT_LT(a->remainingDistance(), 0.05f);
    }
    EXPECT_LE(maxStep, a->speed * kDt + 1e-3f) << "never faster than its speed";
    EXPECT_GT(movedOnLastLeg, 10);
    EXPECT_EQ(facedMotion, movedOnLastLeg) << "turned to face where it walks";
    EXPECT_NEAR(o.position().y, 0.0f, 0.25f);
    // Travel time is the path length at speed, give or take the speeding up and slowing down.
    const float length = nav().findPath(start, goal).length();
    // For a path of 15, stopping distance 1.5 and speed 3.5 the time must lie between 13.4 / 3.5 =
    // 3.8 s and 13.5 / 3.5 + 2.5 = 6.4 s.
    EXPECT_GT(frames * kDt, (length - c.stoppingDistance - 0.1f) / a->speed);
    EXPECT_LT(frames * kDt, (length - c.stoppingDistance) / a->speed + 2.5f);
    world.destroyImmediate(&o);
  }
}

TEST_F(NavAgentTest, PathIsPendingUntilTheFrameItIsSearched) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.0f) << "nowhere to go";
  a->setDestination(Vec3(-5, 0, 5));
  EXPECT_TRUE(a->pathPending());
  EXPECT_FALSE(a->hasPath());
  // Infinity while the search is waiting keeps an arrival test such as remainingDistance() <=
  // stoppingDistance from passing before there is a path. With no destination at all the answer is
  // 0, so such code has to check hasPath() as well.
  EXPECT_EQ(a->remainingDistance(), std::numeric_limits<float>::infinity());
  world.step(kDt);
  EXPECT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  const float length = nav().findPath(Vec3(-5, 0, -5), Vec3(-5, 0, 5)).length();
  EXPECT_NEAR(a->remainingDistance(), length, 0.15f);

  a->resetPath();
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.0f);
  const Vec3 here = a->gameObject().position();
  world.run(60);
  EXPECT_LT(flatDistance(a->gameObject().position(), here), 0.3f) << "braked where it was";
  EXPECT_LT(glm::length(a->velocity()), 1e-3f);
}

// An agent with speed 0 is the planner for an object moved by something else: it searches, keeps a
// path and gives a heading, but adds no movement of its own.
TEST_F(NavAgentTest, SpeedZeroStaysPutButPlansAndSteersTowardTheTarget) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->speed = 0.0f;
  a->setDestination(Vec3(-5, 0, 5));
  world.step(kDt);
  // Taken after the first step, since that step may still seat the object vertically on the mesh.
  // flatDistance ignores that height change, while the later comparison is exact.
  const Vec3 seated = a->gameObject().position();
  EXPECT_LT(flatDistance(seated, Vec3(-5, 0, -5)), 1e-4f);
  world.run(30);
  EXPECT_EQ(a->gameObject().position(), seated);
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
  EXPECT_EQ(a->velocity(), Vec3(0.0f));
  // The way there starts at the wall's east end.
  const Vec3 corner = a->steeringTarget();
  EXPECT_GE(corner.x, kWall.maxX - 0.05f);
  EXPECT_LT(corner.z, 0.0f);
  EXPECT_GT(corner.z, -1.0f);
  const Vec3 desired = a->desiredVelocity();
  // There is no speed to scale by, so the heading comes out with length 1 and the mover multiplies
  // in its own pace, as the root motion tests do with 2.5.
  EXPECT_NEAR(glm::length(desired), 1.0f, 1e-3f) << "a unit heading when the agent itself does not move";
  Vec3 toCorner = corner - seated;
  toCorner.y = 0;
  EXPECT_GT(glm::dot(glm::normalize(desired), glm::normalize(toCorner)), 0.999f);
  EXPECT_NEAR(a->remainingDistance(), nav().findPath(seated, Vec3(-5, 0, 5)).length(), 0.15f);
}

TEST_F(NavAgentTest, StoppedAgentBrakesKeepsItsPathAndResumes) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->setDestination(Vec3(2, 0, -5));
  world.run(40);
  ASSERT_GT(glm::length(a->velocity()), 2.0f);
  a->isStopped = true;
  // Braking from 3.5 at 8 per second squared takes under half a second.
  world.run(30);
  // 3.5 / 8 is about 0.44 s, or 27 frames at sixty a second, so 30 frames leave a few to spare.
  EXPECT_LT(glm::length(a->velocity()), 1e-3f);
  const Vec3 held = a->gameObject().position();
  world.run(30);
  EXPECT_EQ(a->gameObject().position(), held);
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->desiredVelocity(), Vec3(0.0f));
  a->isStopped = false;
  EXPECT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() < 0.05f; }, 300), 0);
  EXPECT_LT(flatDistance(a->gameObject().position(), Vec3(2, 0, -5)), 0.05f);
}

TEST_F(NavAgentTest, RootMotionIntoTheWallSlidesAlongItAndNeverCrosses) {
  // A zombie walking its spawn heading (no steering): straight into the wall at a slant.
  NavMeshAgent* a = spawn(Vec3(-3, 0, -3));
  a->speed = 0.0f;
  auto* mover = a->gameObject().addComponent<RootMover>();
  // Unhindered, 180 frames or 3 s of this would carry the object 4.5 north, from z -3 to 1.5 and
  // through the wall, and 1.8 east. No destination is set, so only the agent's hold on the mesh
  // stops it.
  mover->delta = [](GameObject&) { return Vec3(0.6f, 0.0f, 1.5f) * kDt; };
  Vec3 prev = a->gameObject().position();
  for (int i = 0; i < 180; ++i) {
    world.step(kDt);
    const Vec3 p = a->gameObject().position();
    ASSERT_FALSE(navtest::segmentCrosses(prev, p, kWall)) << "frame " << i;
    ASSERT_LT(p.z, -(kWall.maxZ + navtest::kAgentRadius) + 0.25f) << "frame " << i;
    prev = p;
  }
  // 2.5 of the 3 seconds' worth of eastward movement must survive: 0.6 * 2.5 = 1.5, so x ends
  // beyond -1.5. An agent that merely stopped at the wall would fail here.
  EXPECT_GT(prev.x, -3.0f + 0.6f * 2.5f) << "kept sliding east along the wall";
  EXPECT_NEAR(prev.y, 0.0f, 0.25f);
}

TEST_F(NavAgentTest, RootMotionSteeredByDesiredVelocityReachesTheTarget) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->speed = 0.0f;
  a->stoppingDistance = 0.5f;
  a->setDestination(Vec3(-5, 0, 5));
  // This closes a loop: the heading moves the object, the agent keeps it on the mesh, and the next
  // heading is worked out from there. The captured agent pointer lasts as long as the mover, as
  // both sit on the same object.
  auto* mover = a->gameObject().addComponent<RootMover>();
  // Walks at 2.5 units a second wherever the agent wants to go.
  mover->delta = [a](GameObject&) { return a->desiredVelocity() * 2.5f * kDt; };
  Vec3 prev = a->gameObject().position();
  const int frames = runUntil(
      [&] {
        const Vec3 p = a->gameObject().position();
        EXPECT_FALSE(navtest::segmentCrosses(prev, p, kWall));
        prev = p;
        // settled() is no use here, because velocity() is zero all the way; the heading dropping
        // to zero is what shows that the agent considers itself arrived.
        return a->remainingDistance() <= 0.5f && a->desiredVelocity() == Vec3(0.0f);
      },
      1200);
  ASSERT_GT(frames, 0);
  EXPECT_LT(flatDistance(a->gameObject().position(), Vec3(-5, 0, 5)), 0.6f);
  EXPECT_EQ(a->velocity(), Vec3(0.0f)) << "the agent itself moved nothing";
}

TEST_F(NavAgentTest, WithUpdatePositionOffOnlyTheSimulatedPositionMoves) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->updatePosition = false;
  a->setDestination(Vec3(5, 0, -5));
  const Vec3 objectAt = a->gameObject().position();
  ASSERT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() < 0.05f; }, 600), 0);
  EXPECT_EQ(a->gameObject().position(), objectAt);
  EXPECT_LT(flatDistance(a->nextPosition(), Vec3(5, 0, -5)), 0.05f);
  // Pulling the simulation back to the object clamps to the mesh like any move.
  a->setNextPosition(Vec3(0, 0, 3));
  // The simulation stands near (5, 0, -5) and is asked to go to z 3 beyond the wall. It has to
  // stop on the south side, where a plain assignment would have given 3.
  EXPECT_LT(a->nextPosition().z, -(kWall.maxZ + navtest::kAgentRadius) + 0.25f) << "the wall is in between";
  EXPECT_EQ(a->gameObject().position(), objectAt);
}

TEST_F(NavAgentTest, UnreachableGoalEndsAtTheClosestPointWithAPartialPath) {
  const Vec3 start(-5, 0, 5);
  NavMeshAgent* a = spawn(start);
  a->setDestination(navtest::kRoomCentre);
  // remainingDistance() runs to the end of the partial path and not to the goal, so it can reach 0
  // although the room cannot be entered.
  ASSERT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() < 0.05f; }, 1200), 0);
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  const Vec3 p = a->gameObject().position();
  EXPECT_FALSE(navtest::insideRoom(p));
  const engine::NavPath best = nav().findPath(start, navtest::kRoomCentre);
  ASSERT_TRUE(best.partial());
  EXPECT_LT(flatDistance(p, best.corners.back()), 0.15f);
  world.run(60);
  EXPECT_LT(flatDistance(a->gameObject().position(), p), 1e-3f) << "stays there";
}

TEST_F(NavAgentTest, ChasesAMovingTargetWithFewSearchesAndCatchesItWhenItStops) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->stoppingDistance = 1.0f;
  Vec3 target(-2, 0, 5);
  int searches = 0;
  const int chaseFrames = 180;
  for (int i = 0; i < chaseFrames; ++i) {
    target.x += 2.0f * kDt;  // the player strolls east along the north half
    // A new destination every frame, as chasing code would give: 180 of them must not turn into
    // 180 searches.
    a->setDestination(target);
    world.step(kDt);
    searches += nav().lastFrame().searches;
  }
  // Three seconds at one search per quarter second at most, plus the first.
  EXPECT_LE(searches, 3 * 4 + 1);
  EXPECT_GE(searches, 2) << "the drifting target was searched for again";
  ASSERT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() <= 1.05f; }, 600), 0);
  EXPECT_LE(flatDistance(a->gameObject().position(), target), 1.1f);
  EXPECT_GT(a->gameObject().position().z, 0.0f) << "got round the wall to the target's side";
}

TEST_F(NavAgentTest, PathSearchesAreSpreadOverFramesWhenManyAskAtOnce) {
  std::vector<NavMeshAgent*> agents;
  // A 10 by 10 grid on the south side of the wall, x from -9 to 4.5 and z from -9 to -1.8; agent
  // 37 stands at x 1.5, z -6.6.
  for (int i = 0; i < 100; ++i) agents.push_back(spawn(Vec3(-9 + (i % 10) * 1.5f, 0, -9 + (i / 10) * 0.8f)));
  for (NavMeshAgent* a : agents) a->setDestination(Vec3(5, 0, 5));
  const int budget = nav().tuning().maxSearchesPerFrame;
  world.step(kDt);
  EXPECT_EQ(nav().lastFrame().searches, budget);
  EXPECT_EQ(nav().lastFrame().waiting, 100 - budget);
  int pending = 0;
  for (NavMeshAgent* a : agents) pending += a->pathPending() ? 1 : 0;
  EXPECT_EQ(pending, 100 - budget);
  // Rounded up: a budget of 8 gives 107 / 8 = 13 frames, enough for all 100 agents from scratch.
  // One batch was already served above, so there is a frame to spare.
  world.run((100 + budget - 1) / budget);
  for (NavMeshAgent* a : agents) {
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
  }
}

TEST_F(NavAgentTest, AgentsChasingOnePointKeepApart) {
  // Both kinds of mover: agents walking themselves, and animation-driven ones (speed 0)
  // that only steer by desiredVelocity and are kept apart by their agents.
  for (const bool rootMotion : {false, true}) {
    SCOPED_TRACE(rootMotion ? "root motion" : "agent speed");
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 12; ++i) {
      NavMeshAgent* a = spawn(Vec3(-6 + (i % 4) * 0.3f, 0, -6 + (i / 4) * 0.3f));
      if (rootMotion) {
        a->speed = 0.0f;
        a->gameObject().addComponent<RootMover>()->delta = [a](GameObject&) {
          return a->desiredVelocity() * 2.5f * kDt;
        };
      }
      a->setDestination(Vec3(5, 0, -5));
      agents.push_back(a);
    }
    world.run(600);
    for (std::size_t i = 0; i < agents.size(); ++i) {
      const Vec3 p = agents[i]->gameObject().position();
      EXPECT_LT(flatDistance(p, Vec3(5, 0, -5)), 3.0f) << "agent " << i << " got there";
      EXPECT_GT(navtest::distanceToRect(p, kWall), 0.2f);
      for (std::size_t j = i + 1; j < agents.size(); ++j)
        EXPECT_GT(flatDistance(p, agents[j]->gameObject().position()), 0.8f * 2 * navtest::kAgentRadius)
            << "agents " << i << " and " << j;
    }
    for (NavMeshAgent* a : agents) world.destroyImmediate(&a->gameObject());
  }
}

TEST_F(NavAgentTest, AgentAwayFromTheMeshWaitsUntilWarpedOntoIt) {
  engine::LogCapture capture;
  NavMeshAgent* a = spawn(Vec3(50, 0, 50), "lost");
  a->setDestination(Vec3(0, 0, -5));
  world.run(20);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(a->gameObject().position(), Vec3(50, 0, 50));
  // Twenty frames but a single warning: the agent reports being lost once, not on every frame.
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "\"lost\" at (50.00, 0.00, 50.00) is not near"), 1);

  EXPECT_FALSE(a->warp(Vec3(60, 0, 0)));
  ASSERT_TRUE(a->warp(Vec3(-5, 1, -5)));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_LT(glm::length(a->gameObject().position() - Vec3(-5, 0, -5)), 0.15f) << "snapped onto the ground";
  EXPECT_TRUE(a->pathPending()) << "the destination is kept and searched again";
  EXPECT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() < 0.05f; }, 600), 0);

  // Something else teleporting the object is followed, not walked along the surface.
  a->gameObject().setPosition(Vec3(-5, 0, 5));
  world.step(kDt);
  EXPECT_LT(flatDistance(a->gameObject().position(), Vec3(-5, 0, 5)), 0.1f);
  // No new destination was given: the agent plans again to (0, 0, -5) from the far side of the
  // wall, hence the longer limit.
  EXPECT_GT(runUntil([&] { return settled(*a) && a->remainingDistance() < 0.05f; }, 900), 0);
  EXPECT_LT(flatDistance(a->gameObject().position(), Vec3(0, 0, -5)), 0.05f);
}

TEST_F(NavAgentTest, BadInputFromCodeIsRefusedOrClamped) {
  engine::LogCapture capture;
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5), "z");
  EXPECT_FALSE(a->setDestination(Vec3(std::nanf(""), 0, 0)));
  EXPECT_FALSE(a->hasDestination());
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "\"z\": destination is not a finite point"), 1);
  EXPECT_FALSE(a->warp(Vec3(0, std::numeric_limits<float>::infinity(), 0)));
  // Public fields take anything when set from code, so bad numbers have to be dealt with while
  // stepping, unlike in a scene file, where a negative speed stops the load.
  a->speed = std::nanf("");
  a->acceleration = -5.0f;
  a->setDestination(Vec3(-5, 0, 5));
  world.run(30);
  const Vec3 p = a->gameObject().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_LT(flatDistance(p, Vec3(-5, 0, -5)), 1e-3f) << "an unreadable speed moves nothing";
  EXPECT_TRUE(a->hasPath());
}

TEST_F(NavAgentTest, DestroyedAndDisabledAgentsLeaveTheSystem) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  NavMeshAgent* b = spawn(Vec3(-4, 0, -5));
  NavMeshAgent* c = spawn(Vec3(-3, 0, -5));
  a->setDestination(Vec3(5, 0, -5));
  b->setDestination(Vec3(5, 0, -3));
  c->setDestination(Vec3(5, 0, -7));
  world.step(kDt);
  EXPECT_EQ(nav().agents().size(), 3u);
  world.destroy(&a->gameObject());
  b->gameObject().setActive(false);
  world.run(5);
  ASSERT_EQ(nav().agents().size(), 1u);
  EXPECT_EQ(nav().agents()[0], c);
  const Vec3 heldB = b->gameObject().position();
  world.run(30);
  EXPECT_EQ(b->gameObject().position(), heldB) << "an inactive agent does not move";
  // b was given (5, 0, -3) before it was switched off and gets no new destination here, so
  // arriving shows that it was kept.
  b->gameObject().setActive(true);
  EXPECT_GT(runUntil([&] { return settled(*b) && b->remainingDistance() < 0.05f; }, 600), 0);
}

TEST_F(NavAgentTest, DebugViewDrawsTheMeshOutlineAndAgentPaths) {
  NavMeshAgent* a = spawn(Vec3(-5, 0, -5));
  a->setDestination(Vec3(-5, 0, 5));
  world.step(kDt);
  EXPECT_TRUE(engine::debug_draw::lines().empty()) << "nothing is emitted while the view is off";
  engine::debug_draw::setEnabled(true);
  // Empties the buffer, so the lines read below come from exactly one step with the view on.
  engine::debug_draw::clear();
  world.step(kDt);
  const auto lines = engine::debug_draw::lines();
  // The switch is global, so it is turned off before an ASSERT can end the test early; otherwise
  // later tests would run with it on.
  engine::debug_draw::setEnabled(false);
  const std::size_t meshLines = nav().mesh()->edgeSegments().size() / 2;
  ASSERT_GT(meshLines, 0u);
  ASSERT_GT(lines.size(), meshLines);
  // The path's first leg leaves from the agent.
  const Vec3 from = a->nextPosition();
  bool pathFromAgent = false;
  for (const auto& l : lines)
    if (flatDistance(l.from, from) < 1e-3f && flatDistance(l.to, a->steeringTarget()) < 1e-3f) pathFromAgent = true;
  EXPECT_TRUE(pathFromAgent);
}

// ---- environments: surfaces built from NavGeometry ----

GameObject* makeBox(engine::World& w, GameObject* parent, const char* name, const Vec3& pos, const Vec3& size,
                    bool walkable) {
  GameObject* o = w.createObject(name, parent);
  o->setLocalPosition(pos);
  auto* g = o->addComponent<engine::NavGeometry>();
  // Full extents around the object's own position: a ground at y -0.25 with height 0.5 has its top
  // at 0.
  g->size = size;
  g->walkable = walkable;
  return o;
}

TEST(NavEnvironment, ShowingAnotherEnvironmentReplacesTheMeshAndAgentsMoveOntoIt) {
  engine::World world{5};
  Navigation& nav = world.system<Navigation>();
  // Environment A: the walled arena at ground level. B: an open yard one unit up.
  GameObject* envA = world.createInactiveObject("EnvA");
  // The surface comes before its boxes, which works because the environment is still inactive: by
  // the time it is switched on and stepped, all its children are there.
  auto* surfaceA = envA->addComponent<engine::NavMeshSurface>();
  makeBox(world, envA, "Ground", Vec3(0, -0.25f, 0), Vec3(20, 0.5f, 20), true);
  makeBox(world, envA, "Wall", Vec3(-3, 1, 0), Vec3(14, 2, 0.4f), false);
  GameObject* envB = world.createInactiveObject("EnvB");
  auto* surfaceB = envB->addComponent<engine::NavMeshSurface>();
  makeBox(world, envB, "Yard", Vec3(0, 0.75f, 0), Vec3(16, 0.5f, 16), true);

  GameObject* z = world.createObject("Zombie");
  z->setPosition(Vec3(-5, 0, -5));
  auto* agent = z->addComponent<NavMeshAgent>();
  agent->setDestination(Vec3(-5, 0, 5));

  world.run(2);
  EXPECT_EQ(nav.mesh(), nullptr);
  EXPECT_FALSE(agent->isOnNavMesh());

  envA->setActive(true);
  world.step(kDt);
  ASSERT_NE(nav.mesh(), nullptr);
  EXPECT_EQ(nav.meshOwner(), surfaceA->id());
  EXPECT_GE(nav.findPath(Vec3(-5, 0, -5), Vec3(-5, 0, 5)).corners.size(), 3u) << "A's wall is in the way";
  EXPECT_NEAR(z->position().y, 0.0f, 0.25f);
  const std::uint32_t versionA = nav.meshVersion();

  envA->setActive(false);
  // No step runs between hiding A and this check, so the mesh must go at once and not on the next
  // frame.
  EXPECT_EQ(nav.mesh(), nullptr) << "a hidden environment takes its mesh with it";
  envB->setActive(true);
  world.step(kDt);
  ASSERT_NE(nav.mesh(), nullptr);
  EXPECT_EQ(nav.meshOwner(), surfaceB->id());
  EXPECT_GT(nav.meshVersion(), versionA);
  const engine::NavPath open = nav.findPath(Vec3(-5, 1, -5), Vec3(-5, 1, 5));
  ASSERT_EQ(open.status, NavPathStatus::Complete);
  EXPECT_EQ(open.corners.size(), 2u) << "no wall in B";
  EXPECT_NEAR(open.corners.front().y, 1.0f, 0.25f);
  // The search box covers x and z from 8.5 to 9.5, all past B's edge at 8. Its height of 2 would
  // reach B's level at 1, so a miss is down to the ground plan alone.
  EXPECT_FALSE(nav.nearestPoint(Vec3(9, 0, 9), Vec3(0.5f, 2, 0.5f))) << "A's corners are gone";
  EXPECT_NEAR(z->position().y, 1.0f, 0.25f) << "the agent stepped up onto B";
  EXPECT_TRUE(agent->hasPath());
  for (int i = 0; i < 600 && !(agent->remainingDistance() < 0.05f && !agent->pathPending()); ++i) world.step(kDt);
  EXPECT_LT(flatDistance(z->position(), Vec3(-5, 0, 5)), 0.05f) << "straight across B";

  // An explicit rebuild of the same environment replaces the mesh with an equal one.
  ASSERT_TRUE(surfaceB->build());
  // B's first build raised the version by at least one and the rebuild raises it again, so it is
  // now versionA + 2 or more.
  EXPECT_GT(nav.meshVersion(), versionA + 1);
}

TEST(NavEnvironment, SceneFileDescribesGeometryAndAgents) {
  engine::World world{5};
  // Step's corners lie 3 to each side of its object, so it covers x 3 to 9 and z -9 to -3 at
  // height 0.3. Its index order makes the face point up; reversed, it would be no floor.
  const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
    {"name": "Env", "behaviours": [{"type": "NavMeshSurface", "fields": {"cellSize": 0.2, "agentRadius": 0.4}}],
     "children": [
       {"name": "Ground", "position": [0, -0.25, 0],
        "behaviours": [{"type": "NavGeometry", "fields": {"size": [20, 0.5, 20], "walkable": true}}]},
       {"name": "Wall", "position": [-3, 1, 0],
        "behaviours": [{"type": "NavGeometry", "fields": {"shape": "Box", "size": [14, 2, 0.4]}}]},
       {"name": "Step", "position": [6, 0.3, -6],
        "behaviours": [{"type": "NavGeometry", "fields": {"shape": "Mesh", "walkable": true,
          "vertices": [[-3, 0, -3], [3, 0, -3], [3, 0, 3], [-3, 0, 3]],
          "indices": [0, 2, 1, 0, 3, 2]}}]}
     ]},
    {"name": "Zombie", "position": [-5, 0, -5],
     "behaviours": [{"type": "NavMeshAgent", "fields": {"speed": 4, "stoppingDistance": 0.5, "angularSpeed": 720}}]}
  ]})");
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "nav_scene")) << world.scenes().lastError();
  world.step(kDt);
  Navigation& nav = world.system<Navigation>();
  ASSERT_NE(nav.mesh(), nullptr);
  // The mesh shape is a step 0.3 up, placed by its object.
  const auto onStep = nav.nearestPoint(Vec3(6, 1, -6), Vec3(0.3f, 1.5f, 0.3f));
  ASSERT_TRUE(onStep);
  EXPECT_NEAR(onStep->y, 0.3f, 0.06f);
  auto* agent = world.find("Zombie")->getComponent<NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->speed, 4.0f);
  agent->setDestination(Vec3(-5, 0, 5));
  for (int i = 0; i < 900 && !(agent->hasPath() && agent->remainingDistance() <= 0.5f); ++i) world.step(kDt);
  EXPECT_LE(flatDistance(agent->gameObject().position(), Vec3(-5, 0, 5)), 0.55f);

  struct Bad {
    const char* fields;
    const char* complaint;
  };
  // Each document fails for one reason, and the complaint is a piece of lastError() naming the
  // field or, for the string among the indices, the path to that element.
  const Bad bad[] = {
      {R"({"type": "NavGeometry", "fields": {"shape": "Sphere"}})", "expected one of Box, Mesh"},
      {R"({"type": "NavMeshAgent", "fields": {"speed": -1}})", "speed"},
      {R"({"type": "NavMeshSurface", "fields": {"cellSize": 0}})", "cellSize"},
      {R"({"type": "NavGeometry", "fields": {"indices": [0, 1, "x"]}})", "/indices/2"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.fields);
    engine::LogCapture capture;
    engine::World w{1};
    nlohmann::json d = {{"objects", {{{"name", "X"}, {"behaviours", {nlohmann::json::parse(b.fields)}}}}}};
    EXPECT_FALSE(w.scenes().loadSceneDocument(d, "bad_nav"));
    EXPECT_NE(w.scenes().lastError().find(b.complaint), std::string::npos) << w.scenes().lastError();
  }
}

TEST(NavEnvironment, BadShapeDataIsLeftOutAndNamed) {
  engine::LogCapture capture;
  engine::World world{5};
  GameObject* env = world.createInactiveObject("Env");
  env->addComponent<engine::NavMeshSurface>();
  makeBox(world, env, "Ground", Vec3(0, -0.25f, 0), Vec3(20, 0.5f, 20), true);
  GameObject* junk = world.createObject("Junk", env);
  auto* g = junk->addComponent<engine::NavGeometry>();
  g->shape = engine::NavShape::Mesh;
  g->vertices = {Vec3(0), Vec3(1, 0, 0)};
  g->indices = {0, 1, 2};
  env->setActive(true);
  world.step(kDt);
  EXPECT_NE(world.system<Navigation>().mesh(), nullptr) << "the good geometry still builds";
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "\"Env/Junk\" was left out"), 1);

  // A surface with nothing to build from says so and leaves no mesh behind.
  GameObject* empty = world.createObject("Empty");
  auto* surface = empty->addComponent<engine::NavMeshSurface>();
  EXPECT_FALSE(surface->build());
  // Env is still active and had a mesh a moment ago; the failed build of another surface clears
  // that one too.
  EXPECT_EQ(world.system<Navigation>().mesh(), nullptr);
  EXPECT_EQ(capture.count(engine::LogLevel::Error, "\"Empty\" found no NavGeometry"), 1);
}

}  // namespace
