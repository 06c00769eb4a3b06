// Still props merged per material and patch of ground, without a GL context: who joins a
// group, what its mesh holds, and who leaves it when it moves, changes, hides or goes.
#include <gtest/gtest.h>

#include "engine/render/render_scene.h"
#include "engine/render/static_batches.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/world.h"

using namespace engine;
using namespace engine::render;

namespace {

// A script of the game's kind: it could move its object, so nothing under it is still.
struct Mover : Behaviour {};

// Every prop gets the same generated box, so tests can work out merged vertex counts from one
// mesh. The tint is white unless given, and a parent puts the prop under another object.
MeshRenderer* addProp(World& w, Vec3 at, Color color = {1, 1, 1, 1}, GameObject* parent = nullptr) {
  GameObject* o = w.createObject("Prop", parent);
  o->setPosition(at);
  auto* mr = o->addComponent<MeshRenderer>();
  mr->setGenerator("box", MeshParams{});
  mr->color = color;
  return mr;
}

// The order of the fields matters: the render scene is fetched from the world and the batches from
// the render scene, so each must be initialised after the one it refers to.
struct Scene {
  World world;
  RenderScene& rs = world.system<RenderScene>();
  StaticBatches& batches = rs.staticBatches();
  void update() { batches.update(rs); }
  int liveGroups() const {
    int n = 0;
    // A group that has lost all its members can stay in the list without a mesh, so only groups
    // that still have one are counted.
    for (const StaticGroup& g : batches.groups()) n += g.mesh ? 1 : 0;
    return n;
  }
  // Finds the group by its member list and returns null for a renderer that is drawn on its own.
  // The pointer leads into the batches' own list, so tests look it up again after an update.
  const StaticGroup* groupOf(const MeshRenderer* mr) const {
    for (const StaticGroup& g : batches.groups())
      for (const StaticGroup::Member& m : g.members)
        if (m.renderer.get() == mr) return &g;
    return nullptr;
  }
};

}  // namespace

TEST(StaticBatches, StillPropsMergeByMaterialAndPatchOfGround) {
  Scene s;
  MeshRenderer* a = addProp(s.world, {1, 0, 1});
  MeshRenderer* b = addProp(s.world, {4, 2, 3});
  MeshRenderer* red = addProp(s.world, {2, 0, 2}, {1, 0, 0, 1});
  MeshRenderer* glowing = addProp(s.world, {2, 0, 3});
  glowing->emissive = {0.5f, 0.4f, 0, 1};
  // Exactly one cell further along x than the first prop, so the two cannot fall into the same
  // cell wherever the cell borders lie.
  MeshRenderer* far = addProp(s.world, {1 + StaticBatches::kCellSize, 0, 1});
  MeshRenderer* glass = addProp(s.world, {3, 0, 3}, {1, 1, 1, 0.5f});
  GameObject* zombie = s.world.createObject("Zombie");
  zombie->addComponent<Mover>();
  MeshRenderer* limb = addProp(s.world, {0, 1, 0}, {1, 1, 1, 1}, zombie);
  s.update();

  ASSERT_NE(s.groupOf(a), nullptr);
  EXPECT_EQ(s.groupOf(a), s.groupOf(b)) << "same material, same patch";
  EXPECT_EQ(s.groupOf(a), s.groupOf(red)) << "a tint goes into the vertex colours";
  EXPECT_NE(s.groupOf(a), s.groupOf(glowing)) << "a glow of its own is a material of its own";
  EXPECT_NE(s.groupOf(a), s.groupOf(far)) << "another patch of ground";
  EXPECT_EQ(s.groupOf(glass), nullptr) << "see-through meshes are drawn on their own, in order";
  EXPECT_EQ(s.groupOf(limb), nullptr) << "under a script that may move it";
  EXPECT_FALSE(StaticBatches::stillKind(limb->gameObject()));
  // The three are the group of a, b and red, the glowing prop alone and the far prop alone.
  EXPECT_EQ(s.liveGroups(), 3);
  // The red box's vertices carry its tint: white ones turn red.
  const StaticGroup& g = *s.groupOf(red);
  // The group itself is drawn in white. With the tints already in the vertices, any other colour
  // here would tint the members twice.
  EXPECT_TRUE(g.color.r == 1 && g.color.g == 1 && g.color.b == 1);
  const std::size_t boxVertices = a->meshData()->vertices.size();
  for (std::size_t i = 0; i < g.members.size(); ++i) {
    // Members' vertices follow one another in member order and all have the box's count, so member
    // i begins at i * boxVertices.
    const Color first = unpackColor(g.mesh->vertices[i * boxVertices].color);
    const Color source = unpackColor(a->meshData()->vertices[0].color);
    const Color want = g.members[i].color;
    // The tolerance is half a step of an 8-bit channel, the most that rounding the product to a
    // byte can add.
    EXPECT_NEAR(first.r, source.r * want.r, 0.5f / 255) << i;
    EXPECT_NEAR(first.g, source.g * want.g, 0.5f / 255) << i;
  }

  // The merged mesh is the members' meshes placed in the world, indices following on.
  const MeshData& box = *a->meshData();
  const MeshData& merged = *s.groupOf(a)->mesh;
  ASSERT_EQ(merged.vertices.size(), 3 * box.vertices.size());
  ASSERT_EQ(merged.indices.size(), 3 * box.indices.size());
  // Each member's indices are shifted by the vertices before it, so the second box's first index
  // is the original plus one box's vertex count.
  EXPECT_EQ(merged.indices[box.indices.size()], box.indices[0] + box.vertices.size());
  // Of the members at x = 1, 4 and 2 the first sets the lowest x, and the one at y = 2 sets the
  // highest y below.
  EXPECT_NEAR(merged.boundsMin.x, 1 + box.boundsMin.x, 1e-5f);
  EXPECT_NEAR(merged.boundsMax.y, 2 + box.boundsMax.y, 1e-5f);
  EXPECT_NE(merged.id, box.id);
}

// A member that changes in any way the renderer draws leaves its group for good, and the
// group's mesh is rebuilt (a new id, so the renderer frees the old buffers) without it.
TEST(StaticBatches, AMemberThatMovesChangesHidesOrGoesLeavesItsGroup) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the world
    // and the renderer to change.
    void (*change)(World&, MeshRenderer&);
  };
  const Case cases[] = {
      {"moved",
       [](World&, MeshRenderer& mr) {
         mr.gameObject().setPosition({1, 0.5f, 1});
       }},
      {"recoloured",
       [](World&, MeshRenderer& mr) {
         mr.color = {0, 1, 0, 1};
       }},
      {"no longer casting", [](World&, MeshRenderer& mr) { mr.castsShadow = false; }},
      {"given another mesh", [](World&, MeshRenderer& mr) { mr.setGenerator("sphere", MeshParams{}); }},
      {"hidden", [](World&, MeshRenderer& mr) { mr.gameObject().setVisible(false); }},
      {"disabled", [](World&, MeshRenderer& mr) { mr.setEnabled(false); }},
      {"deactivated", [](World&, MeshRenderer& mr) { mr.gameObject().setActive(false); }},
      {"destroyed (a barrel blown up)", [](World& w, MeshRenderer& mr) { w.destroyImmediate(&mr.gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    MeshRenderer* stays = addProp(s.world, {1, 0, 1});
    MeshRenderer* leaves = addProp(s.world, {3, 0, 1});
    s.update();
    ASSERT_EQ(s.groupOf(stays), s.groupOf(leaves));
    const std::uint32_t before = s.groupOf(stays)->mesh->id;
    const std::size_t vertices = s.groupOf(stays)->mesh->vertices.size();
    // The list of retired meshes is shared between scenes, so whatever earlier cases left in it is
    // emptied here. The later check can then expect exactly one id.
    StaticBatches::takeRetiredMeshes();
    // In the last case the object is destroyed and the raw pointer would dangle. The handle reads
    // as null then, and the checks on a surviving renderer are skipped.
    const Handle<MeshRenderer> handle(leaves);

    c.change(s.world, *leaves);
    s.update();
    const StaticGroup* g = s.groupOf(stays);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->members.size(), 1u);
    // Both members were the same box, so losing one halves the vertices.
    EXPECT_EQ(g->mesh->vertices.size(), vertices / 2);
    EXPECT_NE(g->mesh->id, before);
    EXPECT_EQ(StaticBatches::takeRetiredMeshes(), std::vector<std::uint32_t>{before});
    if (MeshRenderer* mr = handle.get()) {
      EXPECT_FALSE(StaticBatches::batched(*mr)) << "drawn on its own now";
      // By now the renderer has stopped changing, yet a further update must not take it back into
      // a group.
      s.update();
      EXPECT_EQ(s.groupOf(mr), nullptr) << "and it does not come back";
    }
  }
}

TEST(StaticBatches, AGroupWhoseMembersAllGoIsEmptyAndASceneChangeLetsEveryoneGo) {
  Scene s;
  MeshRenderer* only = addProp(s.world, {1, 0, 1});
  // The glow puts this prop in a group of its own, so destroying it empties one group and leaves
  // the other untouched.
  only->emissive = {0, 0, 1, 1};
  MeshRenderer* other = addProp(s.world, {2, 0, 1});
  s.update();
  EXPECT_EQ(s.liveGroups(), 2);
  s.world.destroyImmediate(&only->gameObject());
  s.update();
  EXPECT_EQ(s.liveGroups(), 1) << "nothing left to draw in the glowing group";
  s.batches.clear();
  EXPECT_FALSE(StaticBatches::batched(*other));
  EXPECT_EQ(s.liveGroups(), 0);
  s.update();
  // Unlike a member that left because it changed, one released by a clear is taken up again at the
  // next update.
  EXPECT_TRUE(StaticBatches::batched(*other)) << "still props join again after a clear";
}
