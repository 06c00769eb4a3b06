#pragma once
// The physics of one world: Bullet stepped once per physics step of the frame (so the time
// scale applies), ray casts and sphere overlaps filtered by layer mask, layer-pair collision
// switches, trigger and collision events dispatched after each step, and collider outlines
// for the debug view. Get it with physics(world) or world.system<PhysicsWorld>().
//
// Queries see the scene as it is now: moved objects and changed colliders are brought in
// before each query. Results hold plain pointers that are valid until the scene changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/system.h"

namespace engine {

class World;
class GameObject;
class Collider;
class Rigidbody;

namespace physics_detail {
class Backend;
}

using LayerMask = std::uint32_t;
constexpr int kIgnoreRaycastLayer = 2;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// Every layer but "Ignore Raycast".
constexpr LayerMask kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
constexpr LayerMask layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};  // surface normal at the point, facing the ray
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, if it has one
  GameObject* gameObject = nullptr;
};

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  // Early, so collider outlines are out before anything draws at the end of the frame.
  int order() const override { return -100; }
  void fixedStep(float dt) override;
  void endFrame() override;

  // Nearest hit along the ray within maxDistance. A ray that starts inside a collider does
  // not hit that collider. A zero or non-finite direction hits nothing.
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
               LayerMask layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  // Every collider along the ray (one hit each), nearest first.
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     LayerMask layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders that touch or lie inside the sphere.
  std::vector<Collider*> overlapSphere(const Vec3& centre, float radius, LayerMask layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);

  void setGravity(const Vec3& g);
  Vec3 gravity() const;
  // Bodies (and the character capsule) on these two layers pass through each other.
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layerCollisionIgnored(int a, int b) const;

  // Brings Bullet up to date with the scene now (queries and steps do this themselves).
  void syncTransforms();

  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  physics_detail::Backend& backend() { return *backend_; }

 private:
  std::unique_ptr<physics_detail::Backend> backend_;
};

PhysicsWorld& physics(World& world);

}  // namespace engine
