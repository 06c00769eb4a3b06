#pragma once
// Inside the physics layer only: the Bullet world and what is kept per collider, body and
// joint. Everything outside src/engine/physics goes through the public headers.
//
// Layout: every collider has a state. One that belongs to a body is a child of the body's
// compound shape; every other collider (static ones, triggers, meshes, the character
// capsule) is a Bullet object of its own ("standalone"), kinematic when it moves. Triggers
// never pair in Bullet's broadphase: their overlaps are asked for after each step.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_events.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

struct BodyState;
struct ColliderState;

// The user pointer of every Bullet object we make.
struct ObjectInfo {
  int layer = 0;          // the layer used for layer-pair collision switches
  LayerMask layers = 0;   // union of its colliders' layers, to skip objects in queries early
  bool anySolid = false;  // has a collider that is not a trigger
  ColliderState* standalone = nullptr;
  BodyState* body = nullptr;
  Collider* colliderAt(int childIndex) const;
};

struct MeshData {
  std::vector<btScalar> vertices;  // x, y, z per vertex, scale applied
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

enum class Placement { Pending, Child, Standalone, Unplaced };

struct alignas(64) ColliderState {
  // What the sync checks for every collider every step comes first, in the first two cache
  // lines (the sync prefetches those), then what a moved hit zone's refresh reads.
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  std::uint64_t poseVersion = 0;
  Placement placement = Placement::Pending;
  int layer = 0;
  bool trigger = false;
  bool controller = false;
  Collider::ShapeKey key;
  std::size_t index = 0;       // in Backend::colliders_
  BodyState* owner = nullptr;  // compound that holds it (Placement::Child)
  int childIndex = -1;
  Vec3 scale{1.0f};
  std::uint64_t hierarchySeen = 0;  // GameObject::hierarchyVersion() when its place was last checked
  BodyState* attached = nullptr;    // nearest body above, owner or not (null for the character capsule)
  // Declaration order matters: the Bullet object refers to the shape, the shape to the mesh.
  std::unique_ptr<MeshData> mesh;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> standalone;
  ObjectInfo info;
  bool kinematic = false;  // standalone that moves
  bool inWorld = false;
  GameObject* parent = nullptr;  // to notice the object being moved to another body
  GameObject* root = nullptr;
  float volume = 0.0f;
};

// What the sync checks for every body on every pass shares the first cache line (the
// state is aligned to one): hundreds of bodies, each looked at twice a frame.
struct alignas(64) BodyState {
  Rigidbody* body = nullptr;
  GameObject* object = nullptr;
  std::uint64_t poseVersion = 0;
  float mass = 1.0f;  // settings last applied, with the four flags after it
  bool kinematic = false, useGravity = true, freezeRotation = false, continuous = false;
  bool placed = false;
  bool inWorld = false;
  bool structureDirty = true;
  bool aabbDirty = false;
  bool frameMoved = false;  // a lone collider moved on its body: the body's frame went with it
  ObjectInfo info;          // its layer is checked; the rest spills into the next line
  std::unique_ptr<btCompoundShape> compound;
  std::size_t index = 0;
  std::unique_ptr<btEmptyShape> empty;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderState*> children;
  // The body's frame in the object's (rigid) frame: the principal axes of its colliders, or
  // the frame of its one collider.
  btTransform principal = btTransform::getIdentity();
  int depth = 0;
  btTransform toPrincipal;  // world to body frame, cached for childTransform
  std::uint64_t toPrincipalVersion = 0;
  bool toPrincipalValid = false;
  int revision = 0;  // bumped whenever the Bullet body left the world or changed frame
  float drag = -1.0f, angularDrag = -1.0f, dampingDt = -1.0f;
  btVector3 inertia{1, 1, 1};
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  bool dynamic() const { return !kinematic; }
};

struct JointState {
  CharacterJoint* joint = nullptr;
  std::size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  int revA = -1, revB = -1;
  float key[9] = {};
  bool warned = false;
};

inline ObjectInfo* infoOf(const btCollisionObject* o) {
  return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr;
}
inline ObjectInfo* infoOf(const btBroadphaseProxy* p) {
  return p ? infoOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}
// Which of the two wrappers of a contact is not `self`, and the child index on that side.
inline const btCollisionObjectWrapper* otherSide(const btCollisionObject* self, const btCollisionObjectWrapper* w0,
                                                 int i0, const btCollisionObjectWrapper* w1, int i1, int& index) {
  const bool firstIsSelf = w0->getCollisionObject() == self;
  const btCollisionObjectWrapper* other = firstIsSelf ? w1 : w0;
  index = other->m_index >= 0 ? other->m_index : (firstIsSelf ? i1 : i0);
  return other;
}

class Backend {
 public:
  Backend();
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(Rigidbody& b);
  void removeBody(Rigidbody& b);
  void addJoint(CharacterJoint& j);
  void removeJoint(CharacterJoint& j);

  void sync();
  void step(float dt);
  void drawDebug();

  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask,
               QueryTriggers triggers);
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                                     QueryTriggers triggers);
  std::vector<Collider*> overlapSphere(const Vec3& centre, float radius, LayerMask mask, QueryTriggers triggers);

  void setGravity(const Vec3& g);
  Vec3 gravity() const { return gravity_; }
  void ignoreLayerCollision(int a, int b, bool ignore);
  bool layerCollisionIgnored(int a, int b) const;
  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }

  // --- for the character capsule ---
  struct SweepHit {
    bool hit = false;
    float distance = 0.0f;
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
    Collider* collider = nullptr;
  };
  // The capsule swept from `from` (its centre) along unit `dir` for `distance`.
  SweepHit sweepController(const CharacterController& cc, const Vec3& from, const Vec3& dir, float distance);
  // A ray that sees what the capsule collides with.
  bool controllerRay(const CharacterController& cc, const Vec3& origin, const Vec3& dir, float distance,
                     RaycastHit& hit);
  // The deepest overlap of the capsule centred at `centre` with static or kinematic
  // colliders, as the push that clears it; false when there is none.
  bool controllerPenetration(const CharacterController& cc, const Vec3& centre, Vec3& push);
  void controllerMoved(CharacterController& cc);

  bool controllerBlocks(const CharacterController& cc, const Collider* other) const;

 private:
  struct PairKey {
    std::uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
  };
  struct TriggerPair {
    Handle<Collider> a, b;
  };
  struct ContactPair {
    Handle<Collider> a, b;
    // Contact points on a's and b's surfaces, the normal from b to a, a's velocity minus b's.
    Vec3 pointOnA{0.0f}, pointOnB{0.0f}, normal{0.0f}, relativeVelocity{0.0f};
  };
  enum class EventType { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };
  struct Event {
    EventType type;
    Handle<Collider> a, b;
    Handle<GameObject> aBody, bBody;  // the bodies' objects when they differ from the colliders'
    Vec3 pointOnA{0.0f}, pointOnB{0.0f}, normal{0.0f}, relativeVelocity{0.0f};
  };

  static PairKey keyOf(const Collider* a, const Collider* b);
  BodyState* resolveBody(GameObject* o) const;
  void placeBody(BodyState& bs);
  void placeCollider(ColliderState& st);
  void detachCollider(ColliderState& st);
  void repend(ColliderState& st);
  bool buildShape(ColliderState& st);
  void refreshCollider(ColliderState& st);
  void refreshBody(BodyState& bs);
  void refreshJoint(JointState& js);
  void rebuildCompound(BodyState& bs);
  bool applySettings(BodyState& bs, bool force);  // true when kinematic/dynamic switched
  void takeOut(BodyState& bs);
  void putIn(BodyState& bs);
  void dropJointsOf(const BodyState& bs);
  void addStandalone(ColliderState& st);
  void removeStandalone(ColliderState& st);
  btTransform childTransform(const ColliderState& st, BodyState& bs) const;
  btTransform objectPose(const GameObject& o) const;
  void applyPending(BodyState& bs, float dt);
  void writeBack();
  void collectContacts(std::vector<Event>& events);
  void collectTriggers(std::vector<Event>& events);
  void dispatch(const std::vector<Event>& events);
  void sendExitsFor(Collider& c);
  Event makeEvent(EventType type, Collider* a, Collider* b) const;
  Vec3 velocityAt(const ObjectInfo& info, const Vec3& point) const;
  void readdAll();
  // Every accepted collider the ray enters within length: report(state, distance, normal).
  template <class Accept, class Report>
  void castRay(const Vec3& origin, const Vec3& dir, float length, LayerMask mask, bool triggers, Accept&& accept,
               Report&& report);

  std::uint32_t layerCollides_[32];
  Vec3 gravity_{0.0f, -9.81f, 0.0f};

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  btDiscreteDynamicsWorld dynamics_;

  std::vector<std::unique_ptr<ColliderState>> colliders_;
  std::vector<std::unique_ptr<BodyState>> bodies_;
  std::vector<std::unique_ptr<JointState>> joints_;
  std::unordered_map<const GameObject*, BodyState*> bodyByObject_;
  std::vector<Collider*> pendingColliders_;
  std::vector<BodyState*> pendingBodies_;
  std::vector<BodyState*> writeOrder_;
  bool writeOrderDirty_ = true;
  bool layersChanged_ = false;
  std::map<PairKey, TriggerPair> triggerPairs_;
  std::map<PairKey, ContactPair> contactPairs_;
};

}  // namespace engine::physics_detail
