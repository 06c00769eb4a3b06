// The real gameplay scene and its environments on the headless loop: every mode loads and
// starts cleanly, the wave system shows one environment and stands the player on its start,
// every spawn point is on its environment's navigation mesh and reachable, the arenas are
// closed, the ladders lead onto their roofs and the bonus road's headings reach an exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_loader.h"
#include "game/player/ladder.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"

namespace engine {
// Readable path results in failure messages.
static void PrintTo(NavPathStatus s, std::ostream* os) {
  *os << (s == NavPathStatus::Complete ? "Complete" : s == NavPathStatus::Partial ? "Partial" : "Invalid");
}
}  // namespace engine

using engine::Vec3;
using game::MissionItems;
using game::WaveManager;
using game::ZombieUIManager;

namespace {

// Seconds per frame, used to report a count of frames as time.
constexpr float kFrame = testing_support::GameWorld::kFrame;

// Distance on the ground plane. Height is left out, so callers that care about it check y with a
// limit of its own.
float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Any object, switched on or not (World::find sees only active ones).
engine::GameObject* anyObject(engine::World& world, const std::string& name) {
  // Only objects without a parent are compared, so a child of the same name is passed over. The
  // first match wins, and null means there is none.
  for (engine::GameObject* o : world.objects())
    if (!o->parent() && o->name() == name) return o;
  return nullptr;
}

// The walk starts at `o` itself, so an object counts as below itself; a null `o` gives false.
bool isBelow(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Holds one world at a time. The two manager instances are static and outlive it, so they are
// cleared whenever the world goes, or the next load would start with the last one's managers.
struct GameplaySceneTest : ::testing::Test {
  std::unique_ptr<testing_support::GameWorld> game;

  void TearDown() override {
    game.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
  }
  // The scene as the program loads it, with the mode of the session stored first.
  void load(int levelType, int prevEnv = 0, std::uint64_t seed = 1) {
    // The same steps as TearDown, because a test may load several times in a row. The old world
    // goes first, before a new one is built.
    game.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    game = std::make_unique<testing_support::GameWorld>(seed);
    // Written before the scene loads, so that its objects find the values as soon as they start.
    // Type 1 asks for the bonus road.
    game->store().setInt("LevelType", levelType);
    game->store().setInt("PrevEnv", prevEnv);
    game->store().setInt("playerLevel", 1);
    game->store().setInt(game::GameConfiguration::gameHealthKey, 100);
    ASSERT_TRUE(game->loadScene(2));
  }
  engine::World& world() { return game->world(); }
  // The wave manager before the HUD wakes it (its object is still switched off).
  WaveManager& sleepingWaveManager() {
    // World::find would miss this object while it is switched off, hence anyObject.
    engine::GameObject* o = anyObject(world(), "WaveSystem");
    EXPECT_NE(o, nullptr);
    auto* wm = o ? o->getComponent<WaveManager>() : nullptr;
    EXPECT_NE(wm, nullptr);
    return *wm;
  }
  // Every environment of the scene, stage missions first, with its name in the scene.
  std::vector<const MissionItems*> environments() {
    // The pointers lead into the wave manager's own members, so they stay good only until the next
    // load(). The bonus mission comes last, and callers rely on that by taking back().
    WaveManager& wm = sleepingWaveManager();
    std::vector<const MissionItems*> out;
    for (const MissionItems& m : wm.missions) out.push_back(&m);
    out.push_back(&wm.BonusMission);
    return out;
  }
  // Shows one environment alone and builds its navigation mesh, as the wave system's choice does.
  engine::Navigation& showOnly(const MissionItems& env) {
    // All are hidden first, `env` included, so exactly one is left showing whatever the state was
    // before.
    for (const MissionItems* e : environments()) e->spawnParentObj->setActive(false);
    env.spawnParentObj->setActive(true);
    auto* surface = env.spawnParentObj->getComponent<engine::NavMeshSurface>();
    EXPECT_NE(surface, nullptr) << env.spawnParentObj->name();
    if (surface) {
      EXPECT_TRUE(surface->build()) << env.spawnParentObj->name();
    }
    // The world has one navigation system, so a caller must finish its queries before it shows the
    // next environment.
    return world().system<engine::Navigation>();
  }
};

// Within a hand's width of the navigation mesh: a spawn point a zombie is placed on, not one
// it has to be snapped onto from a wall or a roof.
void expectOnMesh(engine::Navigation& nav, const Vec3& p, const std::string& what) {
  // The result is empty when no mesh lies within the search range, and that has to stop the check
  // before the value is read.
  const auto nearest = nav.nearestPoint(p);
  ASSERT_TRUE(nearest.has_value()) << what << " is nowhere near the navigation mesh";
  // Sideways and vertical errors have separate limits: a point 0.2 to the side passes, while one
  // right over the mesh but 0.6 too high fails.
  EXPECT_LT(flatDistance(*nearest, p), 0.3f) << what << " lies off the walkable area";
  EXPECT_LT(std::abs(nearest->y - p.y), 0.5f) << what << " lies above or below the walkable area";
}

}  // namespace

TEST_F(GameplaySceneTest, EveryModeWakesTheWaveSystemHalfASecondInAndStandsThePlayerOnTheStart) {
  struct Case {
    int levelType;
    int prevEnv;
  };
  // Only type 1 is expected to play the bonus road; 0, 2 and 7 all go through the stage branch
  // below. The stage cases give each of the three environments a turn as the last one played.
  for (const Case c : {Case{0, 0}, Case{0, 2}, Case{2, 1}, Case{1, 0}, Case{7, 0}}) {
    SCOPED_TRACE("level type " + std::to_string(c.levelType) + ", last environment " + std::to_string(c.prevEnv));
    // Made before the load so that errors logged while the scene is being read are caught too, and
    // made anew for each case.
    engine::LogCapture logs;
    load(c.levelType, c.prevEnv);
    const std::vector<const MissionItems*> envs = environments();
    ASSERT_EQ(envs.size(), 4u);

    // The two runs enclose the half second: at 0.45 s nothing may have woken, at 0.55 s the
    // manager must be there.
    game->runSeconds(0.45f);
    EXPECT_EQ(WaveManager::instance.get(), nullptr) << "the wave system waits for the HUD";
    for (const MissionItems* e : envs) EXPECT_FALSE(e->spawnParentObj->activeInHierarchy());

    game->runSeconds(0.1f);
    WaveManager* wm = WaveManager::instance.get();
    ASSERT_NE(wm, nullptr) << "the HUD wakes the wave system 0.5 s after its start";
    const MissionItems* chosen = wm->environment();
    ASSERT_NE(chosen, nullptr);
    if (c.levelType == 1) {
      EXPECT_EQ(chosen, envs.back()) << "bonus sessions play the bonus road";
    } else {
      EXPECT_NE(wm->mission_num, c.prevEnv) << "the last environment is not played twice in a row";
      // The choice is stored, which is how the next session knows what to avoid. Bonus sessions
      // are not held to this.
      EXPECT_EQ(game->store().getInt("PrevEnv"), wm->mission_num);
    }
    // Comparing with `chosen` checks both sides: the chosen environment is on and the three others
    // are still off.
    for (const MissionItems* e : envs)
      EXPECT_EQ(e->spawnParentObj->activeInHierarchy(), e == chosen) << e->spawnParentObj->name();
    auto* surface = chosen->spawnParentObj->getComponent<engine::NavMeshSurface>();
    ASSERT_NE(surface, nullptr);

    // Time for the mesh to be built and for the player to settle on the ground before either is
    // checked.
    game->runSeconds(1.0f);
    EXPECT_EQ(world().system<engine::Navigation>().meshOwner(), surface->id())
        << "the navigation mesh is the shown environment's";
    engine::GameObject* player = world().find("Player");
    ASSERT_NE(player, nullptr);
    const Vec3 start = chosen->player_spawn_point->position();
    EXPECT_LT(flatDistance(player->position(), start), 0.05f);
    EXPECT_NEAR(player->position().y, start.y, 0.1f);
    auto* capsule = player->getComponent<engine::CharacterController>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->isGrounded()) << "the player stands on the ground of the start";
    // World::find sees only active objects, so finding this path proves that the object is shown,
    // not merely that it exists. The timer below is checked the same way.
    EXPECT_TRUE(world().find("Player/Head/Camera/WeaponRoot")) << "the wave system shows the weapon root";
    if (c.levelType == 1) {
      EXPECT_TRUE(world().find("HUD/Canvas/TopPanel/Timer")) << "the countdown is shown";
    }

    // Warnings pass; anything from Error upwards fails the case, with its tag and message in the
    // report.
    for (const auto& r : logs.records())
      if (r.level >= engine::LogLevel::Error)
        ADD_FAILURE() << "the scene logged an error: " << r.tag << ": " << r.message;
  }
}

TEST_F(GameplaySceneTest, StageSessionSpawnsItsFirstZombieThreeSecondsAfterWaking) {
  // Without these four templates the test is reported as skipped, not failed; GTEST_SKIP also
  // leaves the test at once.
  for (const char* kind : {"walker", "runner", "brute", "pilot"})
    if (!std::filesystem::exists(engine::assetRoot() / "templates/zombies" / (std::string(kind) + ".json")))
      GTEST_SKIP() << "templates/zombies/" << kind << ".json is not there yet";
  load(0, 1);
  game->runSeconds(0.55f);
  WaveManager* wm = WaveManager::instance.get();
  ASSERT_NE(wm, nullptr);
  // With the manager awake from 0.5 s, this run ends at 3.45 s, or 2.95 s after waking, and the
  // next at 3.65 s, or 3.15 s after. The first zombie must appear between the two.
  game->runSeconds(2.9f);
  EXPECT_EQ(wm->zombies_spawned, 0);
  game->runSeconds(0.2f);
  ASSERT_EQ(wm->zombies_spawned, 1);
  const std::vector<engine::GameObject*> zombies = world().findWithTag("Enemy");
  ASSERT_EQ(zombies.size(), 1u);
  // Starts far above any real distance, so an environment without spawn points fails the check
  // below.
  float nearest = 1e9f;
  for (const auto& p : wm->environment()->zombie_spawnPoints)
    nearest = std::min(nearest, flatDistance(p->position(), zombies.front()->position()));
  // The zombie may have moved for a few frames since it appeared, so half a unit is allowed.
  EXPECT_LT(nearest, 0.5f) << "the zombie stands on one of the environment's spawn points";
  // Spawning does not lower the count: it still reads 10 of 10 with the first zombie on the field.
  EXPECT_EQ(ZombieUIManager::instance->zombieCount->text, "10/10");
}

// Checks how the scene is set up, before any frame has run, so the environments are looked at
// while they are still switched off.
TEST_F(GameplaySceneTest, EnvironmentsCarryTheirStartSpawnPointsBarrelAndLadder) {
  load(0);
  const std::vector<const MissionItems*> envs = environments();
  ASSERT_EQ(envs.size(), 4u) << "three stage environments and the bonus road";
  for (const MissionItems* env : envs) {
    ASSERT_TRUE(env->spawnParentObj);
    const engine::GameObject* root = env->spawnParentObj.get();
    SCOPED_TRACE(root->name());
    const bool bonus = env == envs.back();
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_FALSE(root->activeSelf()) << "environments wait switched off for the wave system";
    EXPECT_NE(root->getComponent<engine::NavMeshSurface>(), nullptr);
    EXPECT_NE(root->getComponent<engine::render::Atmosphere>(), nullptr);

    ASSERT_TRUE(env->player_spawn_point);
    EXPECT_TRUE(isBelow(env->player_spawn_point.get(), root));
    const Vec3 start = env->player_spawn_point->position();
    const std::size_t points = env->zombie_spawnPoints.size();
    EXPECT_GE(points, 4u);
    EXPECT_LE(points, 8u);
    // Becomes the mean of the spawn points: each adds its position divided by their number, so
    // four points add a quarter each.
    Vec3 centre(0.0f);
    for (const auto& p : env->zombie_spawnPoints) {
      ASSERT_TRUE(p);
      EXPECT_TRUE(isBelow(p.get(), root)) << p->path();
      // The bonus road is exempt from the minimum distance to the start.
      if (!bonus) {
        EXPECT_GE(flatDistance(p->position(), start), 15.0f) << p->path() << " is too close to the start";
      }
      centre += p->position() / static_cast<float>(points);
    }
    // The start look faces into the arena, where the zombies come from.
    const Vec3 facing = engine::eulerDegrees(env->startRotAngles) * Vec3(0, 0, 1);
    // Both vectors have length 1, so the product is the cosine of the angle between them: more
    // than 0.5 means the look is less than 60 degrees off the middle of the spawn points.
    EXPECT_GT(glm::dot(facing, glm::normalize(centre - start)), 0.5f);

    ASSERT_TRUE(env->barrel);
    EXPECT_TRUE(isBelow(env->barrel.get(), root));
    EXPECT_EQ(env->barrel->name(), "Barrel");
    EXPECT_EQ(env->barrel->tag(), "Barrel");
    auto* barrelCollider = env->barrel->getComponent<engine::BoxCollider>();
    ASSERT_NE(barrelCollider, nullptr);
    // The barrel has to be solid, while the ladder volumes below have to be triggers the player
    // can walk into.
    EXPECT_FALSE(barrelCollider->isTrigger);
    EXPECT_NE(env->barrel->getComponent<engine::render::MeshRenderer>(), nullptr);

    int ladders = 0;
    // The root is still switched off here, hence the `true`; the tests that show an environment
    // first do without it.
    for (auto* ladder : root->getComponentsInChildren<game::Ladder>(true)) {
      ++ladders;
      EXPECT_EQ(ladder->gameObject().tag(), "Ladder");
      auto* volume = ladder->gameObject().getComponent<engine::BoxCollider>();
      ASSERT_NE(volume, nullptr);
      EXPECT_TRUE(volume->isTrigger);
      EXPECT_TRUE(ladder->ladderTop && ladder->ladderBottom);
    }
    if (!bonus) {
      EXPECT_GE(ladders, 1) << "every stage environment has a ladder";
    }
  }
}

TEST_F(GameplaySceneTest, SpawnPointsLieOnTheNavMeshAndReachThePlayerStart) {
  load(0);
  for (const MissionItems* env : environments()) {
    SCOPED_TRACE(env->spawnParentObj->name());
    engine::Navigation& nav = showOnly(*env);
    ASSERT_NE(nav.mesh(), nullptr);
    const Vec3 start = env->player_spawn_point->position();
    // The start is checked first because every path below ends there; with a start off the mesh,
    // the path results would say little about the spawn points.
    expectOnMesh(nav, start, "the player start");
    for (const auto& p : env->zombie_spawnPoints) {
      expectOnMesh(nav, p->position(), p->path());
      // Only a complete path counts. A partial one ends short of the start, which would leave the
      // zombie unable to get to the player.
      const engine::NavPath path = nav.findPath(p->position(), start);
      EXPECT_EQ(path.status, engine::NavPathStatus::Complete) << p->path() << " cannot reach the player";
    }
  }
}

// Probes just inside the edge of every walkable ground box, outside the walls: none may be
// walkable from the start. Probes beside another ground box (where roads meet) are left out,
// as are probes inside buildings (no mesh there).
TEST_F(GameplaySceneTest, NothingWalksOutOfAnArena) {
  // One load serves all environments; showOnly switches from one to the next within the same
  // world.
  load(0);
  for (const MissionItems* env : environments()) {
    SCOPED_TRACE(env->spawnParentObj->name());
    engine::Navigation& nav = showOnly(*env);
    ASSERT_NE(nav.mesh(), nullptr);
    struct Footprint {
      float x0, x1, z0, z1, top;
    };
    std::vector<Footprint> grounds;
    for (auto* g : env->spawnParentObj->getComponentsInChildren<engine::NavGeometry>()) {
      // Obstacles and other shapes are skipped: only walkable boxes have an edge to probe here.
      if (!g->walkable || g->shape != engine::NavShape::Box) continue;
      // Two opposite corners are taken into world space. A turned ground can swap which one is
      // smaller, so min and max sort them again below.
      const Vec3 a = g->gameObject().transformPoint(g->centre - g->size * 0.5f);
      const Vec3 b = g->gameObject().transformPoint(g->centre + g->size * 0.5f);
      grounds.push_back(
          {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.z, b.z), std::max(a.z, b.z), std::max(a.y, b.y)});
    }
    ASSERT_FALSE(grounds.empty());
    // Tells whether a point is less than 2 units from any ground box but its own, so a probe where
    // two roads join is not taken for one at the outer edge.
    auto nearOther = [&](std::size_t self, float x, float z) {
      for (std::size_t i = 0; i < grounds.size(); ++i) {
        if (i == self) continue;
        const Footprint& f = grounds[i];
        // The distance to the box along each axis, zero between its sides. For a box from 10 to
        // 20, x = 7 gives max(3, 0, -13) = 3 and x = 15 gives 0.
        const float dx = std::max({f.x0 - x, 0.0f, x - f.x1}), dz = std::max({f.z0 - z, 0.0f, z - f.z1});
        if (std::hypot(dx, dz) < 2.0f) return true;
      }
      return false;
    };
    const Vec3 start = env->player_spawn_point->position();
    int probed = 0;
    std::vector<Vec3> leaks;
    for (std::size_t i = 0; i < grounds.size(); ++i) {
      const Footprint& f = grounds[i];
      // Probes sit 1.2 inside the edge and 3 apart. A side from 0 to 20 gets them at 1.2, 4.2 and
      // so on to 16.2, since 19.2 would pass the limit of 18.8.
      const float inset = 1.2f, step = 3.0f;
      std::vector<Vec3> probes;
      for (float x = f.x0 + inset; x <= f.x1 - inset; x += step) {
        probes.push_back({x, f.top, f.z0 + inset});
        probes.push_back({x, f.top, f.z1 - inset});
      }
      // The other two edges. The corner where both loops begin is probed twice, which adds to the
      // count but changes no result.
      for (float z = f.z0 + inset; z <= f.z1 - inset; z += step) {
        probes.push_back({f.x0 + inset, f.top, z});
        probes.push_back({f.x1 - inset, f.top, z});
      }
      for (const Vec3& probe : probes) {
        if (nearOther(i, probe.x, probe.z)) continue;
        // The search is kept small so that a probe is not moved to mesh on the far side of a wall,
        // which would look like a leak.
        const auto onMesh = nav.nearestPoint(probe, {0.5f, 1.0f, 0.5f});
        if (!onMesh) continue;
        ++probed;
        // The path starts at the player's start, so a complete one means there is a way out past
        // the walls.
        if (nav.findPath(start, *onMesh).status == engine::NavPathStatus::Complete) leaks.push_back(probe);
      }
    }
    // The message reads leaks[0] only when there is one, since the list is empty in the passing
    // case.
    EXPECT_TRUE(leaks.empty()) << leaks.size()
                               << " points outside the walls are walkable from the start, the first at ("
                               << (leaks.empty() ? 0.0f : leaks[0].x) << ", " << (leaks.empty() ? 0.0f : leaks[0].z)
                               << ")";
    // Guards against an empty success: with no probe on the mesh there could be no leak either,
    // and the check above would prove nothing. Each environment must supply at least twelve.
    EXPECT_GE(probed, 12) << "the ground should reach past the walls all round";
  }
}

// For each spawn point, works out how far along its fixed heading the nearest exit begins, then
// casts a ray over the navigation mesh to see that nothing stands in the way.
TEST_F(GameplaySceneTest, BonusHeadingsRunClearThroughTheRoadToAnExit) {
  load(1);
  const MissionItems& bonus = *environments().back();
  engine::Navigation& nav = showOnly(bonus);
  ASSERT_NE(nav.mesh(), nullptr);
  struct Exit {
    Vec3 lo, hi;
  };
  std::vector<Exit> exits;
  for (auto* c : bonus.spawnParentObj->getComponentsInChildren<engine::BoxCollider>()) {
    if (c->gameObject().name() != "DestroyZombie") continue;
    EXPECT_TRUE(c->isTrigger);
    const engine::ColliderGeometry g = c->geometry();
    // Stored as the lowest and highest corner, the form the slab test below works with.
    exits.push_back({g.position - g.halfExtents, g.position + g.halfExtents});
  }
  ASSERT_GE(exits.size(), 2u);
  const auto& points = bonus.zombie_spawnPoints;
  ASSERT_GE(points.size(), 4u) << "every heading has a spawn point";
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(points[i]->path());
    // The bonus spawner's headings: points 0 and 1 face +Z, point 2 turns right, the rest left.
    const float yaw = i <= 1 ? 0.0f : i == 2 ? 90.0f : -90.0f;
    // Turning +Z by the yaw gives +Z for 0, +X for 90 and -X for -90.
    const Vec3 dir = engine::eulerDegrees({0, yaw, 0}) * Vec3(0, 0, 1);
    const Vec3 from = points[i]->position();
    // Distance to the nearest exit on this heading; the huge value stands for none found.
    float entry = 1e9f;
    for (const Exit& e : exits) {
      const bool inside = from.x > e.lo.x && from.x < e.hi.x && from.z > e.lo.z && from.z < e.hi.z;
      EXPECT_FALSE(inside) << "a zombie would leave the moment it spawns";
      // Slab test on the ground plane.
      float t0 = 0.0f, t1 = 1e9f;
      bool hit = true;
      // Components 0 and 2 are x and z; height plays no part. The heading meets the box where its
      // stretches between both pairs of sides overlap.
      for (int k : {0, 2}) {
        // A heading along one axis never crosses the sides of the other, so it only has to start
        // between them. The small limit also catches the rounding remainder of a 90 degree turn,
        // and avoids dividing by it.
        if (std::abs(dir[k]) < 1e-6f) {
          if (from[k] <= e.lo[k] || from[k] >= e.hi[k]) hit = false;
          continue;
        }
        // Distances to the two sides. From x = 0 towards -X with sides at -40 and -36, they come
        // out as 40 and 36, so the swap puts the nearer one first.
        float a = (e.lo[k] - from[k]) / dir[k], b = (e.hi[k] - from[k]) / dir[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
      }
      // t0 never drops below 0, so an exit behind the spawn point leaves t1 below t0 and is not
      // counted.
      if (hit && t0 < t1) entry = std::min(entry, t0);
    }
    // Stops here when no exit was met, before the huge distance is used as the length of a ray.
    ASSERT_LT(entry, 1e8f) << "its heading meets no exit";
    // The ray goes half a unit past the edge of the exit, so the way must be clear into the volume
    // and not just up to it.
    const engine::NavRaycastHit ray = nav.raycast(from, from + dir * (entry + 0.5f));
    EXPECT_TRUE(ray.valid);
    EXPECT_FALSE(ray.hit) << "blocked " << ray.distance << " along its heading, short of the exit at " << entry;
  }
}

// The player walks into each stage environment's ladder, climbs it and steps off onto the top
// (every climbable top is 4 m up, the height of the ladder template).
TEST(GameplayLadders, EachLadderLeadsOntoItsTop) {
  constexpr float kTop = 4.0f;
  // Each environment is built from its template in a world of its own, without the gameplay scene
  // and its wave system.
  for (const char* environment : {"farmyard", "town_street", "petrol_station"}) {
    SCOPED_TRACE(environment);
    testing_support::GameWorld game;
    engine::World& world = game.world();
    auto& input = world.system<engine::Input>().addSource<engine::ScriptedInput>();
    // Stored before the player is created, so that it starts with health.
    game.store().setInt(game::GameConfiguration::gameHealthKey, 100);
    engine::GameObject* env =
        engine::instantiate(world, engine::TemplateRef{std::string("templates/environments/") + environment + ".json"});
    ASSERT_NE(env, nullptr);
    const std::vector<game::Ladder*> ladders = env->getComponentsInChildren<game::Ladder>();
    ASSERT_FALSE(ladders.empty());
    // Only the first ladder of each environment is climbed.
    const engine::GameObject& ladder = ladders.front()->gameObject();
    // Stand 1.5 in front of the ladder, facing it.
    const Vec3 out = ladder.forward();
    // The heading opposite to the ladder's forward, as an angle from +Z. A ladder facing +X gives
    // -90, which looks along -X, straight at it.
    const float yaw = std::atan2(-out.x, -out.z) * engine::kRadToDeg;
    // Slightly above the ground, so the capsule drops onto the floor and does not start inside it.
    const Vec3 foot = ladder.position() + out * 1.5f + Vec3(0, 0.1f, 0);
    engine::GameObject* player = engine::instantiate(world, engine::TemplateRef{"templates/player.json"}, foot,
                                                     engine::eulerDegrees({0, yaw, 0}));
    ASSERT_NE(player, nullptr);
    // The rotation component has start angles of its own; they get the same yaw, so that it does
    // not turn the player away from the ladder.
    player->getComponent<game::playerrotate>()->startAngles = {0, yaw, 0};
    auto* pc = player->getComponent<game::playercontroller>();
    auto* capsule = player->getComponent<engine::CharacterController>();
    game.runSeconds(1.6f);  // landed, and past the first jump's delay
    ASSERT_TRUE(capsule->isGrounded());

    // Held from here to the end, for the walk to the ladder, the climb and the step onto the top.
    input.setAxis("Vertical", 1);
    // Ends as soon as the climb begins; after 90 frames without one, the assertion below fails.
    for (int i = 0; i < 90 && !pc->climbladder; ++i) game.runFrames(1);
    ASSERT_TRUE(pc->climbladder) << "walking into the ladder's volume";
    input.press("Jump");
    game.runFrames(3);
    int frames = 0;
    // Runs until the player is off the ladder, on the ground and above 1.0, because the first two
    // alone would also hold at the foot. The limit of 360 frames ends a failed climb, and the
    // height check then reports it.
    for (; frames < 60 * 6 && (pc->climbladder || !capsule->isGrounded() || player->position().y < 1.0f); ++frames)
      game.runFrames(1);
    EXPECT_NEAR(player->position().y, kTop, 0.15f) << "standing on the top after " << frames * kFrame << " s";
    EXPECT_TRUE(capsule->isGrounded());
  }
}
