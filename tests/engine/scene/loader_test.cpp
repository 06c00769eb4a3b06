/*
 * Runs the scene loader on real files. The fixture writes one template and two scenes into a
 * temporary folder, makes that folder the asset root and hands the world a build list; the tests
 * load scenes by index and inspect the world that results. Small behaviours take the file's values
 * and note what was ready when they woke. Failure tests write their own bad files under the third
 * index, then check the error text and that the world is as it was. The asset root and the data
 * file cache are global, so both are set before each test and reset after it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "support/temp_dir.h"

namespace {
// Has one registered field for each kind of value these tests read from JSON: a ranged number, an
// integer, a list, an object reference and a template reference.
class Spawner : public engine::Behaviour {
 public:
  float delay = 1.0f;
  int count = 0;
  std::vector<int> waves;
  engine::Handle<engine::GameObject> target;
  engine::TemplateRef item;
  // Not registered, so no file can set it. It turns true only if target already resolves when
  // awake runs.
  bool awokeWithTarget = false;
  void awake() override { awokeWithTarget = static_cast<bool>(target); }
};
ROTLINE_BEHAVIOUR(Spawner) {
  // The range is what makes a delay of 99 in the failure tests an error instead of a value.
  t.field("delay", &Spawner::delay).range(0, 10);
  t.field("count", &Spawner::count);
  t.field("waves", &Spawner::waves);
  t.field("target", &Spawner::target);
  t.field("item", &Spawner::item);
}

// Marks its object persistent as it wakes, so a scene file alone can create a survivor for the
// scene change test.
class Keeper : public engine::Behaviour {
 public:
  void awake() override { world().dontDestroyOnLoad(&gameObject()); }
};
ROTLINE_BEHAVIOUR(Keeper) {}

// An ofstream does not create folders, hence the first step. The stream is a temporary that closes
// at the end of its statement, so the text is on disk before a load reads it.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct LoaderTest : ::testing::Test {
  testing_support::TempDir assets;
  engine::World world{1};
  void SetUp() override {
    // Every test uses the same relative names in its own folder, so the root must point there, and
    // data cached by an earlier test must be dropped, before anything loads.
    engine::setAssetRoot(assets.path());
    engine::clearDataFileCache();
    // The target "Lid" is a path inside the template itself. The count of 2 is the template's own
    // value, which Box replaces with 7 in the scene below.
    write(assets / "templates/crate.json",
          R"({"object": {"name": "Crate", "tag": "Prop", "children": [{"name": "Lid"}],
              "behaviours": [{"type": "Spawner", "fields": {"target": "Lid", "count": 2}}]}})");
    // Manager is inactive and points at an object elsewhere in the scene, while Box combines a
    // template with a position and an override of its own.
    write(assets / "scenes/a.json", R"({"objects": [
        {"name": "Keep", "behaviours": [{"type": "Keeper"}]},
        {"name": "Player", "position": [1, 2, 3], "children": [{"name": "Camera"}]},
        {"name": "Manager", "active": false,
         "behaviours": [{"type": "Spawner", "fields": {"delay": 2.5, "waves": [1, 2],
                          "target": "Player/Camera", "item": "templates/crate.json"}}]},
        {"name": "Box", "template": "templates/crate.json", "position": [5, 0, 0],
         "overrides": {"Spawner": {"count": 7}}}
      ]})");
    write(assets / "scenes/b.json", R"({"objects": [{"name": "Menu"}]})");
    // Index 2 names a file that is not written here; a test that loads it must write it first.
    world.scenes().setBuildList({"scenes/a.json", "scenes/b.json", "scenes/bad.json"});
  }
  void TearDown() override {
    engine::setAssetRoot({});
    engine::clearDataFileCache();
  }
};
}  // namespace

TEST_F(LoaderTest, SceneFileBuildsObjectsFieldsReferencesAndTemplates) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  auto* player = world.find("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->position(), engine::Vec3(1, 2, 3));
  EXPECT_EQ(world.find("Manager"), nullptr) << "inactive in the file";
  // The lookup by name has just returned null for the inactive Manager, so it has to be picked out
  // of the full object list.
  Spawner* manager = nullptr;
  for (auto* o : world.objects())  // all objects, active or not
    if (o->name() == "Manager") manager = o->getComponent<Spawner>();
  ASSERT_NE(manager, nullptr);
  EXPECT_FLOAT_EQ(manager->delay, 2.5f);
  EXPECT_EQ(manager->waves, (std::vector<int>{1, 2}));
  EXPECT_EQ(manager->target.get(), player->findChild("Camera"));
  EXPECT_EQ(manager->item.path, "templates/crate.json");

  auto* box = world.find("Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->tag(), "Prop");
  auto* boxSpawner = box->getComponent<Spawner>();
  EXPECT_EQ(boxSpawner->count, 7) << "scene override on a template instance";
  EXPECT_EQ(boxSpawner->target.get(), box->findChild("Lid")) << "template paths are relative to its root";
  EXPECT_TRUE(boxSpawner->awokeWithTarget) << "fields are read before awake";

  // A new instance gets the count of 2 again: the override of 7 belonged to Box and did not leak
  // into the template.
  auto* crate = engine::instantiate(world, manager->item, {0, 0, 9});
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->position().z, 9.0f);
  EXPECT_EQ(crate->getComponent<Spawner>()->count, 2);
}

TEST_F(LoaderTest, SceneChangeKeepsPersistentObjectsOnly) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  // Handles, not raw pointers: the load destroys the player, and only a handle can be tested
  // afterwards. No step runs in between, so the old scene must be gone when loadScene returns.
  engine::Handle<engine::GameObject> keep = world.find("Keep");
  engine::Handle<engine::GameObject> player = world.find("Player");
  ASSERT_TRUE(world.scenes().loadScene(1));
  EXPECT_TRUE(keep);
  EXPECT_FALSE(player);
  EXPECT_NE(world.find("Menu"), nullptr);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(LoaderTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  auto op = world.scenes().loadSceneAsync(1);
  // Cleared before the first step, so the load has no chance to activate early.
  op->allowSceneActivation = false;
  // Starts below any real progress so that the first comparison holds even at 0; after that,
  // progress may pause but not fall.
  float last = -1.0f;
  for (int i = 0; i < 10; ++i) {
    world.step(0.016f);
    EXPECT_GE(op->progress, last);
    last = op->progress;
  }
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(world.find("Player"), nullptr) << "old scene still running while held";
  op->allowSceneActivation = true;
  // The limit of three steps turns a load that never finishes into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 3 && !op->isDone; ++i) world.step(0.016f);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_NE(world.find("Menu"), nullptr);
  EXPECT_EQ(world.find("Player"), nullptr);
}

TEST_F(LoaderTest, FailedNestedTemplatesLeaveLaterTemplatesLoadable) {
  // The fault lies two templates deep: the scene uses outer, outer uses broken, and broken has a
  // delay above the limit of 10. The error must still name that innermost field.
  write(assets / "templates/broken.json",
        R"({"object": {"name": "Broken", "behaviours": [{"type": "Spawner", "fields": {"delay": 99}}]}})");
  write(assets / "templates/outer.json",
        R"({"object": {"name": "Outer", "children": [{"name": "In", "template": "templates/broken.json"}]}})");
  write(assets / "scenes/bad.json", R"({"objects": [{"name": "X", "template": "templates/outer.json"}]})");
  engine::LogCapture logs;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(world.scenes().loadScene(2));
    EXPECT_NE(world.scenes().lastError().find("fields/delay"), std::string::npos) << world.scenes().lastError();
  }
  // Past the nesting limit's 16, had each failure kept its count.
  ASSERT_TRUE(world.scenes().loadScene(0)) << world.scenes().lastError();
  EXPECT_NE(world.find("Box"), nullptr);
  // Scene 0 nests only one template deep, so this shelf, which holds a crate, shows that nesting
  // inside a template works after the failures too.
  write(assets / "templates/good_outer.json",
        R"({"object": {"name": "Shelf", "children": [{"name": "In", "template": "templates/crate.json"}]}})");
  engine::TemplateRef shelf;
  shelf.path = "templates/good_outer.json";
  EXPECT_NE(engine::instantiate(world, shelf, {0, 0, 1}), nullptr);
}

TEST_F(LoaderTest, BrokenFilesNameFileAndPointerAndLeaveTheCurrentScene) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  struct Case {
    const char* text;
    const char* expect;
  };
  // Each document has a single fault, paired with a piece of text the error must contain.
  // 18446744073709551615 is 2^64 - 1, valid JSON but far too big for an int, and 1e999 is beyond
  // the largest double, about 1.8e308.
  const Case cases[] = {
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"delay": 99}}]}]})",
       "/objects/0/behaviours/0/fields/delay"},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"delay": "soon"}}]}]})",
       "expected a number"},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"count": 18446744073709551615}}]}]})",
       "/objects/0/behaviours/0/fields/count: integer out of range"},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"delay": 1e999}}]}]})",
       "/objects/0/behaviours/0/fields/delay: number out of range"},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawnr"}]}]})", "unknown behaviour type \"Spawnr\""},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"target": "Nope/Cam"}}]}]})",
       "no object at path"},
      {R"({"objects": [{"name": "X", "behaviours": [{"type": "Spawner", "fields": {"speed": 1}}]}]})",
       "has no field \"speed\""},
      {R"({"objects": [{"name": "X", "template": "../../etc/passwd"}]})", "relative to the assets folder"},
      {R"({"objects": [{"name": "X", "template": "templates/missing.json"}]})", "no such file"},
      {R"({"objects": [ {"name": )", "malformed JSON"},
  };
  for (const auto& c : cases) {
    write(assets / "scenes/bad.json", c.text);
    // Every case rewrites the same file, so without this a load could be answered from the
    // previous case's text.
    engine::clearDataFileCache();
    // A new capture for each case keeps the count of errors at exactly one per failed load.
    engine::LogCapture logs;
    // Counting all objects also catches inactive leftovers, which a lookup by name would miss.
    const std::size_t before = world.objects().size();
    EXPECT_FALSE(world.scenes().loadScene(2)) << c.text;
    EXPECT_NE(world.scenes().lastError().find("scenes/bad.json"), std::string::npos) << world.scenes().lastError();
    EXPECT_NE(world.scenes().lastError().find(c.expect), std::string::npos) << world.scenes().lastError();
    EXPECT_EQ(logs.count(engine::LogLevel::Error), 1);
    EXPECT_EQ(world.objects().size(), before) << "nothing half-built is left";
    EXPECT_NE(world.find("Player"), nullptr);
    EXPECT_EQ(world.scenes().activeSceneIndex(), 0);
  }
}
