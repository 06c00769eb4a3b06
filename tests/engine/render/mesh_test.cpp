/*
 * Checks generated geometry, the code that builds it, and the lookup that shares it between
 * renderers. The geometry tests call buildMesh or MeshBuilder directly and examine the raw
 * triangles; the later ones go through MeshLibrary, by generator and parameters or by a name from
 * a JSON table, and through the MeshRenderer component that asks the library for its mesh.
 * MeshLibrary is one instance for the whole process, so tests that count its entries or load names
 * into it clear it first. Failed lookups are judged by the captured log, rejected tables and
 * scenes by the path inside the document that the error gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/mesh.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "support/temp_dir.h"

using namespace engine;
using namespace engine::render;

namespace {

// Leaves every other parameter at its default, so two calls with the same size make equal library
// keys.
MeshParams withSize(Vec3 s) {
  MeshParams p;
  p.size = s;
  return p;
}

// Every generator with its defaults and with props-sized parameters.
std::vector<std::pair<std::string, MeshParams>> allCases() {
  std::vector<std::pair<std::string, MeshParams>> cases;
  for (const auto& g : meshGenerators()) {
    cases.emplace_back(g.name, MeshParams{});
    // One set of parameters goes to every generator, whether or not it reads them all, so a newly
    // registered generator is covered without touching this list.
    MeshParams big = withSize({3.0f, 2.5f, 4.0f});
    big.radius = 1.2f;
    big.height = 2.0f;
    big.segments = 7;
    big.subdivisions = 2;
    big.count = 3;
    big.smooth = true;
    big.variation = 0.3f;
    cases.emplace_back(g.name, big);
  }
  return cases;
}

}  // namespace

// Winding decides what the GPU culls: a triangle whose corners disagree with its normal
// vanishes from view (or shows its inside), so every generator is checked triangle by
// triangle, plus index ranges, normal lengths and bounds. No triangle may be a sliver either:
// which way one faces depends on how the processor rounds (a cone's tip on arm64).
TEST(MeshGenerators, EveryTriangleIsWoundWithItsNormalAndIndicesAreInRange) {
  for (const auto& [name, params] : allCases()) {
    SCOPED_TRACE(name + " " + params.key());
    auto mesh = buildMesh(name, params);
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->indices.empty());
    // The loop below reads indices t + 1 and t + 2, and then vertices through them, so the count
    // and the range must hold before it starts. A failed ASSERT leaves the whole test, skipping
    // the remaining generators too.
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
    // Counted rather than asserted one by one, so a broken generator reports how many triangles
    // are wrong and the remaining cases still run.
    int disagreeing = 0, slivers = 0;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
      const Vertex& a = mesh->vertices[mesh->indices[t]];
      const Vertex& b = mesh->vertices[mesh->indices[t + 1]];
      const Vertex& c = mesh->vertices[mesh->indices[t + 2]];
      for (const Vertex* v : {&a, &b, &c}) ASSERT_NEAR(glm::length(v->normal), 1.0f, 1e-3f);
      const Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
      const Vec3 g = glm::cross(e1, e2);
      // Equality counts as disagreement on purpose. When b or c coincides with a, the cross
      // product is zero and so are both sides of the sliver comparison below, which is strict and
      // would let the triangle through; it is caught here instead.
      if (glm::dot(g, a.normal + b.normal + c.normal) <= 0.0f) ++disagreeing;
      // Near-zero area: the winding of such a triangle is rounding noise.
      if (glm::length(g) < 1e-3f * glm::length(e1) * glm::length(e2)) ++slivers;
    }
    EXPECT_EQ(disagreeing, 0);
    EXPECT_EQ(slivers, 0);
    EXPECT_TRUE(std::isfinite(mesh->radius));
    EXPECT_GT(mesh->radius, 0.0f);
    EXPECT_NE(mesh->id, 0u);
  }
}

// Closed convex shapes must face outward: an inward face is culled from outside and shows
// from inside, which reads as a hole.
TEST(MeshGenerators, ConvexPrimitivesFaceOutward) {
  for (const char* name : {"box", "bevelbox", "cylinder", "cone", "sphere", "capsule"}) {
    SCOPED_TRACE(name);
    MeshParams p = withSize({1.0f, 2.0f, 0.5f});
    p.bevel = 0.1f;
    auto mesh = buildMesh(name, p);
    ASSERT_NE(mesh, nullptr);
    // For a convex shape the bounds' centre can stand for the inside: a face points outward when
    // its winding normal leans away from it. Vertex normals are left out of this check, so it also
    // catches a generator whose normals and winding are both flipped, which the test above would
    // accept.
    const Vec3 centre = mesh->centre();
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
      const Vec3 a = mesh->vertices[mesh->indices[t]].position, b = mesh->vertices[mesh->indices[t + 1]].position,
                 c = mesh->vertices[mesh->indices[t + 2]].position;
      const Vec3 n = glm::cross(b - a, c - a);
      ASSERT_GT(glm::dot(n, (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << t / 3;
    }
  }
}

// The builder drops triangles without area, whatever the rounding: corners that meet, corners
// on one line, and corners on a line but for float noise (the last two sum their edges, so
// the third corner is off the line by a rounding step in some direction or another).
TEST(MeshBuilder, DropsTrianglesWithoutAreaAndKeepsThinOnes) {
  // v and w are about 1.007 long and some 78 degrees apart, with no round components, so sums and
  // multiples of them pick up real rounding error. The far-out and tiny cases together rule out a
  // fixed area limit: the tiny triangle's cross product is only about 1e-8 long, while rounding
  // alone can exceed that on edges 1000 and 3000 long. The thin case has a sine of about 0.005 at
  // corner a, above the 0.001 sliver limit used earlier.
  const Vec3 a(0.1f, 0.7f, 0.3f), v(0.37f, -0.11f, 0.93f), w(0.93f, 0.37f, -0.11f);
  const struct {
    const char* what;
    Vec3 b, c;
    bool kept;
  } cases[] = {
      {"two corners in one place", a + v, a + v, false},
      {"a corner on another", a, a + v, false},
      {"on one line", a + v, a + v * 2.0f, false},
      {"on one line but for noise", a + v, (a + v) + v * 0.5f, false},
      {"on one line, far out", a + v * 1000.0f, a + v * 3000.0f, false},
      {"thin but real", a + v, a + v * 2.0f + w * 0.01f, true},
      {"tiny but real", a + v * 1e-4f, a + w * 1e-4f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Moving the corners rounds them again, which can push collinear points off their line, so
    // both the dropped and the kept cases must come out the same after a transform.
    for (const bool transformed : {false, true}) {
      MeshData mesh;
      MeshBuilder builder(mesh);
      if (transformed) builder.setTransform(glm::rotate(glm::translate(Mat4(1.0f), {3, 1, -2}), 0.7f, {0, 1, 0}));
      builder.triangle(a, c.b, c.c, {1, 1, 1, 1}, glm::cross(c.b - a, c.c - a));
      ASSERT_EQ(mesh.vertices.size(), c.kept ? 3u : 0u) << (transformed ? "moved" : "in place");
      if (c.kept) {
        const Vec3& p = mesh.vertices[0].position;
        // The winding is recomputed from the stored positions and compared with the stored normal,
        // so a transform applied to one but not the other shows up.
        const Vec3 g = glm::cross(mesh.vertices[1].position - p, mesh.vertices[2].position - p);
        EXPECT_GT(glm::dot(g, mesh.vertices[0].normal), 0.0f);
      }
    }
  }
}

TEST(MeshGenerators, SizesAndPlacementFollowTheParameters) {
  struct Case {
    const char* generator;
    MeshParams params;
    Vec3 min, max;
    float tolerance;
  };
  MeshParams barrel;
  barrel.radius = 0.4f;
  barrel.height = 1.2f;
  MeshParams cyl;
  cyl.radius = 0.5f;
  cyl.height = 2.0f;
  // Sixteen evenly spaced corners can land on all four axis directions, so the bounds reach the
  // full radius. With 7 segments, a corner at +0.5 would leave the opposite side at about -0.45,
  // far outside the 1e-4 tolerance.
  cyl.segments = 16;
  const Case cases[] = {
      {"box", withSize({2, 3, 4}), {-1, -1.5f, -2}, {1, 1.5f, 2}, 1e-5f},
      {"bevelbox", withSize({2, 1, 1}), {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}, 1e-5f},
      {"cylinder", cyl, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 1e-4f},
      {"plane", withSize({4, 1, 6}), {-2, 0, -3}, {2, 0, 3}, 1e-5f},
      {"ground", withSize({20, 1, 10}), {-10, 0, -5}, {10, 0, 5}, 1e-4f},
      // Props stand on the ground: their lowest point is y = 0 (the barrel's lid sits on top).
      {"crate", withSize({1, 1, 1}), {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0.02f},
      {"barrel", barrel, {-0.42f, 0, -0.42f}, {0.42f, 1.26f, 0.42f}, 0.03f},
  };
  // Boxes and cylinders are centred on the origin, so a height of 3 spans -1.5 to 1.5, while
  // planes and ground lie at y = 0 and ignore the size's y. The barrel is 1.2 high by its
  // parameter, but its top may lie between 1.23 and 1.29.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generator);
    auto mesh = buildMesh(c.generator, c.params);
    ASSERT_NE(mesh, nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mesh->boundsMin[k], c.min[k], c.tolerance) << "axis " << k;
      EXPECT_NEAR(mesh->boundsMax[k], c.max[k], c.tolerance) << "axis " << k;
    }
  }
  for (const char* prop : {"house", "car", "fence", "ladder", "tree", "lamppost", "sandbags", "container", "wedge"}) {
    auto mesh = buildMesh(prop, withSize({3, 2, 3}));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-3f) << prop << " should stand on the ground";
  }
}

TEST(MeshGenerators, GroundColoursVaryButStayFlat) {
  MeshParams p = withSize({40, 1, 40});
  p.color = {0.4f, 0.6f, 0.3f, 1};
  p.color2 = {0.6f, 0.5f, 0.35f, 1};
  auto mesh = buildMesh("ground", p);
  std::set<std::uint32_t> colours;
  for (const Vertex& v : mesh->vertices) {
    ASSERT_EQ(v.position.y, 0.0f);
    ASSERT_NEAR(v.normal.y, 1.0f, 1e-6f);
    colours.insert(v.color);
  }
  // The two colours given would account for only two values, so more than 20 can come only from
  // blending or variation between them.
  EXPECT_GT(colours.size(), 20u) << "per-face variation and patches";
}

TEST(MeshLibrary, BuildsOncePerGeneratorAndParameters) {
  MeshLibrary& lib = MeshLibrary::instance();
  lib.clear();
  MeshParams a = withSize({1, 2, 1});
  MeshParams b = a;
  const MeshData* first = lib.get("box", a);
  EXPECT_EQ(lib.get("box", b), first) << "equal params share the mesh";
  b.color = {1, 0, 0, 1};
  EXPECT_NE(lib.get("box", b), first) << "vertex colour is part of the key";
  EXPECT_NE(lib.get("bevelbox", a), first);
  // Box in the default colour, box in red and bevelbox; the lookup with equal parameters added
  // nothing.
  EXPECT_EQ(lib.size(), 3u);

  LogCapture log;
  EXPECT_EQ(lib.get("crat", a), nullptr);
  EXPECT_EQ(lib.get("crat", a), nullptr);
  EXPECT_EQ(log.count(LogLevel::Error, "crat"), 1) << "reported once, not every frame";
  lib.clear();
}

// Keeps the game's own mesh table (if the assets have one) out of these tests.
struct MeshTableTest : ::testing::Test {
  testing_support::TempDir assets;
  // The library is cleared as well as the file cache, so that names loaded by an earlier test are
  // gone and the next named lookup reads from this directory. The temporary directory is a member,
  // so it still exists while TearDown runs.
  void SetUp() override {
    setAssetRoot(assets.path());
    clearDataFileCache();
    MeshLibrary::instance().clear();
  }
  void TearDown() override {
    MeshLibrary::instance().clear();
    setAssetRoot({});
    clearDataFileCache();
  }
  // Call this before the first named lookup, which is when the table is read. The directory has to
  // exist first, since ofstream does not create one, and the temporary stream closes at the end of
  // its statement, so the text is on disk on return.
  void writeTable(const std::string& text) {
    std::filesystem::create_directories(assets / "data");
    std::ofstream(assets / "data/meshes.json") << text;
  }
};

TEST_F(MeshTableTest, TheAssetsTableIsReadOnTheFirstNamedLookup) {
  writeTable(R"({"meshes": {"fence_short": {"generator": "fence", "params": {"size": [1.5, 1, 0.1]}}}})");
  MeshLibrary& lib = MeshLibrary::instance();
  const MeshData* m = lib.named("fence_short");
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->boundsMax.x - m->boundsMin.x, 1.5f, 0.01f);
  World world;
  auto* mr = world.createObject("Fence")->addComponent<MeshRenderer>();
  mr->mesh.name = "fence_short";
  EXPECT_EQ(mr->meshData(), m) << "scene data names it the same way";
}

TEST_F(MeshTableTest, ABrokenAssetsTableIsReportedAndNamesStayUnknown) {
  writeTable(R"({"meshes": {"a": {"generator": "box"}, "b": {"generator": "bok"}}})");
  LogCapture log;
  // Entry "a" is valid on its own, but one bad entry rejects the whole table, so it stays unknown
  // too.
  EXPECT_EQ(MeshLibrary::instance().named("a"), nullptr);
  EXPECT_EQ(log.count(LogLevel::Error, "data/meshes.json: /meshes/b/generator"), 1);
}

TEST_F(MeshTableTest, NamedMeshTableIsCheckedAndKeptOnError) {
  MeshLibrary& lib = MeshLibrary::instance();
  lib.loadDefinitions(nlohmann::json::parse(R"({"meshes": {
      "crate_small": {"generator": "crate", "params": {"size": [0.6, 0.6, 0.6]}},
      "pole": {"generator": "cylinder"}}})"),
                      "data/meshes.json");
  MeshParams small = withSize({0.6f, 0.6f, 0.6f});
  ASSERT_NE(lib.named("crate_small"), nullptr);
  // A named entry resolves to the same key as a direct request with equal parameters, so both
  // return one shared mesh.
  EXPECT_EQ(lib.named("crate_small"), lib.get("crate", small));
  EXPECT_NE(lib.named("pole"), nullptr);

  const struct {
    const char* doc;
    const char* pointer;
    const char* what;
  } bad[] = {
      {R"({"meshes": {"x": {"generator": "crat"}}})", "/meshes/x/generator", "unknown mesh generator \"crat\""},
      {R"({"meshes": {"x": {"generator": "box", "params": {"sise": [1, 1, 1]}}}})", "/meshes/x/params", "sise"},
      {R"({"meshes": {"x": {"generator": "cylinder", "params": {"segments": 2}}}})", "/meshes/x/params/segments", ""},
      {R"({"meshes": {"x": {"params": {}}}})", "/meshes/x", "missing \"generator\""},
      {R"({"meshes": {"x": {"generator": "box", "colour": [1, 0, 0]}}})", "/meshes/x", "colour"},
      {R"({"mesh": {}})", "", "\"meshes\""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.doc);
    try {
      lib.loadDefinitions(nlohmann::json::parse(c.doc), "data/meshes.json");
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "data/meshes.json");
      // rfind starting at 0 is a prefix test: an error may point deeper than the listed path, and
      // an empty path or message in the table matches anything.
      EXPECT_EQ(e.pointer().rfind(c.pointer, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(lib.hasName("crate_small")) << "a bad file leaves the table as it was";
  EXPECT_FALSE(lib.hasName("x"));
}

TEST(MeshRenderer, SceneFilesNameGeneratorsAndBadNamesAreReportedWithTheirPath) {
  World world;
  const auto good = nlohmann::json::parse(R"({"objects": [{"name": "Barrel", "layer": 3, "behaviours": [
      {"type": "MeshRenderer", "fields": {"generator": "barrel", "params": {"radius": 0.4, "color": "#cc2211"},
                                          "color": [1, 1, 1, 0.5], "castsShadow": false}}]}]})");
  ASSERT_TRUE(world.scenes().loadSceneDocument(good, "scenes/test.json"));
  auto* mr = world.find("Barrel")->getComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(mr->generator.name, "barrel");
  EXPECT_FLOAT_EQ(mr->params.radius, 0.4f);
  EXPECT_FLOAT_EQ(mr->color.a, 0.5f);
  EXPECT_FALSE(mr->castsShadow);
  EXPECT_EQ(world.system<RenderScene>().meshRenderers.items().size(), 1u);

  World other;
  const auto bad = nlohmann::json::parse(R"({"objects": [{"name": "Barrel", "behaviours": [
      {"type": "MeshRenderer", "fields": {"generator": "barel"}}]}]})");
  // Loading a scene reports failure through its return value and lastError, unlike
  // loadDefinitions, which throws.
  EXPECT_FALSE(other.scenes().loadSceneDocument(bad, "scenes/bad.json"));
  const std::string& err = other.scenes().lastError();
  EXPECT_NE(err.find("scenes/bad.json"), std::string::npos) << err;
  EXPECT_NE(err.find("/objects/0/behaviours/0/fields/generator"), std::string::npos) << err;
  EXPECT_NE(err.find("unknown mesh generator \"barel\""), std::string::npos) << err;
}

// The headless game creates mesh renderers by the hundred; none of them may build a mesh
// (that work belongs to the first frame drawn).
TEST(MeshRenderer, HoldsDataOnlyUntilAMeshIsAskedFor) {
  MeshLibrary::instance().clear();
  World world;
  for (int i = 0; i < 50; ++i) {
    auto* o = world.createObject("Limb");
    auto* mr = o->addComponent<MeshRenderer>();
    // Each limb gets its own width, 0.1 to 5.0, so no two share a key; the size of 1 after a
    // single meshData call below then shows that only the requested mesh was built.
    MeshParams p = withSize({0.1f * static_cast<float>(i + 1), 1, 1});
    mr->setGenerator("box", p);
  }
  world.run(30);
  EXPECT_EQ(MeshLibrary::instance().size(), 0u);
  auto* mr = world.find("Limb")->getComponent<MeshRenderer>();
  const MeshData* m = mr->meshData();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MeshLibrary::instance().size(), 1u);
  EXPECT_EQ(mr->meshData(), m);

  // Disabled and destroyed renderers leave the draw list.
  auto& list = world.system<RenderScene>().meshRenderers;
  EXPECT_EQ(list.items().size(), 50u);
  mr->setEnabled(false);
  EXPECT_EQ(list.items().size(), 49u);
  // The renderer disabled above has already left the list, so the front item is a different one
  // and the count falls from 49 to 48. Disabling shows at once; the count after destroying is read
  // following a step.
  world.destroy(&list.items().front()->gameObject());
  world.step(1.0f / 60);
  EXPECT_EQ(list.items().size(), 48u);
  for (MeshRenderer* r : list.items()) EXPECT_TRUE(r->gameObject().alive());
  MeshLibrary::instance().clear();
}

TEST(MeshRenderer, WithoutAMeshItLogsOnceAndDrawsNothing) {
  World world;
  auto* mr = world.createObject("Empty")->addComponent<MeshRenderer>();
  // Neither a generator nor a mesh name is set. The warning must carry the object's name, and the
  // second call must stay silent, since meshData can be asked for every frame.
  LogCapture log;
  EXPECT_EQ(mr->meshData(), nullptr);
  EXPECT_EQ(mr->meshData(), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning, "Empty"), 1);
}
