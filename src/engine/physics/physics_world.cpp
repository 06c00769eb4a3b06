/*
 * Forwards the engine's physics interface to a Bullet backend that each PhysicsWorld owns. The
 * step and end-of-frame hooks drive simulation and debug drawing, while queries and settings go to
 * that same backend and so share its state. Arguments are passed on unchanged and nothing is
 * cached here.
 */
#include "engine/physics/physics_world.h"

#include "engine/physics/bullet_backend.h"
#include "engine/scene/world.h"

namespace engine {

// The world argument is not stored; bodies register themselves with the backend, as
// Rigidbody::onEnable does.
PhysicsWorld::PhysicsWorld(World&) : backend_(std::make_unique<physics_detail::Backend>()) {}
// Defined here because the header only forward-declares Backend, and unique_ptr needs the complete
// type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(float dt) { backend_->step(dt); }
void PhysicsWorld::endFrame() { backend_->drawDebug(); }

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           LayerMask layerMask, QueryTriggers triggers) {
  return backend_->raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask layerMask, QueryTriggers triggers) {
  return backend_->raycastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& centre, float radius, LayerMask layerMask,
                                                   QueryTriggers triggers) {
  return backend_->overlapSphere(centre, radius, layerMask, triggers);
}

void PhysicsWorld::setGravity(const Vec3& g) { backend_->setGravity(g); }
Vec3 PhysicsWorld::gravity() const { return backend_->gravity(); }
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) { backend_->ignoreLayerCollision(a, b, ignore); }
bool PhysicsWorld::layerCollisionIgnored(int a, int b) const { return backend_->layerCollisionIgnored(a, b); }
void PhysicsWorld::syncTransforms() { backend_->sync(); }
std::size_t PhysicsWorld::colliderCount() const { return backend_->colliderCount(); }
std::size_t PhysicsWorld::bodyCount() const { return backend_->bodyCount(); }

// Returns a reference, so there is no null to test; Rigidbody::onDisable uses findSystem for that
// reason.
PhysicsWorld& physics(World& world) { return world.system<PhysicsWorld>(); }

}  // namespace engine
