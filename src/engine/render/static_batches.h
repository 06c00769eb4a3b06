#pragma once
// Static props merged into one mesh per material and patch of ground, so an arena's walls,
// houses and fences cost a handful of draw calls instead of one per kind of mesh. A prop is
// static when its object and every parent carry only behaviours that never move anything
// (meshes, colliders without a body, navigation geometry, the atmosphere, lights, sounds).
// The groups are checked every frame: a member that moves, changes its mesh or material, is
// hidden, disabled or destroyed leaves its group for good (drawn on its own from then on)
// and the group's mesh is rebuilt without it. Plain data with no GL: the renderer uploads
// each group's mesh and keys its buffers on the mesh id, which changes with every rebuild.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
}

namespace engine::render {

class RenderScene;
class MeshRenderer;

struct StaticGroup {
  // The material: what the mesh shader takes per instance, the same for every member.
  Color color{1, 1, 1, 1};
  Color emissive{0, 0, 0, 1};
  bool unlit = false;
  bool castsShadow = true;
  int layer = 0;
  int cellX = 0, cellZ = 0;
  // The members' meshes in world space; null while the group is empty.
  std::unique_ptr<MeshData> mesh;

  struct Member {
    Handle<MeshRenderer> renderer;
    const MeshData* source = nullptr;
    Mat4 pose{1.0f};
    Color color, emissive;
    bool unlit = false, castsShadow = true;
    int layer = 0;
  };
  std::vector<Member> members;
  bool dirty = false;
};

class StaticBatches {
 public:
  // Side of the square patches of ground a group covers, in metres: small enough that the
  // view's and the shadow map's culling still leave most of an arena out.
  static constexpr float kCellSize = 20.0f;

  StaticBatches() = default;
  ~StaticBatches();
  StaticBatches(const StaticBatches&) = delete;
  StaticBatches& operator=(const StaticBatches&) = delete;

  // Brings the groups in step with the scene's enabled mesh renderers.
  void update(RenderScene& scene);
  // Every group, empty ones included (their mesh is null).
  const std::vector<StaticGroup>& groups() const { return groups_; }
  // True when the renderer is drawn through a group's mesh this frame.
  static bool batched(const MeshRenderer& renderer);
  // How many times a group's mesh was built since the scene started (benchmarks watch it
  // stay still during play).
  int builds() const { return builds_; }
  // Lets every member go (scene change); they may join again.
  void clear();

  // Ids of merged meshes that no longer exist, for the renderer to free their buffers;
  // process-wide because a world can go before the renderer sees its groups again.
  static std::vector<std::uint32_t> takeRetiredMeshes();

  // An id for a mesh made here or by the renderer, clear of the mesh library's ids.
  static std::uint32_t newMeshId();

  // True when no behaviour on the object or a parent can move it.
  static bool stillKind(const GameObject& object);

 private:
  void rebuild(StaticGroup& group);
  std::vector<StaticGroup> groups_;
  int builds_ = 0;
};

}  // namespace engine::render
