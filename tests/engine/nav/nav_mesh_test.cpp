/*
 * Checks what a built mesh answers and what the builder accepts. The first group shares one walled
 * arena with a sealed room, baked once, and puts path, snapping, surface move and raycast queries
 * to it, judged largely by plain rectangle geometry that does not go through the mesh. The second
 * group fills new NavMeshBuilder objects in each test with rotated and mirrored boxes, platforms,
 * bad settings or bad triangles. A builder collects geometry first, and build() then returns a
 * mesh or null, with the reason in the error string and the log.
 */
#include "engine/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_builder.h"
#include "nav_test_arena.h"

namespace {

using engine::NavMesh;
using engine::NavMeshBuilder;
using engine::NavPathStatus;
using engine::Vec3;
using navtest::flatDistance;
using navtest::kAgentRadius;
using navtest::kWall;

// ASSERT needs a function returning void, so a failed build is reported with EXPECT and null is
// passed on. That is why tests using the arena begin with ASSERT_TRUE(arena).
std::unique_ptr<NavMesh> buildArena(bool withRoom) {
  NavMeshBuilder b;
  navtest::addWallArena(b, withRoom);
  std::string error;
  auto mesh = b.build(&error);
  EXPECT_TRUE(mesh) << error;
  return mesh;
}

class NavMeshTest : public ::testing::Test {
 protected:
  // Built once for the whole suite, as the tests only query it. release() hands the mesh to the
  // raw static pointer, which owns it until TearDownTestSuite deletes it.
  static void SetUpTestSuite() { arena = buildArena(true).release(); }
  static void TearDownTestSuite() {
    delete arena;
    arena = nullptr;
  }
  static NavMesh* arena;
};
NavMesh* NavMeshTest::arena = nullptr;

TEST_F(NavMeshTest, PathBetweenTheHalvesBendsAroundTheWallEnd) {
  ASSERT_TRUE(arena);
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{-5, 0, -5}, {-5, 0, 5}},
      {{-8, 0, 3}, {0, 0, -2}},
      {{2, 0, -1}, {2, 0, 1}},  // either side of the wall, close to its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from.x << "," << c.from.z << " to " << c.to.x << "," << c.to.z);
    const engine::NavPath path = arena->findPath(c.from, c.to);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would go through the wall";
    EXPECT_LT(flatDistance(path.corners.front(), c.from), 0.05f);
    EXPECT_LT(flatDistance(path.corners.back(), c.to), 0.05f);
    bool roundsTheEnd = false;
    for (std::size_t i = 0; i < path.corners.size(); ++i) {
      const Vec3& p = path.corners[i];
      EXPECT_NEAR(p.y, 0.0f, 0.25f) << "corners lie on the ground";
      // The bend has to lie just beyond the wall's free end: past maxX and within 1 of the arena's
      // middle line. Without this, a path that avoids the wall some other way would pass.
      if (p.x > kWall.maxX && std::abs(p.z) < 1.0f) roundsTheEnd = true;
      if (i > 0) {
        EXPECT_FALSE(navtest::segmentCrosses(path.corners[i - 1], p, kWall)) << "segment " << i << " crosses the wall";
        // The mesh is shrunk by the agent radius: no segment even grazes the wall.
        EXPECT_GT(navtest::segmentDistanceToRect(path.corners[i - 1], p, kWall), kAgentRadius * 0.8f);
      }
    }
    EXPECT_TRUE(roundsTheEnd);
    EXPECT_GT(path.length(), flatDistance(c.from, c.to));
  }
}

TEST_F(NavMeshTest, GoalInsideASealedRoomGivesAPartialPathToTheClosestReachablePoint) {
  ASSERT_TRUE(arena);
  const Vec3 start(-5, 0, 5);
  const Vec3 goal = navtest::kRoomCentre;
  // The room's floor is mesh of its own, so the goal does snap; it is just not connected.
  const auto snapped = arena->nearestPoint(goal);
  ASSERT_TRUE(snapped);
  EXPECT_TRUE(navtest::insideRoom(*snapped));

  const engine::NavPath path = arena->findPath(start, goal);
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  const Vec3 end = path.corners.back();
  EXPECT_FALSE(navtest::insideRoom(end));
  // Against the room's outer wall: inner half + wall + agent radius, plus a cell or two.
  const float wallReach = navtest::kRoomInner + navtest::kRoomWall + kAgentRadius;
  // The room is square, so the nearest reachable spot may sit off a flat side, at wallReach, or at
  // worst off a corner, at wallReach * sqrt(2); 0.3 covers cell rounding.
  EXPECT_LT(flatDistance(end, goal), wallReach * std::sqrt(2.0f) + 0.3f);
  EXPECT_GT(flatDistance(end, goal), wallReach - 0.3f);
  // Nothing reachable from the start is closer to the goal than where the path ends.
  for (float a = 0; a < 6.28f; a += 0.2f) {
    const Vec3 probe = goal + Vec3(std::cos(a), 0, std::sin(a)) * (wallReach + 0.05f);
    const engine::NavPath toProbe = arena->findPath(start, probe);
    // Towards the room's corners the circle of probes runs inside the square and may snap into the
    // sealed room. Those paths are not complete and tell nothing about reachable ground.
    if (toProbe.status == NavPathStatus::Complete) {
      EXPECT_GE(flatDistance(toProbe.corners.back(), goal) + 0.35f, flatDistance(end, goal));
    }
  }
}

TEST_F(NavMeshTest, NearestPointSnapsOntoTheMesh) {
  ASSERT_TRUE(arena);
  struct Case {
    const char* what;
    Vec3 p;
    bool found;
  };
  // The arena reaches 10 from the centre, so x 11 is one unit outside and still found, while 40
  // across or 30 up is beyond the default search box.
  const Case cases[] = {
      {"above open ground", {-5, 3, -5}, true},
      {"below the ground", {-5, -0.8f, -5}, true},
      {"past the arena edge", {11, 0, -5}, true},
      {"inside the wall", {0, 1, 0}, true},
      {"far away", {40, 0, 0}, false},
      {"high above", {-5, 30, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto q = arena->nearestPoint(c.p);
    ASSERT_EQ(q.has_value(), c.found);
    if (!q) continue;
    EXPECT_NEAR(q->y, 0.0f, 0.25f);
    EXPECT_LE(std::abs(q->x), 10.0f - kAgentRadius + 0.25f) << "inside the arena, shrunk by the radius";
    EXPECT_LE(std::abs(q->z), 10.0f - kAgentRadius + 0.25f);
    EXPECT_GT(navtest::distanceToRect(*q, kWall), kAgentRadius * 0.8f) << "never in or against the wall";
    // The snapped point is itself on the mesh: snapping it again does not move it.
    const auto again = arena->nearestPoint(*q, Vec3(0.1f, 0.5f, 0.1f));
    ASSERT_TRUE(again);
    EXPECT_LT(glm::length(*again - *q), 0.05f);
  }
  // Over open ground the snap is straight down.
  const auto above = arena->nearestPoint(Vec3(-5, 3, -5));
  ASSERT_TRUE(above);
  EXPECT_LT(flatDistance(*above, Vec3(-5, 0, -5)), 0.01f);
}

TEST_F(NavMeshTest, MoveAlongSurfaceSlidesAlongTheWallAndNeverCrossesIt) {
  ASSERT_TRUE(arena);
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{-2, 0, -1.5f}, {0, 0, 1.5f}},    // diagonal into the south face
      {{-6, 0, 1.2f}, {-7, 0, -1.0f}},   // diagonal into the north face, sliding west
      {{-3, 0, -1.0f}, {-3, 0, 4.0f}},   // straight at it: stops, no slide
      {{5.5f, 0, -1.0f}, {0, 0, 1.5f}},  // long, with the wall's end within reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from.x << "," << c.from.z);
    const Vec3 r = arena->moveAlongSurface(c.from, c.to);
    // Mirrors the north and south cases onto one check: a move that begins at z -1.5 and ends at
    // -0.6 gives -0.6 * -1 = 0.6, and ending across the wall would turn the product negative.
    const float side = c.from.z < 0 ? -1.0f : 1.0f;
    EXPECT_GT(r.z * side, kWall.maxZ + kAgentRadius - 0.25f) << "stays on its own side, a radius off the wall";
    EXPECT_FALSE(navtest::segmentCrosses(c.from, r, kWall));
    EXPECT_NEAR(r.y, 0.0f, 0.25f);
    const float along = r.x - c.from.x, wanted = c.to.x - c.from.x;
    // The head-on case has wanted = 0, so it has no lean to follow and must not drift sideways.
    // For the long one wanted is -5.5, and at least 2.75 of that must be covered westward.
    if (std::abs(wanted) > 0.5f) {
      EXPECT_GT(along * wanted, 0.0f) << "slid the way the move leaned";
      EXPECT_GT(std::abs(along), std::abs(wanted) * 0.5f);
    } else {
      EXPECT_NEAR(along, 0.0f, 0.1f);
    }
  }
  // In the open a move arrives where it was sent.
  const Vec3 free = arena->moveAlongSurface(Vec3(-5, 0, -5), Vec3(-4, 0, -4));
  EXPECT_LT(flatDistance(free, Vec3(-4, 0, -4)), 0.01f);
  // Past the arena edge it stops at the edge.
  const Vec3 edge = arena->moveAlongSurface(Vec3(8, 0, -5), Vec3(12, 0, -5));
  EXPECT_NEAR(edge.x, 10.0f - kAgentRadius, 0.25f);
  // From nowhere near the mesh it does not move.
  const Vec3 lost = arena->moveAlongSurface(Vec3(40, 0, 0), Vec3(41, 0, 0));
  // Compared exactly: with no mesh near the start, the start itself comes back, not a snapped or
  // partly moved point.
  EXPECT_EQ(lost, Vec3(40, 0, 0));
}

TEST_F(NavMeshTest, RaycastTellsWhetherAStraightWalkableLineExists) {
  ASSERT_TRUE(arena);
  const engine::NavRaycastHit blocked = arena->raycast(Vec3(-3, 0, -3), Vec3(-3, 0, 3));
  // valid says whether the ray could start on the mesh, hit whether something stopped it; the last
  // check below has a start off the mesh and so is not valid.
  ASSERT_TRUE(blocked.valid);
  EXPECT_TRUE(blocked.hit);
  EXPECT_LT(blocked.position.z, -(kWall.maxZ + kAgentRadius) + 0.25f);
  EXPECT_GT(blocked.position.z, -3.0f);
  EXPECT_LT(blocked.normal.z, -0.9f) << "the wall faces the ray";
  // The ray runs straight along z from -3, so distance is position.z + 3; stopping at z -0.6 means
  // 2.4.
  EXPECT_NEAR(blocked.distance, blocked.position.z + 3.0f, 0.05f);

  const engine::NavRaycastHit clear = arena->raycast(Vec3(-3, 0, -3), Vec3(3, 0, -3));
  EXPECT_TRUE(clear.valid);
  EXPECT_FALSE(clear.hit);
  EXPECT_LT(flatDistance(clear.position, Vec3(3, 0, -3)), 0.01f);
  EXPECT_NEAR(clear.distance, 6.0f, 0.01f);

  // Past the wall's east end the line is open again.
  EXPECT_FALSE(arena->raycast(Vec3(6, 0, -3), Vec3(6, 0, 3)).hit);
  EXPECT_FALSE(arena->raycast(Vec3(40, 0, 0), Vec3(41, 0, 0)).valid);
}

TEST(NavMeshBuild, RotatedAndScaledBoxesBlockWhereTheyStand) {
  // A 14 x 0.4 wall given as a unit box under a matrix that turns and mirrors it. At a
  // quarter turn it lands axis-aligned (filled directly), at 30 degrees it is rasterised.
  for (const float yaw : {90.0f, 30.0f}) {
    SCOPED_TRACE(::testing::Message() << "yaw " << yaw);
    const Vec3 centre(0, 1, -1);
    const engine::Quat turn = engine::eulerDegrees(Vec3(0, yaw, 0));
    NavMeshBuilder b;
    navtest::addGround(b);
    // Read from right to left: scale the unit box to 14 x 2 x 0.4, turn it, then move it. The
    // negative z scale mirrors the box and so reverses the winding of its faces, which must not
    // turn the wall inside out.
    const engine::Mat4 m = glm::translate(engine::Mat4(1.0f), centre) * glm::mat4_cast(turn) *
                           glm::scale(engine::Mat4(1.0f), Vec3(14, 2, -0.4f));
    ASSERT_TRUE(b.addBox(m, Vec3(0), Vec3(1), false));
    auto mesh = b.build();
    ASSERT_TRUE(mesh);
    // Judge the path in the wall's own frame, where it is the rectangle below.
    auto local = [&](const Vec3& p) { return glm::inverse(turn) * (p - centre); };
    const navtest::Rect wall{-7.0f, 7.0f, -0.2f, 0.2f};
    // The wall's centre is at height 1, so -1 puts both ends on the ground, 5 in front of and 5
    // behind the wall whatever the yaw.
    const Vec3 from = centre + turn * Vec3(-1.5f, -1, -5), to = centre + turn * Vec3(1, -1, 5);
    const engine::NavPath path = mesh->findPath(from, to);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    bool roundsAnEnd = false;
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
      EXPECT_GT(navtest::segmentDistanceToRect(local(path.corners[i - 1]), local(path.corners[i]), wall),
                kAgentRadius * 0.8f);
      if (std::abs(local(path.corners[i]).x) > 7.0f) roundsAnEnd = true;
    }
    EXPECT_TRUE(roundsAnEnd);
  }
}

TEST(NavMeshBuild, ObstacleTopsAreNotWalkableButWalkablePlatformsAre) {
  NavMeshBuilder b;
  navtest::addGround(b);
  // This overload takes half extents: 0.5 around y 0.5 puts the top at 1. The matrix form used for
  // the turned stages takes full sizes, so a unit box scaled to height 1 at y 0.5 also tops out at
  // 1.
  b.addBox(Vec3(-5, 0.5f, 0), Vec3(2, 0.5f, 2), engine::Quat(1, 0, 0, 0), false);  // crate
  b.addBox(Vec3(5, 0.5f, 0), Vec3(2, 0.5f, 2), engine::Quat(1, 0, 0, 0), true);    // stage
  // Turned stages, one mirrored: rasterised as triangles, their faces wound outward.
  for (const float mirror : {1.0f, -1.0f}) {
    const engine::Mat4 turned = glm::translate(engine::Mat4(1.0f), Vec3(0, 0.5f, 6 * mirror)) *
                                glm::mat4_cast(engine::eulerDegrees(Vec3(0, 30, 0))) *
                                glm::scale(engine::Mat4(1.0f), Vec3(4 * mirror, 1, 4));
    ASSERT_TRUE(b.addBox(turned, Vec3(0), Vec3(1), true));
  }
  auto mesh = b.build();
  ASSERT_TRUE(mesh);
  // Reaches 0.5 each way: from y 1.2 it covers 0.7 to 1.7, so it meets a top at 1 but not the
  // ground at 0.
  const Vec3 probe(0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(mesh->nearestPoint(Vec3(-5, 1.2f, 0), probe)) << "nothing to stand on over the crate";
  for (const Vec3& top : {Vec3(5, 1.2f, 0), Vec3(0, 1.2f, 6), Vec3(0, 1.2f, -6)}) {
    const auto on = mesh->nearestPoint(top, probe);
    ASSERT_TRUE(on) << top.x << "," << top.z;
    EXPECT_NEAR(on->y, 1.0f, 0.02f) << "on the top face itself, not a voxel above it";
  }
  const auto ground = mesh->nearestPoint(Vec3(-8, 0.5f, -8), probe);
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->y, 0.0f, 0.02f);
}

TEST(NavMeshBuild, UnusableInputIsRefusedWithAReason) {
  struct Case {
    const char* what;
    void (*setup)(NavMeshBuilder&);
    const char* reason;
  };
  // Rows about settings add a valid ground first, so missing geometry cannot be the cause. The
  // lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"nothing", [](NavMeshBuilder&) {}, "no geometry"},
      {"only obstacles", [](NavMeshBuilder& b) { b.addBox(Vec3(0), Vec3(5, 1, 5)); }, "no walkable surface"},
      {"zero cell size",
       [](NavMeshBuilder& b) {
         navtest::addGround(b);
         b.settings().cellSize = 0.0f;
       },
       "cellSize"},
      {"not a number radius",
       [](NavMeshBuilder& b) {
         navtest::addGround(b);
         b.settings().agentRadius = std::nanf("");
       },
       "not a finite number"},
      {"a continent at fine cells", [](NavMeshBuilder& b) { navtest::addGround(b, 5000.0f); }, "too large"},
      {"a floor narrower than the agent",
       [](NavMeshBuilder& b) { b.addBox(Vec3(0, -0.25f, 0), Vec3(0.3f, 0.25f, 5), engine::Quat(1, 0, 0, 0), true); },
       "no walkable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture capture;
    NavMeshBuilder b;
    c.setup(b);
    std::string error;
    EXPECT_FALSE(b.build(&error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(capture.count(engine::LogLevel::Error, c.reason), 1);
  }
}

TEST(NavMeshBuild, BadTrianglesAreRejectedWholeAndTheRestStillBuilds) {
  engine::LogCapture capture;
  NavMeshBuilder b;
  navtest::addGround(b);
  const std::size_t groundTriangles = b.triangleCount();
  const Vec3 verts[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  const int outOfRange[] = {0, 1, 3};
  const int negative[] = {0, -1, 2};
  const int ragged[] = {0, 1};
  const Vec3 nanVerts[] = {{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 0, 1}};
  // These indices are fine with the valid vertices, so the NaN in nanVerts is the one thing that
  // can get that call refused.
  const int ok[] = {0, 1, 2};
  EXPECT_FALSE(b.addTriangles(verts, outOfRange));
  EXPECT_FALSE(b.addTriangles(verts, negative));
  EXPECT_FALSE(b.addTriangles(verts, ragged));
  EXPECT_FALSE(b.addTriangles(nanVerts, ok));
  EXPECT_FALSE(b.addBox(Vec3(0), Vec3(-1, 1, 1)));
  EXPECT_FALSE(b.addBox(Vec3(std::nanf(""), 0, 0), Vec3(1)));
  EXPECT_EQ(b.triangleCount(), groundTriangles);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "uses vertex 3 of 3"), 1);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "uses vertex -1"), 1);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "not a whole number of triangles"), 1);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "vertex 1 is not finite"), 1);
  EXPECT_EQ(capture.count(engine::LogLevel::Warning, "not a valid box"), 1);
  EXPECT_TRUE(b.build());
}

TEST(NavMeshBuild, TriangleSoupWindingDecidesWhichSideIsFloor) {
  // A 10 x 10 quad as two triangles; wound counter-clockwise seen from above it is floor,
  // the other way round it is the underside of something and carries no mesh.
  const Vec3 v[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // For 0, 2, 1 the edges (10, 0, 10) and (10, 0, 0) have the cross product (0, 100, 0), which
  // points up. Swapping the last two indices, as in down, gives -100.
  const int up[] = {0, 2, 1, 0, 3, 2};
  const int down[] = {0, 1, 2, 0, 2, 3};
  NavMeshBuilder floor;
  ASSERT_TRUE(floor.addTriangles(v, up));
  auto mesh = floor.build();
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->nearestPoint(Vec3(0, 0.5f, 0)));

  engine::LogCapture capture;
  NavMeshBuilder ceiling;
  // Adding succeeds because the triangles are well formed; it is build() that finds no upward face
  // to stand on.
  ASSERT_TRUE(ceiling.addTriangles(v, down));
  EXPECT_FALSE(ceiling.build());
}

}  // namespace
