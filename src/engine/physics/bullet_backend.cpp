/*
 * Keeps a Bullet dynamics world in step with the scene's colliders, rigid bodies and joints, and
 * carries the results back to the objects. New components are only queued; sync() places them,
 * compares the others with cached keys and pose versions, and rebuilds what differs. step() syncs,
 * hands over queued forces, runs one Bullet step, writes dynamic poses back and compares touching
 * pairs with the last step's to send enter, stay and exit events. A solid non-mesh collider under
 * a body becomes part of that body's shape; otherwise it gets a Bullet body of its own.
 */
#include "engine/physics/bullet_backend.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine::physics_detail {
namespace {
constexpr int kTriggerGroup = 1 << 6;  // Bullet's own filter groups use bits 0..5
// Floor for box half extents and radii, so a zero or negative size still gives a shape with some
// thickness.
constexpr float kMinExtent = 1.0e-3f;
constexpr float kContactSlop = 0.01f;  // a manifold point this close counts as touching
constexpr float kSleepLinear = 0.2f;   // Bullet's defaults put slow sliding bodies to sleep
constexpr float kSleepAngular = 0.2f;
constexpr float kPi = 3.14159265358979f;

// Layers serve as row numbers and as shift counts on 32-bit masks, so they must stay in 0..31: -1
// becomes 0 and 40 becomes 31.
int clampLayer(int l) { return std::clamp(l, 0, 31); }
float radians(float deg) { return deg * kPi / 180.0f; }

// Slot in the high half, generation in the low half, so a later object in the same slot with
// another generation gets another key. Slot 2, generation 3 gives 0x200000003.
std::uint64_t packId(const Object& o) { return (static_cast<std::uint64_t>(o.id().slot) << 32) | o.id().generation; }
std::string where(const Collider& c) {
  std::string s = "\"";  // built in steps: GCC 12 misreads "literal" + temporary (-Wrestrict)
  s += c.gameObject().path();
  s += '"';
  return s;
}

// Bodies on layers switched apart never pair.
class LayerFilter final : public btOverlapFilterCallback {
 public:
  // The table is borrowed, not copied: a change to it counts for the next pair Bullet asks about,
  // and it must outlive the filter.
  explicit LayerFilter(const std::uint32_t* collides) : collides_(collides) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // An installed filter callback replaces Bullet's own group and mask test, so that test is
    // repeated here. Both sides must accept the other.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const ObjectInfo* i0 = infoOf(p0);
    const ObjectInfo* i1 = infoOf(p1);
    // Without layer information on both sides, the group test above decides alone.
    if (!i0 || !i1) return true;
    // Reading one row is enough because ignoreLayerCollision writes both rows, so the order of the
    // two proxies does not matter.
    return ((collides_[i0->layer] >> i1->layer) & 1u) != 0;
  }

 private:
  const std::uint32_t* collides_;
};

// Trigger overlaps: every collider touching the trigger's shape.
struct TriggerProbe final : btCollisionWorld::ContactResultCallback {
  explicit TriggerProbe(const btCollisionObject* s) : self(s) {}
  // Replaces the base class's group and mask test, which would turn away triggers because they are
  // added with mask 0. That way a trigger can also find another trigger.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return proxy->m_clientObject != self && infoOf(proxy) != nullptr;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet also reports points that are near but still apart. Zero counts as touching.
    if (cp.getDistance() > 0.0f) return 0;
    int index = -1;
    const btCollisionObjectWrapper* other = otherSide(self, w0, i0, w1, i1, index);
    const ObjectInfo* info = infoOf(other->getCollisionObject());
    Collider* c = info ? info->colliderAt(index) : nullptr;
    // One collider can touch at many points, and each is reported separately; it is kept once.
    if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  const btCollisionObject* self;
  std::vector<Collider*> found;
};

// Runs call on the enabled L behaviours of one object. A handler may destroy or deactivate the
// object or change its behaviour list, so each turn looks the object up again by id and uses an
// index checked against the current size, not an iterator.
template <class L, class F>
void notifyObject(GameObject* o, F&& call) {
  if (!o) return;
  const ObjectId id = o->id();
  for (std::size_t i = 0;; ++i) {
    auto* obj = static_cast<GameObject*>(lookupObject(id));
    if (!obj || !obj->alive() || !obj->activeInHierarchy() || i >= obj->behaviours().size()) return;
    Behaviour* b = obj->behaviours()[i].get();
    if (!b->enabled()) continue;
    auto* listener = dynamic_cast<L*>(b);
    if (!listener) continue;
    try {
      // call returns false when the other party of the event is gone, which leaves nothing to tell
      // the remaining listeners.
      if (!call(*listener)) return;
    } catch (const std::exception& e) {
      // One failing handler is logged and the loop goes on, so the others still get the event.
      log::error("physics", "event handler on \"" + obj->name() + "\" failed: " + e.what());
    }
  }
}

// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, 4.4 MB
// touched up front; a stage has far fewer pairs touching at once, and past the pools Bullet
// takes more from the heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1024;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}
}  // namespace

// Turns the child index of a Bullet contact into a collider. A standalone collider answers
// whatever the index is; for a mesh that index does not name a child at all.
Collider* ObjectInfo::colliderAt(int childIndex) const {
  if (standalone) return standalone->collider;
  if (!body) return nullptr;
  // The index is a position in children, because rebuildCompound adds the shapes in that order and
  // detachCollider renumbers them.
  if (childIndex >= 0 && childIndex < static_cast<int>(body->children.size()))
    return body->children[static_cast<std::size_t>(childIndex)]->collider;
  // A body of one collider carries the plain shape, for which Bullet gives index -1; the only
  // child is then the answer. With several children a bad index gives null.
  return body->children.size() == 1 ? body->children.front()->collider : nullptr;
}

// ---------------------------------------------------------------------------------------

Backend::Backend()
    : config_(poolSizes()),
      dispatcher_(&config_),
      filter_(std::make_unique<LayerFilter>(layerCollides_)),
      dynamics_(&dispatcher_, &broadphase_, &solver_, &config_) {
  // With all bits set, each layer collides with each other layer until ignoreLayerCollision clears
  // a bit.
  std::fill(std::begin(layerCollides_), std::end(layerCollides_), 0xFFFFFFFFu);
  dynamics_.setGravity(toBt(gravity_));
  // Static objects only move when we move them, and we update their bounds then.
  dynamics_.setForceUpdateAllAabbs(false);
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
}

// Constraints leave first because they refer to the rigid bodies, and everything leaves the world
// before its shapes are freed. Clearing state_ makes a later remove call for a surviving component
// return early.
Backend::~Backend() {
  for (auto& js : joints_) {
    if (js->constraint) dynamics_.removeConstraint(js->constraint.get());
    js->joint->state_ = nullptr;
  }
  for (auto& bs : bodies_) {
    if (bs->inWorld) dynamics_.removeRigidBody(bs->rb.get());
    bs->body->state_ = nullptr;
  }
  for (auto& st : colliders_) {
    if (st->inWorld) dynamics_.removeRigidBody(st->standalone.get());
    st->collider->state_ = nullptr;
  }
  joints_.clear();
  colliders_.clear();
  bodies_.clear();
}

// The smaller id goes first, so both orders of a pair give one key: ids 7 and 3 give {3, 7} either
// way. Without this one touching pair could appear twice in the maps.
Backend::PairKey Backend::keyOf(const Collider* a, const Collider* b) {
  const std::uint64_t x = packId(*a), y = packId(*b);
  return x < y ? PairKey{x, y} : PairKey{y, x};
}

btTransform Backend::objectPose(const GameObject& o) const { return toBt(o.position(), o.rotation()); }

// Finds the nearest placed body on the object or above it, or null. A body still waiting to be
// placed is passed over; placeBody looks at the colliders below it again later.
BodyState* Backend::resolveBody(GameObject* o) const {
  for (; o; o = o->parent()) {
    auto it = bodyByObject_.find(o);
    if (it != bodyByObject_.end() && it->second->placed) return it->second;
  }
  return nullptr;
}

// ---- registration ----

void Backend::addCollider(Collider& c) {
  // Adding twice does nothing. The collider gets its state here, but its shape and Bullet object
  // only at the next sync().
  if (c.state_) return;
  auto st = std::make_unique<ColliderState>();
  st->collider = &c;
  st->object = &c.gameObject();
  // Its own position in colliders_, which lets removeCollider find it without a search.
  st->index = colliders_.size();
  st->controller = c.isCharacterController();
  st->info.standalone = st.get();
  c.state_ = st.get();
  colliders_.push_back(std::move(st));
  pendingColliders_.push_back(&c);
}

// Ends the collider's pairs, detaches it from Bullet, then frees its state. The exit events are
// built first because makeEvent reads state_ to find the attached body.
void Backend::removeCollider(Collider& c) {
  ColliderState* st = c.state_;
  if (!st) return;
  std::vector<Event> exits;
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
    if (it->second.a.id() == c.id() || it->second.b.id() == c.id()) {
      // If either side no longer exists the pair is dropped without an event.
      if (it->second.a && it->second.b)
        exits.push_back(makeEvent(EventType::TriggerExit, it->second.a.get(), it->second.b.get()));
      it = triggerPairs_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = contactPairs_.begin(); it != contactPairs_.end();) {
    if (it->second.a.id() == c.id() || it->second.b.id() == c.id()) {
      if (it->second.a && it->second.b)
        exits.push_back(makeEvent(EventType::CollisionExit, it->second.a.get(), it->second.b.get()));
      it = contactPairs_.erase(it);
    } else {
      ++it;
    }
  }
  detachCollider(*st);
  std::erase(pendingColliders_, &c);
  // Copied now because the move or the pop below frees the state that st points to.
  const std::size_t i = st->index;
  c.state_ = nullptr;
  // The last entry fills the gap: with five colliders, removing index 1 moves index 4 there and
  // sets its index to 1. When the removed one is itself last, it is only popped.
  if (i + 1 != colliders_.size()) {
    colliders_[i] = std::move(colliders_.back());
    colliders_[i]->index = i;
  }
  colliders_.pop_back();
  // Exits go out now, while the collider still exists, even when its object is going away.
  dispatch(exits);
}

void Backend::addBody(Rigidbody& b) {
  if (b.state_) return;
  auto bs = std::make_unique<BodyState>();
  bs->body = &b;
  bs->object = &b.gameObject();
  bs->index = bodies_.size();
  bs->info.body = bs.get();
  b.state_ = bs.get();
  // The map holds one body per object. A second Rigidbody is still registered and owned, but it is
  // never queued, so placed stays false and refreshBody skips it.
  auto [it, inserted] = bodyByObject_.emplace(bs->object, bs.get());
  if (!inserted)
    log::warn("physics", "\"" + bs->object->path() + "\" has two Rigidbody behaviours; only the first is simulated");
  else
    pendingBodies_.push_back(bs.get());
  bodies_.push_back(std::move(bs));
}

void Backend::removeBody(Rigidbody& b) {
  BodyState* bs = b.state_;
  if (!bs) return;
  takeOut(*bs);
  // Both pointers are cleared even when there is no constraint, so no joint keeps the address of a
  // state about to be freed.
  for (auto& js : joints_)
    if (js->a == bs || js->b == bs) {
      if (js->constraint) dynamics_.removeConstraint(js->constraint.get());
      js->constraint.reset();
      js->a = js->b = nullptr;
    }
  // Its colliders, and those that only rode on it, find their new place at the next sync.
  for (auto& st : colliders_)
    if (st->attached == bs || st->owner == bs) {
      // This also clears owner and attached, so no collider still points at the body. Triggers and
      // meshes have only attached set; parts of the body's shape have both.
      detachCollider(*st);
      pendingColliders_.push_back(st->collider);
    }
  // A second Rigidbody on the same object is not the one in the map, and removing it must leave
  // the first one's entry alone.
  if (auto it = bodyByObject_.find(bs->object); it != bodyByObject_.end() && it->second == bs) bodyByObject_.erase(it);
  std::erase(pendingBodies_, bs);
  // The write order holds raw pointers, so the entry goes at once and does not wait for the list
  // to be rebuilt.
  std::erase(writeOrder_, bs);
  const std::size_t i = bs->index;
  b.state_ = nullptr;
  if (i + 1 != bodies_.size()) {
    bodies_[i] = std::move(bodies_.back());
    bodies_[i]->index = i;
  }
  bodies_.pop_back();
  writeOrderDirty_ = true;
}

// There is no pending list for joints: refreshJoint sees a state without a constraint and builds
// one as soon as the bodies it needs are in the world.
void Backend::addJoint(CharacterJoint& j) {
  if (j.state_) return;
  auto js = std::make_unique<JointState>();
  js->joint = &j;
  js->index = joints_.size();
  j.state_ = js.get();
  joints_.push_back(std::move(js));
}

void Backend::removeJoint(CharacterJoint& j) {
  JointState* js = j.state_;
  if (!js) return;
  if (js->constraint) dynamics_.removeConstraint(js->constraint.get());
  const std::size_t i = js->index;
  j.state_ = nullptr;
  if (i + 1 != joints_.size()) {
    joints_[i] = std::move(joints_.back());
    joints_[i]->index = i;
  }
  joints_.pop_back();
}

// ---- placement ----

void Backend::takeOut(BodyState& bs) {
  if (!bs.inWorld) return;
  // Constraints refer to the rigid body and must go before it leaves. refreshJoint makes them
  // again once the body is back.
  dropJointsOf(bs);
  dynamics_.removeRigidBody(bs.rb.get());
  bs.inWorld = false;
  // A constraint is bound to one stay in the world; refreshJoint compares this number to notice
  // that the stay has ended.
  ++bs.revision;
}

void Backend::putIn(BodyState& bs) {
  if (bs.inWorld || !bs.rb) return;
  dynamics_.addRigidBody(bs.rb.get());
  bs.inWorld = true;
  // Adding resets gravity to the world's; ours depends on useGravity.
  if (!bs.kinematic && bs.useGravity)
    bs.rb->setGravity(toBt(gravity_));
  else
    bs.rb->setGravity(btVector3(0, 0, 0));
}

void Backend::dropJointsOf(const BodyState& bs) {
  for (auto& js : joints_)
    if ((js->a == &bs || js->b == &bs) && js->constraint) {
      dynamics_.removeConstraint(js->constraint.get());
      // The joint keeps a and b, but the missing constraint alone is enough for refreshJoint to
      // rebuild it.
      js->constraint.reset();
    }
}

void Backend::addStandalone(ColliderState& st) {
  if (st.inWorld || !st.standalone) return;
  // With mask 0 a trigger makes no broadphase pairs; collectTriggers asks for its overlaps with
  // contactTest. Solid colliders join the static group and mask that group out, so two standalone
  // ones never pair with each other.
  if (st.trigger)
    dynamics_.addRigidBody(st.standalone.get(), kTriggerGroup, 0);
  else
    dynamics_.addRigidBody(st.standalone.get(), btBroadphaseProxy::StaticFilter,
                           btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  st.inWorld = true;
}

void Backend::removeStandalone(ColliderState& st) {
  if (!st.inWorld) return;
  dynamics_.removeRigidBody(st.standalone.get());
  st.inWorld = false;
}

// Gives the body a Bullet object with an empty shape and no mass. The real shape, mass and pose
// come from rebuildCompound, which structureDirty requests for later in the same sync.
void Backend::placeBody(BodyState& bs) {
  // Must be set before the loop below, since resolveBody returns placed bodies only.
  bs.placed = true;
  // Kept as long as the state lives: it stands in whenever the real shape is dropped, so the rigid
  // body never points at a freed shape.
  bs.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, bs.empty.get());
  bs.rb = std::make_unique<btRigidBody>(info);
  bs.rb->setUserPointer(&bs.info);
  bs.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  bs.info.layer = clampLayer(bs.object->layer());
  bs.depth = 0;
  // Number of ancestors: 0 for a root object, 2 for a grandchild. step() sorts by it.
  for (GameObject* p = bs.object->parent(); p; p = p->parent()) ++bs.depth;
  bs.structureDirty = true;
  writeOrderDirty_ = true;
  // Colliders already in the world below it may now belong to it.
  for (Collider* c : bs.object->getComponentsInChildren<Collider>(true)) {
    ColliderState* st = c->state_;
    // Pending colliders are placed after the bodies in sync() and will find this body then.
    if (!st || st->placement == Placement::Pending) continue;
    BodyState* expected = st->controller ? nullptr : resolveBody(st->object);
    // A collider that rode on a body higher up now belongs to this nearer one. If another placed
    // body lies between, resolveBody still gives that one and nothing changes.
    if (expected != st->attached) {
      detachCollider(*st);
      placeCollider(*st);
    }
  }
}

// Undoes a placement of either kind and returns the collider to Pending, without shape, Bullet
// body or links. The caller must place it again, queue it, mark it Unplaced or free it.
void Backend::detachCollider(ColliderState& st) {
  if (st.placement == Placement::Child && st.owner) {
    BodyState& bs = *st.owner;
    takeOut(bs);
    // The compound refers to the child's shape: drop it before the shape goes.
    if (bs.rb) bs.rb->setCollisionShape(bs.empty.get());
    bs.compound.reset();
    auto& kids = bs.children;
    kids.erase(std::remove(kids.begin(), kids.end(), &st), kids.end());
    // childIndex must equal the position in the list: when child 1 of 0, 1, 2 goes, the last one
    // becomes 1.
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->childIndex = static_cast<int>(i);
    bs.structureDirty = true;
  } else if (st.placement == Placement::Standalone) {
    removeStandalone(st);
  }
  // The order follows who points at whom: the rigid body uses the shape, and a mesh shape reads
  // the mesh arrays.
  st.standalone.reset();
  st.shape.reset();
  st.mesh.reset();
  st.owner = nullptr;
  st.childIndex = -1;
  st.attached = nullptr;
  st.kinematic = false;
  st.placement = Placement::Pending;
}

// Builds the shape into locals and hands it over only at the end, so on false st keeps the shape
// it had. Also sets the volume that rebuildCompound uses to share out the mass.
bool Backend::buildShape(ColliderState& st) {
  const ColliderGeometry g = st.collider->geometry();
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<MeshData> mesh;
  switch (g.kind) {
    case ShapeKind::Box: {
      if (!finite(g.halfExtents)) {
        log::error("physics",
                   "BoxCollider on " + where(*st.collider) + " has a size that is not a number; it has no collision");
        return false;
      }
      const Vec3 h = glm::max(g.halfExtents, Vec3(kMinExtent));
      shape = std::make_unique<btBoxShape>(toBt(h));
      // Full box volume from half extents: 0.5 on each axis gives 8 * 0.125 = 1.
      st.volume = 8.0f * h.x * h.y * h.z;
      break;
    }
    case ShapeKind::Sphere: {
      // Checked before the clamp, because std::max with a NaN as first argument returns the NaN.
      if (!std::isfinite(g.radius)) {
        log::error("physics", "SphereCollider on " + where(*st.collider) +
                                  " has a radius that is not a number; it has no collision");
        return false;
      }
      const float r = std::max(g.radius, kMinExtent);
      shape = std::make_unique<btSphereShape>(r);
      st.volume = 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeKind::Capsule: {
      if (!std::isfinite(g.radius) || !std::isfinite(g.halfSegment)) {
        log::error("physics",
                   "capsule on " + where(*st.collider) + " has a size that is not a number; it has no collision");
        return false;
      }
      const float r = std::max(g.radius, kMinExtent);
      // Bullet's capsule height runs between the centres of the two caps. Radius 0.5 and
      // halfSegment 0.5 give height 1 and a total length of 2. With next to no segment, a sphere
      // does the same job.
      if (g.halfSegment > kMinExtent)
        shape = std::make_unique<btCapsuleShape>(r, 2.0f * g.halfSegment);
      else
        shape = std::make_unique<btSphereShape>(r);
      // Cylinder plus the two caps, which together make one sphere: radius 0.5 and halfSegment 0.5
      // give about 0.785 + 0.524 = 1.309.
      st.volume = kPi * r * r * 2.0f * g.halfSegment + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeKind::Mesh: {
      auto* mc = static_cast<MeshCollider*>(st.collider);
      const std::string problem = mc->validate();
      if (!problem.empty()) {
        log::error("physics", "MeshCollider on " + where(*st.collider) + ": " + problem + "; it has no collision");
        return false;
      }
      std::vector<Vec3> points;
      std::vector<int> tris;
      mc->triangles(points, tris);
      // Fails without a log line, unlike the cases above.
      if (tris.empty() || !finite(g.scale)) return false;  // nothing to collide with
      mesh = std::make_unique<MeshData>();
      mesh->vertices.reserve(points.size() * 3);
      for (const Vec3& p : points) {
        // The scale is baked into the vertices, which is why refreshCollider builds a new shape
        // when the scale changes.
        const Vec3 s = p * g.scale;
        mesh->vertices.insert(mesh->vertices.end(), {s.x, s.y, s.z});
      }
      mesh->indices = std::move(tris);
      // The array keeps raw pointers into indices and vertices. Both must be complete before this
      // line and must not grow afterwards, and MeshData must live as long as the shape.
      mesh->array = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(mesh->indices.size() / 3), mesh->indices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(points.size()), mesh->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      // The two flags ask for quantized bounds and for the tree to be built right away, so the
      // vertices must be final here.
      shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true, true);
      // Meshes never become part of a body's shape, so they need no share of its mass.
      st.volume = 0.0f;
      break;
    }
  }
  // Assigning the shape frees the old one while the old mesh arrays it reads still exist; the mesh
  // is replaced after it. The caller must already have taken the old shape out of the world.
  st.shape = std::move(shape);
  st.mesh = std::move(mesh);
  return true;
}

// Decides where a collider lives: part of a body's shape, a Bullet body of its own, or Unplaced
// when no shape can be built. A character controller is never attached to a body.
void Backend::placeCollider(ColliderState& st) {
  Collider& c = *st.collider;
  GameObject& o = *st.object;
  st.attached = st.controller ? nullptr : resolveBody(&o);
  // These values are what sync() compares later. They are recorded before the shape is built, so a
  // collider whose shape failed is also left alone until something changes.
  st.key = c.shapeKey();
  st.scale = o.lossyScale();
  st.trigger = c.isTrigger && !st.controller;
  st.layer = clampLayer(o.layer());
  st.parent = o.parent();
  st.root = o.root();
  st.poseVersion = o.poseVersion();
  st.hierarchySeen = GameObject::hierarchyVersion();
  if (!buildShape(st)) {
    st.placement = Placement::Unplaced;
    return;
  }
  const bool mesh = c.shapeKind() == ShapeKind::Mesh;
  // Only the body's child list changes here. The old shape is dropped and the body leaves the
  // world until refreshBody builds the new one, which also gives this child its place.
  if (st.attached && !st.trigger && !mesh) {
    BodyState& bs = *st.attached;
    takeOut(bs);
    if (bs.rb) bs.rb->setCollisionShape(bs.empty.get());
    bs.compound.reset();
    st.owner = &bs;
    st.childIndex = static_cast<int>(bs.children.size());
    bs.children.push_back(&st);
    bs.structureDirty = true;
    st.placement = Placement::Child;
    return;
  }
  if (st.attached && mesh && !st.attached->body->isKinematic)
    log::warn("physics", "MeshCollider on " + where(c) +
                             " is under a dynamic body; it follows the body but does not collide as part of it");
  const ColliderGeometry g = c.geometry();
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, st.shape.get());
  st.standalone = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *st.standalone;
  // A collider that rides on a body or belongs to a controller is expected to move. The others
  // start out static and turn kinematic at their first move.
  st.kinematic = st.attached != nullptr || st.controller;
  int flags = st.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (st.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  if (st.kinematic) rb.setActivationState(DISABLE_DEACTIVATION);
  // A pose that is not finite is replaced by the identity, since NaN bounds must not enter the
  // broadphase.
  const btTransform t =
      finite(g.position) && finite(g.rotation) ? toBt(g.position, g.rotation) : btTransform::getIdentity();
  rb.setWorldTransform(t);
  // Bullet derives a kinematic object's velocity from the gap between these two transforms; with
  // both equal it starts at rest.
  rb.setInterpolationWorldTransform(t);
  rb.setUserPointer(&st.info);
  st.info.layer = st.layer;
  st.info.layers = layerBit(st.layer);
  st.info.anySolid = !st.trigger;
  st.placement = Placement::Standalone;
  addStandalone(st);
}

// ---- keeping Bullet in step with the scene ----

btTransform Backend::childTransform(const ColliderState& st, BodyState& bs) const {
  // Bodies' children are refreshed one after another: work out the body's side once.
  const std::uint64_t pv = bs.object->poseVersion();
  // The cached transform goes stale when the object moves or when principal changes; whoever
  // changes principal must clear toPrincipalValid.
  if (!bs.toPrincipalValid || pv != bs.toPrincipalVersion) {
    // Leads from world space to the object's frame and on to the principal frame. Without
    // rotation, an object at x = 10 with its principal frame at x = 1 sees a collider at world x =
    // 12 at 12 - 10 - 1 = 1.
    bs.toPrincipal = bs.principal.inverse() * objectPose(*bs.object).inverse();
    bs.toPrincipalVersion = pv;
    bs.toPrincipalValid = true;
  }
  const ColliderGeometry g = st.collider->geometry();
  return bs.toPrincipal * toBt(g.position, g.rotation);
}

namespace {
// Distance in array entries. At i = 10 state 22 is requested, along with the object and collider
// of state 16, whose state was requested at i = 4. It affects speed only, not results.
constexpr std::size_t kSyncPrefetch = 6;
}  // namespace

// The order matters. Bodies are placed before colliders so that resolveBody finds them; colliders
// are refreshed before bodies because they mark the body's shape or bounds as dirty; joints come
// last because they need both bodies in the world.
void Backend::sync() {
  if (layersChanged_) readdAll();
  if (!pendingBodies_.empty()) {
    // The list is taken over and emptied first, so anything queued during the loop waits for the
    // next sync.
    const auto pending = std::move(pendingBodies_);
    pendingBodies_.clear();
    for (BodyState* bs : pending) placeBody(*bs);
  }
  if (!pendingColliders_.empty()) {
    const auto pending = std::move(pendingColliders_);
    pendingColliders_.clear();
    for (Collider* c : pending)
      if (c->state_ && c->state_->placement == Placement::Pending) placeCollider(*c->state_);
  }
  const std::size_t n = colliders_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Thousands of colliders, each on objects scattered in memory: the check below is a
    // string of cache misses, so the states are asked for two steps on, and their objects
    // (whose first line holds the pose version) and colliders one step on.
    if (i + 2 * kSyncPrefetch < n) {
      const char* later = reinterpret_cast<const char*>(colliders_[i + 2 * kSyncPrefetch].get());
      __builtin_prefetch(later);
      __builtin_prefetch(later + 64);
    }
    if (i + kSyncPrefetch < n) {
      const ColliderState& ahead = *colliders_[i + kSyncPrefetch];
      __builtin_prefetch(ahead.object);
      __builtin_prefetch(ahead.collider);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead.collider) + 64);
    }
    ColliderState& st = *colliders_[i];
    // Most colliders did not change since the last look: check that first, cheaply.
    const Collider& c = *st.collider;
    // Each condition matches a change that refreshCollider handles: pose, layer, trigger flag,
    // shape.
    if (st.placement != Placement::Pending && st.object->poseVersion() == st.poseVersion &&
        st.object->layer() == st.layer && (c.isTrigger && !st.controller) == st.trigger && c.shapeKey() == st.key)
      continue;
    refreshCollider(st);
  }
  // The same for the bodies: each state, its object and its settings lie apart.
  const std::size_t bodies = bodies_.size();
  for (std::size_t i = 0; i < bodies; ++i) {
    if (i + 2 * kSyncPrefetch < bodies) __builtin_prefetch(bodies_[i + 2 * kSyncPrefetch].get());
    if (i + kSyncPrefetch < bodies) {
      const BodyState& ahead = *bodies_[i + kSyncPrefetch];
      __builtin_prefetch(ahead.object);
      __builtin_prefetch(ahead.body);
    }
    refreshBody(*bodies_[i]);
  }
  for (std::size_t i = 0; i < joints_.size(); ++i) refreshJoint(*joints_[i]);
}

// Bullet asks the layer filter only when a pair is first made, so every object in the world leaves
// and enters again. Taking bodies out also drops their constraints, which the same sync restores
// at its end.
void Backend::readdAll() {
  layersChanged_ = false;
  for (auto& st : colliders_)
    if (st->inWorld) {
      removeStandalone(*st);
      addStandalone(*st);
    }
  for (auto& bs : bodies_)
    if (bs->inWorld) {
      takeOut(*bs);
      putIn(*bs);
    }
}

// Brings one collider up to date, from the changes that need a new placement down to a plain move.
// The early cases return at once because placeCollider records a complete new snapshot.
void Backend::refreshCollider(ColliderState& st) {
  Collider& c = *st.collider;
  GameObject& o = *st.object;
  if (st.placement == Placement::Pending) {
    placeCollider(st);
    return;
  }
  const Collider::ShapeKey key = c.shapeKey();
  const std::uint64_t pv = o.poseVersion();
  const bool moved = pv != st.poseVersion;
  bool rebuild = !(key == st.key);
  Vec3 scale = st.scale;
  if (moved && !st.controller) {
    scale = o.lossyScale();
    if (scale != st.scale) rebuild = true;
  }
  if (st.placement == Placement::Unplaced) {
    // A broken shape is tried again only once it is changed.
    if (rebuild) {
      st.placement = Placement::Pending;
      placeCollider(st);
    } else {
      // Records the pose so that the cheap test in sync() passes again for an object that has
      // merely moved.
      st.poseVersion = pv;
    }
    return;
  }
  const bool trigger = c.isTrigger && !st.controller;
  // Switching the flag can turn a part of a body into a standalone object or the other way round,
  // so the collider is placed from scratch.
  if (trigger != st.trigger) {
    detachCollider(st);
    placeCollider(st);
    return;
  }
  // Whether it still rides on the same body: asked again only after some object anywhere
  // changed parent, since the walk up the tree would otherwise run for every moving bone.
  const std::uint64_t hierarchy = GameObject::hierarchyVersion();
  // The version is global: an unchanged value proves that no object changed parent since the last
  // look, and the walk can be skipped.
  if (moved && st.placement == Placement::Child && st.hierarchySeen != hierarchy) {
    bool under = false;
    for (const GameObject* p = &o; p && !under; p = p->parent()) under = p == st.owner->object;
    if (!under) {
      detachCollider(st);
      placeCollider(st);
      return;
    }
    st.hierarchySeen = hierarchy;
  }
  if (moved && st.placement == Placement::Standalone && !st.controller && st.hierarchySeen != hierarchy) {
    if (o.parent() != st.parent || o.root() != st.root) {
      st.parent = o.parent();
      st.root = o.root();
      if (resolveBody(&o) != st.attached) {
        detachCollider(st);
        placeCollider(st);
        return;
      }
    }
    st.hierarchySeen = hierarchy;
  }
  if (rebuild) {
    st.key = key;
    st.scale = scale;
    if (st.placement == Placement::Child) {
      BodyState& bs = *st.owner;
      // This must happen before buildShape, which frees the old shape: the compound points at it,
      // and in a body of one collider the rigid body does so directly.
      takeOut(bs);
      bs.rb->setCollisionShape(bs.empty.get());
      bs.compound.reset();
      bs.structureDirty = true;
      if (!buildShape(st)) {
        detachCollider(st);
        // detachCollider leaves Pending, which would be tried again on each sync; Unplaced waits
        // until the shape changes.
        st.placement = Placement::Unplaced;
        return;
      }
    } else {
      // The rigid body is kept and only its shape is swapped, while it is out of the world.
      removeStandalone(st);
      if (!buildShape(st)) {
        st.standalone.reset();
        st.placement = Placement::Unplaced;
        return;
      }
      st.standalone->setCollisionShape(st.shape.get());
      // The centre and axis are part of the shape's frame.
      const ColliderGeometry g = c.geometry();
      if (finite(g.position) && finite(g.rotation)) {
        st.standalone->setWorldTransform(toBt(g.position, g.rotation));
        st.standalone->setInterpolationWorldTransform(st.standalone->getWorldTransform());
      }
      addStandalone(st);
    }
  }
  const int layer = clampLayer(o.layer());
  if (layer != st.layer) {
    st.layer = layer;
    if (st.placement == Placement::Child) {
      st.owner->structureDirty = true;  // the query prefilter is rebuilt with the compound
      takeOut(*st.owner);
    } else {
      st.info.layer = layer;
      st.info.layers = layerBit(layer);
      // Leaving and entering makes Bullet ask the layer filter again with the new layer.
      removeStandalone(st);
      addStandalone(st);
    }
  }
  if (!moved) return;
  st.poseVersion = pv;
  if (st.placement == Placement::Child) {
    BodyState& bs = *st.owner;
    // The coming rebuild reads the pose of each child itself.
    if (bs.structureDirty) return;
    if (bs.compound) {
      // The last argument puts off recomputing the compound's bounds; aabbDirty has refreshBody do
      // it once, however many children moved.
      bs.compound->updateChildTransform(st.childIndex, childTransform(st, bs), false);
      bs.aabbDirty = true;
    } else {
      // A body of one collider is framed on it: the frame follows the collider.
      const ColliderGeometry g = c.geometry();
      const btTransform principal = objectPose(*bs.object).inverse() * toBt(g.position, g.rotation);
      // Rounding alone (the body's object moved, taking the collider along) is no change.
      const btQuaternion q = principal.getRotation(), was = bs.principal.getRotation();
      // q and -q are the same rotation, so the smaller of the two distances counts. The limit
      // applies to squared values: 1e-10 means about 1e-5 in length.
      const float turned = std::min((q - was).length2(), (q + was).length2());
      if ((principal.getOrigin() - bs.principal.getOrigin()).length2() > 1e-10f || turned > 1e-10f) {
        bs.principal = principal;
        bs.toPrincipalValid = false;
        // Tells refreshBody to set the body's pose again and drop its joints.
        bs.frameMoved = true;
      }
    }
    return;
  }
  const ColliderGeometry g = c.geometry();
  if (!finite(g.position) || !finite(g.rotation)) {
    log::error("physics",
               "collider on " + where(c) + " was moved to a pose that is not a number; it stays where it was");
    return;
  }
  const btTransform t = toBt(g.position, g.rotation);
  btRigidBody& rb = *st.standalone;
  if (!st.kinematic && !st.trigger) {
    // A static collider that starts moving moves as a kinematic object from now on, so it
    // pushes bodies instead of teleporting through them.
    removeStandalone(st);
    st.kinematic = true;
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
    // This first move is still a jump, because both transforms are set. Velocity comes only from
    // the moves after it.
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    addStandalone(st);
    return;
  }
  // For a kinematic object the interpolation transform stays at the old pose, and Bullet divides
  // the gap by the step: 0.1 units in 0.02 s gives a speed of 5.
  rb.setWorldTransform(t);
  // Only kinematic objects get a velocity out of the move; the character capsule is
  // moved through controllerMoved, so a jump of its object here is a teleport.
  if (st.trigger || st.controller || !st.kinematic) rb.setInterpolationWorldTransform(t);
  // Bullet was told not to refresh the bounds of inactive objects, so the new ones are passed on
  // by hand.
  if (st.inWorld) dynamics_.updateSingleAabb(&rb);
}

// Compares the Rigidbody's settings with the cached ones and applies them if any differ. Returns
// true only when the kinematic mode changed or force is set; refreshBody then sets the pose
// afresh.
bool Backend::applySettings(BodyState& bs, bool force) {
  Rigidbody& r = *bs.body;
  float mass = r.mass;
  // Written as a negated test because any comparison with NaN is false, so NaN falls back too.
  // Infinity needs the second test.
  if (!(mass >= 1.0e-4f) || !std::isfinite(mass)) {
    if (mass != bs.mass)
      log::warn("physics",
                "Rigidbody on \"" + bs.object->path() + "\" has mass " + std::to_string(mass) + "; using 0.0001");
    mass = 1.0e-4f;
  }
  const bool kinematic = r.isKinematic;
  const bool modeChanged = force || kinematic != bs.kinematic;
  if (!modeChanged && mass == bs.mass && r.useGravity == bs.useGravity && r.freezeRotation == bs.freezeRotation &&
      r.continuousCollision == bs.continuous)
    return false;
  // Bullet chooses a body's collision group from its flags when it is added, so a body that
  // changes mode must leave the world and enter again.
  if (modeChanged) takeOut(bs);
  btRigidBody& rb = *bs.rb;
  if (kinematic) {
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    // inertia is stored per unit of mass, so a new mass needs no new shape: 0.1 per unit at mass 2
    // gives 0.2.
    rb.setMassProps(mass, bs.inertia * mass);
    if (modeChanged) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      rb.forceActivationState(ACTIVE_TAG);
      rb.setDeactivationTime(0.0f);
    }
    rb.activate(true);
  }
  // Bullet caches the inverse inertia in world axes, and setMassProps alone does not refresh it.
  rb.updateInertiaTensor();
  if (!kinematic && r.useGravity) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(toBt(gravity_));
  } else {
    // The flag stops the world from writing its own gravity over the zero set below.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  // A factor of zero keeps torques and contacts from turning the body.
  rb.setAngularFactor(r.freezeRotation ? 0.0f : 1.0f);
  if (r.continuousCollision && !bs.children.empty()) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    // The thinnest side sets the sweep: half extents 1, 0.2 and 0.5 give 0.2, so a move of more
    // than 0.1 in a step is swept with a sphere of radius 0.1.
    const float size = std::max(kMinExtent, std::min({half.x(), half.y(), half.z()}));
    rb.setCcdMotionThreshold(size * 0.5f);
    rb.setCcdSweptSphereRadius(size * 0.5f);
  } else {
    rb.setCcdMotionThreshold(0.0f);
    rb.setCcdSweptSphereRadius(0.0f);
  }
  bs.mass = mass;
  bs.kinematic = kinematic;
  bs.useGravity = r.useGravity;
  bs.freezeRotation = r.freezeRotation;
  bs.continuous = r.continuousCollision;
  return modeChanged;
}

// Rebuilds a body's shape from its children and finds principal, the frame at the centre of mass
// along the main inertia axes, given in the object's frame. Bullet needs bodies framed that way:
// the body's pose is the object's pose times principal, and writeBack undoes it.
void Backend::rebuildCompound(BodyState& bs) {
  takeOut(bs);
  bs.toPrincipalValid = false;
  bs.rb->setCollisionShape(bs.empty.get());
  bs.compound.reset();
  const btTransform objPose = objectPose(*bs.object);
  const btTransform toObject = objPose.inverse();
  const std::size_t n = bs.children.size();
  float mass = bs.body->mass;
  // The same fallback as in applySettings, since the mass is divided by below and must be above
  // zero.
  if (!(mass >= 1.0e-4f) || !std::isfinite(mass)) mass = 1.0e-4f;
  bs.info.layers = 0;
  bs.info.anySolid = n > 0;
  bs.info.layer = clampLayer(bs.object->layer());
  if (n == 0) {
    bs.principal = btTransform::getIdentity();
    bs.inertia = btVector3(0.1f, 0.1f, 0.1f);  // a solid ball of radius 0.5, per unit of mass
  } else if (n == 1) {
    // One collider: the body is that shape, framed on it. Cheaper than a compound, and
    // Bullet's swept tests for fast bodies only work on plain convex shapes.
    ColliderState& child = *bs.children.front();
    const ColliderGeometry g = child.collider->geometry();
    bs.principal = toObject * toBt(g.position, g.rotation);
    // Asked for mass 1, which gives the per-unit value that applySettings multiplies by the real
    // mass.
    child.shape->calculateLocalInertia(1.0f, bs.inertia);
    child.childIndex = 0;
    child.poseVersion = child.object->poseVersion();
    bs.info.layers = layerBit(child.layer);
    bs.rb->setCollisionShape(child.shape.get());
  } else {
    // A temporary compound in the object's frame, used only to find the principal frame; the final
    // one is built relative to that.
    btCompoundShape placed(false, static_cast<int>(n));
    std::vector<btScalar> masses(n);
    float volume = 0.0f;
    for (std::size_t i = 0; i < n; ++i) volume += bs.children[i]->volume;
    for (std::size_t i = 0; i < n; ++i) {
      ColliderState& child = *bs.children[i];
      const ColliderGeometry g = child.collider->geometry();
      placed.addChildShape(toObject * toBt(g.position, g.rotation), child.shape.get());
      // Mass is shared by volume: volumes 1 and 3 in a body of mass 8 get 2 and 6. Without any
      // volume the shares are equal.
      masses[i] = volume > 0.0f ? mass * child.volume / volume : mass / static_cast<float>(n);
      child.poseVersion = child.object->poseVersion();
      bs.info.layers |= layerBit(child.layer);
    }
    btTransform principal;
    btVector3 inertia;
    placed.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // If the result is not finite, the body is framed on its object and gets the compound's
    // approximate inertia.
    if (!std::isfinite(principal.getOrigin().length2()) || !std::isfinite(inertia.length2())) {
      principal.setIdentity();
      placed.calculateLocalInertia(mass, inertia);
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
    const btTransform toPrincipal = principal.inverse();
    for (std::size_t i = 0; i < n; ++i) {
      // Added in the order of children, so Bullet's child index and childIndex agree.
      compound->addChildShape(toPrincipal * placed.getChildTransform(static_cast<int>(i)), bs.children[i]->shape.get());
      bs.children[i]->childIndex = static_cast<int>(i);
    }
    bs.principal = principal;
    // Back to a value per unit of mass: 4 at mass 8 is stored as 0.5. absolute() makes sure no
    // component is negative.
    bs.inertia = (inertia / mass).absolute();
    bs.compound = std::move(compound);
    bs.rb->setCollisionShape(bs.compound.get());
  }
  const btTransform t = objPose * bs.principal;
  bs.rb->setWorldTransform(t);
  bs.rb->setInterpolationWorldTransform(t);
  bs.poseVersion = bs.object->poseVersion();
  bs.structureDirty = false;
  bs.aabbDirty = false;
  // Forced, because mass properties and sweep size depend on the new shape. It must run before
  // putIn, since the flags it sets decide the collision group.
  applySettings(bs, true);
  putIn(bs);
  dynamics_.updateSingleAabb(bs.rb.get());
}

// Settles what the collider pass left open for this body: a full rebuild if its parts changed,
// otherwise settings, bounds, pose and layer, and finally its return to the world.
void Backend::refreshBody(BodyState& bs) {
  if (!bs.placed) return;
  if (bs.structureDirty) {
    rebuildCompound(bs);
    return;
  }
  const bool modeChanged = applySettings(bs, false);
  bool bounds = false;
  if (bs.aabbDirty && bs.compound) {
    bs.compound->recalculateLocalAabb();
    bs.aabbDirty = false;
    bounds = true;
  }
  const std::uint64_t pv = bs.object->poseVersion();
  // writeBack records the version it produced, so a different one means that something else moved
  // the object.
  if (pv != bs.poseVersion || modeChanged || bs.frameMoved) {
    if (bs.frameMoved) dropJointsOf(bs);  // their frames are in the body's frame
    bs.frameMoved = false;
    bs.poseVersion = pv;
    const btTransform t = objectPose(*bs.object) * bs.principal;
    btRigidBody& rb = *bs.rb;
    rb.setWorldTransform(t);
    // A kinematic body gets its velocity from the move; a dynamic one is teleported.
    if (!bs.kinematic || modeChanged) rb.setInterpolationWorldTransform(t);
    if (!bs.kinematic) rb.activate(true);
    bounds = true;
    // Moved under another parent: bodies are written back parents first.
    int depth = 0;
    for (const GameObject* p = bs.object->parent(); p; p = p->parent()) ++depth;
    if (depth != bs.depth) {
      bs.depth = depth;
      writeOrderDirty_ = true;
    }
  }
  const int layer = clampLayer(bs.object->layer());
  // Taken out so that putIn below makes Bullet ask the layer filter again.
  if (layer != bs.info.layer) {
    bs.info.layer = layer;
    takeOut(bs);
  }
  // Also brings back bodies that a collider change or applySettings took out earlier in this sync.
  if (!bs.inWorld) putIn(bs);
  if (bounds) dynamics_.updateSingleAabb(bs.rb.get());
}

// Keeps a joint's constraint if bodies, revisions and settings are the same as when it was built;
// otherwise it is removed and built anew. A joint whose bodies are not ready has no constraint and
// is tried again at each sync.
void Backend::refreshJoint(JointState& js) {
  CharacterJoint& j = *js.joint;
  auto removeConstraint = [&] {
    if (js.constraint) dynamics_.removeConstraint(js.constraint.get());
    js.constraint.reset();
    js.a = js.b = nullptr;
  };
  BodyState* a = nullptr;
  if (auto it = bodyByObject_.find(&j.gameObject()); it != bodyByObject_.end() && it->second->inWorld) a = it->second;
  if (!a) {
    // Warns once, and only if the object has no Rigidbody at all, not when its body is merely out
    // of the world.
    if (!js.warned && !bodyByObject_.count(&j.gameObject())) {
      log::warn("physics",
                "CharacterJoint on \"" + j.gameObject().path() + "\" has no Rigidbody on its object; it joins nothing");
      js.warned = true;
    }
    removeConstraint();
    return;
  }
  // A null b from here on means that the joint holds its object to the fixed world.
  BodyState* b = nullptr;
  if (Rigidbody* other = j.connectedBody.get()) {
    b = other->state_;
    if (b == a) {
      if (!js.warned)
        log::warn("physics", "CharacterJoint on \"" + j.gameObject().path() + "\" is connected to its own body");
      js.warned = true;
      removeConstraint();
      return;
    }
    if (!b || !b->inWorld) {
      removeConstraint();
      return;
    }
  } else if (j.connectedBody.stale()) {
    removeConstraint();  // the connected body is gone: the joint holds nothing
    return;
  }
  const float key[9] = {j.lowTwistLimit,
                        j.highTwistLimit,
                        j.swing1Limit,
                        j.swing2Limit,
                        j.anchor.x,
                        j.anchor.y,
                        j.anchor.z,
                        j.enableCollision ? 1.0f : 0.0f,
                        j.axis.x + 3 * j.axis.y + 9 * j.axis.z};
  if (js.constraint && js.a == a && js.b == b && js.revA == a->revision && (!b || js.revB == b->revision) &&
      std::equal(std::begin(key), std::end(key), std::begin(js.key)))
    return;
  removeConstraint();
  // The rest pose is taken once per connected body. A rebuild for another reason keeps it, so the
  // limits are still measured from the original pose and not from the current one.
  if (!j.restCaptured_ || !(j.restBody_ == j.connectedBody)) j.captureRest();

  // The joint frame in this object's frame: twist about x, swing1 about y.
  Vec3 x = glm::length(j.axis) > 1e-6f ? glm::normalize(j.axis) : Vec3(1, 0, 0);
  // Removes the part of swingAxis that lies along the twist axis: axis (1, 0, 0) with swing (1, 1,
  // 0) leaves (0, 1, 0).
  Vec3 y = j.swingAxis - x * glm::dot(j.swingAxis, x);
  // With swingAxis parallel to the twist axis or zero, nothing is left, so a perpendicular is made
  // up. The helper vector changes when x is nearly vertical, because a cross product of
  // near-parallel vectors vanishes.
  if (glm::length(y) < 1e-4f) y = std::abs(x.y) < 0.9f ? glm::cross(Vec3(0, 1, 0), x) : glm::cross(Vec3(1, 0, 0), x);
  y = glm::normalize(y);
  const Vec3 z = glm::cross(x, y);
  // Limits are in degrees: with both swings under half a degree, only the twist is left.
  const bool hinge = std::abs(j.swing1Limit) < 0.5f && std::abs(j.swing2Limit) < 0.5f;
  // A hinge turns about its frame's z, a cone-twist twists about its frame's x.
  const Vec3 c0 = hinge ? y : x, c1 = hinge ? z : y, c2 = hinge ? x : z;
  // The constructor takes its values row by row, so the three axes end up as columns. The hinge
  // order y, z, x is a cyclic turn of x, y, z and stays right-handed.
  const btMatrix3x3 basis(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
  // Bullet's frames carry no scale, so the anchor is scaled here.
  const Vec3 scale = glm::abs(j.gameObject().lossyScale());
  const btTransform jointInA(basis, toBt(j.anchor * scale));
  const btTransform rest(toBt(j.restRotation_), toBt(j.restPosition_));
  // Moves the joint frame from the object's frame to the rigid body's, which sits at the principal
  // frame.
  const btTransform frameA = a->principal.inverse() * jointInA;
  // rest leads from this object's frame into the connected object's frame, or into the world if
  // there is none. At the rest pose both joint frames therefore coincide.
  btTransform frameB = (b ? b->principal.inverse() : btTransform::getIdentity()) * rest * jointInA;
  btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
  // The two limits may be given in either order.
  const float low = std::min(j.lowTwistLimit, j.highTwistLimit), high = std::max(j.lowTwistLimit, j.highTwistLimit);
  if (hinge) {
    auto h = std::make_unique<btHingeConstraint>(*a->rb, rbB, frameA, frameB, false);
    h->setLimit(radians(low), radians(high));
    js.constraint = std::move(h);
  } else {
    // Bullet's twist limit is symmetric: centre it by turning B's frame to the middle.
    const float mid = radians(0.5f * (low + high));
    // Limits of -20 and 70 degrees have their middle at 25, so the frame turns by 25 and the limit
    // below becomes 45 to each side.
    frameB = frameB * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
    auto cone = std::make_unique<btConeTwistConstraint>(*a->rb, rbB, frameA, frameB);
    // Bullet's swing span 1 is about z, span 2 about y.
    cone->setLimit(radians(std::max(0.5f, std::abs(j.swing2Limit))), radians(std::max(0.5f, std::abs(j.swing1Limit))),
                   radians(std::max(0.5f, 0.5f * (high - low))));
    js.constraint = std::move(cone);
  }
  dynamics_.addConstraint(js.constraint.get(), !j.enableCollision);
  // A sleeping body would not react to the new constraint.
  a->rb->activate(true);
  if (b) b->rb->activate(true);
  js.a = a;
  js.b = b;
  js.revA = a->revision;
  js.revB = b ? b->revision : -1;
  std::copy(std::begin(key), std::end(key), std::begin(js.key));
}

// ---- stepping ----

void Backend::applyPending(BodyState& bs, float dt) {
  Rigidbody& r = *bs.body;
  btRigidBody& rb = *bs.rb;
  const Vec3 zero(0.0f);
  bool any = false;
  // Set velocities come first, so that queued impulses and velocity changes add to them and are
  // not overwritten.
  if (r.setVelocity_) {
    rb.setLinearVelocity(toBt(*r.setVelocity_));
    any = true;
  }
  if (r.setAngularVelocity_) {
    rb.setAngularVelocity(toBt(*r.setAngularVelocity_));
    any = true;
  }
  if (r.pendingForce_ != zero) {
    rb.applyCentralForce(toBt(r.pendingForce_));
    any = true;
  }
  if (r.pendingTorque_ != zero) {
    rb.applyTorque(toBt(r.pendingTorque_));
    any = true;
  }
  if (r.pendingImpulse_ != zero) {
    rb.applyCentralImpulse(toBt(r.pendingImpulse_));
    any = true;
  }
  if (r.pendingAngularImpulse_ != zero) {
    rb.applyTorqueImpulse(toBt(r.pendingAngularImpulse_));
    any = true;
  }
  // Accelerations and velocity changes ignore mass, unlike forces and impulses. An acceleration of
  // 10 over 0.02 s plus a change of 1 adds 1.2.
  const Vec3 dv = r.pendingVelocityChange_ + r.pendingAcceleration_ * dt;
  if (dv != zero) {
    rb.setLinearVelocity(rb.getLinearVelocity() + toBt(dv));
    any = true;
  }
  const Vec3 dw = r.pendingAngularVelocityChange_ + r.pendingAngularAcceleration_ * dt;
  if (dw != zero) {
    // Writing the velocity directly goes around the angular factor, so it is applied by hand: a
    // body with frozen rotation gains nothing.
    rb.setAngularVelocity(rb.getAngularVelocity() + toBt(dw) * rb.getAngularFactor());
    any = true;
  }
  // Only real input wakes the body; with nothing queued a sleeping one stays asleep.
  if (any) rb.activate(true);
}

// Advances the scene by exactly one step. dt must be above zero, since the damping formula divides
// by it.
void Backend::step(float dt) {
  sync();
  if (writeOrderDirty_) {
    writeOrder_.clear();
    for (auto& bs : bodies_)
      if (bs->placed) writeOrder_.push_back(bs.get());
    // Parents first: writing a parent's pose moves the objects of the bodies below it.
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                     [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
    writeOrderDirty_ = false;
  }
  for (auto& bsp : bodies_) {
    BodyState& bs = *bsp;
    // A body outside the world keeps its queued input until it is back.
    if (!bs.inWorld) continue;
    Rigidbody& r = *bs.body;
    if (!bs.kinematic) {
      applyPending(bs, dt);
      if (r.drag != bs.drag || r.angularDrag != bs.angularDrag || dt != bs.dampingDt) {
        // drag scales velocity by 1 / (1 + drag dt) per step; Bullet damps by (1 - d)^dt.
        auto damping = [dt](float drag) {
          const float d = std::max(0.0f, std::isfinite(drag) ? drag : 0.0f);
          // Drag 1 at dt 0.02 should leave 1 / 1.02 = 0.9804 of the speed. That to the power of 50
          // is 0.3715, so d is 0.6285, and Bullet's (1 - d)^0.02 gives 0.9804 again.
          return std::clamp(1.0f - std::pow(1.0f / (1.0f + dt * d), 1.0f / dt), 0.0f, 1.0f);
        };
        bs.rb->setDamping(damping(r.drag), damping(r.angularDrag));
        bs.drag = r.drag;
        bs.angularDrag = r.angularDrag;
        bs.dampingDt = dt;
      }
      // Saved before the solver changes them, so that a collision event can report the speed of
      // the impact and not what is left after it.
      bs.preLinear = bs.rb->getLinearVelocity();
      bs.preAngular = bs.rb->getAngularVelocity();
    }
    // Cleared for kinematic bodies too, so input queued for them does not burst out when they turn
    // dynamic.
    r.setVelocity_.reset();
    r.setAngularVelocity_.reset();
    r.pendingForce_ = r.pendingTorque_ = r.pendingImpulse_ = r.pendingAngularImpulse_ = Vec3(0.0f);
    r.pendingVelocityChange_ = r.pendingAngularVelocityChange_ = Vec3(0.0f);
    r.pendingAcceleration_ = r.pendingAngularAcceleration_ = Vec3(0.0f);
  }
  // With zero substeps Bullet runs a single step of length dt and carries no remainder over to the
  // next call.
  dynamics_.stepSimulation(dt, 0, dt);
  writeBack();
  // Triggers and meshes that ride on dynamic bodies follow them before overlaps are asked.
  for (auto& st : colliders_)
    if (st->placement == Placement::Standalone && st->attached && st->attached->dynamic() &&
        st->object->poseVersion() != st->poseVersion)
      refreshCollider(*st);
  // All events are collected before the first is sent, since handlers may add or remove colliders
  // and would disturb the loops that collect them.
  std::vector<Event> events;
  collectTriggers(events);
  collectContacts(events);
  dispatch(events);
}

// Copies the poses of dynamic bodies to their objects, in the parents-first order that step()
// prepared.
void Backend::writeBack() {
  for (BodyState* bs : writeOrder_) {
    if (!bs->inWorld || bs->kinematic) continue;
    GameObject& o = *bs->object;
    // A sleeping body is normally left alone. If its object's version differs, for example because
    // a parent was written earlier in this loop, its own world pose is written again.
    if (!bs->rb->isActive() && o.poseVersion() == bs->poseVersion) continue;
    const btTransform t = bs->rb->getWorldTransform() * bs->principal.inverse();
    const Vec3 p = toVec(t.getOrigin());
    const Quat q = toQuat(t.getRotation());
    if (!finite(p) || !finite(q)) {
      log::error("physics", "body on \"" + o.path() + "\" left the simulation's range; its object keeps its last pose");
      continue;
    }
    o.setPositionAndRotation(p, glm::normalize(q));
    // Recorded so that the next sync does not take this write for a teleport. The children moved
    // along with the object, so their versions are recorded too.
    bs->poseVersion = o.poseVersion();
    for (ColliderState* child : bs->children) child->poseVersion = child->object->poseVersion();
  }
}

// Velocity of a point on a rigid body: linear plus angular cross the arm from the centre of mass.
// Linear (1, 0, 0) and angular (0, 0, 2) at one unit along x give (1, 2, 0). Objects that do not
// move give zero.
Vec3 Backend::velocityAt(const ObjectInfo& info, const Vec3& point) const {
  const btRigidBody* rb = nullptr;
  btVector3 lin(0, 0, 0), ang(0, 0, 0);
  if (info.body && info.body->rb) {
    rb = info.body->rb.get();
    if (info.body->dynamic()) {
      lin = info.body->preLinear;
      ang = info.body->preAngular;
    } else {
      lin = rb->getLinearVelocity();
      ang = rb->getAngularVelocity();
    }
  } else if (info.standalone && info.standalone->kinematic && info.standalone->standalone) {
    rb = info.standalone->standalone.get();
    lin = rb->getLinearVelocity();
    ang = rb->getAngularVelocity();
  }
  if (!rb) return Vec3(0.0f);
  return toVec(lin + ang.cross(toBt(point) - rb->getCenterOfMassPosition()));
}

Backend::Event Backend::makeEvent(EventType type, Collider* a, Collider* b) const {
  Event e{type, a, b, nullptr, nullptr};
  // Gives the body's object only if it is not the collider's own, so that dispatch does not tell
  // one object twice.
  auto bodyObject = [](Collider* c) -> GameObject* {
    if (!c->state_ || !c->state_->attached) return nullptr;
    GameObject* o = c->state_->attached->object;
    return o == &c->gameObject() ? nullptr : o;
  };
  e.aBody = bodyObject(a);
  e.bBody = bodyObject(b);
  return e;
}

// Asks Bullet what each trigger overlaps and compares the pairs with those of the last step. Two
// overlapping triggers find each other from both sides; the ordered key makes them one pair.
void Backend::collectTriggers(std::vector<Event>& events) {
  std::map<PairKey, TriggerPair> now;
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    ColliderState& st = *colliders_[i];
    if (st.placement != Placement::Standalone || !st.trigger || !st.inWorld) continue;
    TriggerProbe probe(st.standalone.get());
    dynamics_.contactTest(st.standalone.get(), probe);
    for (Collider* other : probe.found) {
      const ColliderState* os = other->state_;
      if (!os || other == st.collider) continue;
      // Two colliders that never move cannot start or stop touching: no events between them.
      if (!st.attached && !os->attached && !os->controller) continue;
      if (st.attached && st.attached == os->attached) continue;  // parts of one body
      // contactTest does not go through the layer filter, so the layers are checked here, with
      // each collider's own layer.
      if (layerCollisionIgnored(st.layer, os->layer)) continue;
      const PairKey k = keyOf(st.collider, other);
      if (!now.count(k)) now.emplace(k, TriggerPair{st.collider, other});
    }
  }
  // A new pair gets Enter and Stay in the same step, and a lasting one gets Stay alone.
  for (const auto& [k, p] : now) {
    if (!triggerPairs_.count(k)) events.push_back(makeEvent(EventType::TriggerEnter, p.a.get(), p.b.get()));
    events.push_back(makeEvent(EventType::TriggerStay, p.a.get(), p.b.get()));
  }
  // Pairs that are gone get their exit here, unless one side no longer exists.
  for (const auto& [k, p] : triggerPairs_)
    if (!now.count(k) && p.a && p.b) events.push_back(makeEvent(EventType::TriggerExit, p.a.get(), p.b.get()));
  triggerPairs_ = std::move(now);
}

// Reads the contacts left by the step and reduces them to one entry per collider pair. Only pairs
// with at least one dynamic body count.
void Backend::collectContacts(std::vector<Event>& events) {
  std::map<PairKey, ContactPair> now;
  const int manifolds = dispatcher_.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // Picks the deepest point within the slop, since a manifold can also hold points that are
    // still apart: of 0.02, 0.005 and -0.001 the last wins. If none is close enough, best stays -1
    // and the manifold is skipped.
    int best = -1;
    float bestDistance = kContactSlop;
    for (int k = 0; k < points; ++k) {
      const float d = m->getContactPoint(k).getDistance();
      if (d <= bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    if (best < 0) continue;
    const btManifoldPoint& cp = m->getContactPoint(best);
    const ObjectInfo* i0 = infoOf(m->getBody0());
    const ObjectInfo* i1 = infoOf(m->getBody1());
    if (!i0 || !i1) continue;
    const bool dynamic0 = i0->body && i0->body->dynamic(), dynamic1 = i1->body && i1->body->dynamic();
    if (!dynamic0 && !dynamic1) continue;
    Collider* c0 = i0->colliderAt(cp.m_index0);
    Collider* c1 = i1->colliderAt(cp.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    const PairKey k = keyOf(c0, c1);
    // Two colliders may share several manifolds; the first one that counts describes the contact.
    if (now.count(k)) continue;
    const Vec3 on0 = toVec(cp.getPositionWorldOnA()), on1 = toVec(cp.getPositionWorldOnB());
    const Vec3 normal = toVec(cp.m_normalWorldOnB);  // from body 1 toward body 0
    // Both velocities are taken at the same point, so the difference is free of any offset between
    // the two surfaces.
    const Vec3 relative = velocityAt(*i0, on1) - velocityAt(*i1, on1);
    ContactPair p;
    // a is the collider with the smaller id, whatever order Bullet used. If the sides swap, the
    // points swap and the vectors change sign, so the normal runs from b toward a and the velocity
    // is a's relative to b.
    const bool firstIsA = k.a == packId(*c0);
    p.a = firstIsA ? c0 : c1;
    p.b = firstIsA ? c1 : c0;
    p.pointOnA = firstIsA ? on0 : on1;
    p.pointOnB = firstIsA ? on1 : on0;
    p.normal = firstIsA ? normal : -normal;
    p.relativeVelocity = firstIsA ? relative : -relative;
    now.emplace(k, p);
  }
  // Collisions have no stay event: a pair already present in the last step is passed over.
  for (const auto& [k, p] : now)
    if (!contactPairs_.count(k)) {
      Event e = makeEvent(EventType::CollisionEnter, p.a.get(), p.b.get());
      e.pointOnA = p.pointOnA;
      e.pointOnB = p.pointOnB;
      e.normal = p.normal;
      e.relativeVelocity = p.relativeVelocity;
      events.push_back(e);
    }
  for (const auto& [k, p] : contactPairs_)
    if (!now.count(k) && p.a && p.b) events.push_back(makeEvent(EventType::CollisionExit, p.a.get(), p.b.get()));
  contactPairs_ = std::move(now);
}

// Sends each event to both sides and, on each side, to the collider's object and its body's
// object. Handlers may destroy any of them, so the pointers are fetched from the handles again as
// the loop goes on.
void Backend::dispatch(const std::vector<Event>& events) {
  for (const Event& e : events) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    const bool exit = e.type == EventType::TriggerExit || e.type == EventType::CollisionExit;
    // A collider that left during an earlier handler already sent its exits.
    if (!exit && (!a->state_ || !b->state_)) continue;
    for (int side = 0; side < 2; ++side) {
      const Handle<Collider> self = side == 0 ? e.a : e.b;
      const Handle<Collider> other = side == 0 ? e.b : e.a;
      const Handle<GameObject> bodyObject = side == 0 ? e.aBody : e.bBody;
      const float sign = side == 0 ? 1.0f : -1.0f;
      Collider* s = self.get();
      if (!s) continue;
      GameObject* targets[2] = {&s->gameObject(), bodyObject.get()};
      for (GameObject* target : targets) {
        if (!target) continue;
        switch (e.type) {
          case EventType::TriggerEnter:
          case EventType::TriggerStay:
          case EventType::TriggerExit:
            notifyObject<TriggerListener>(target, [&](TriggerListener& l) {
              Collider* o = other.get();
              // The other collider may have gone since the previous listener ran; false stops the
              // delivery to this object.
              if (!o) return false;
              if (e.type == EventType::TriggerEnter)
                l.onTriggerEnter(*o);
              else if (e.type == EventType::TriggerStay)
                l.onTriggerStay(*o);
              else
                l.onTriggerExit(*o);
              return true;
            });
            break;
          case EventType::CollisionEnter:
          case EventType::CollisionExit:
            notifyObject<CollisionListener>(target, [&](CollisionListener& l) {
              Collider* o = other.get();
              if (!o) return false;
              Collision c;
              c.collider = o;
              c.rigidbody = o->attachedRigidbody();
              c.gameObject = &o->gameObject();
              c.point = side == 0 ? e.pointOnB : e.pointOnA;
              // The sign gives each side its own view: the normal points toward the receiver, and
              // the velocity is the receiver's relative to the other. If one side gets (0, -3, 0),
              // the other gets (0, 3, 0), and both get speed 3.
              c.normal = e.normal * sign;
              c.relativeVelocity = e.relativeVelocity * sign;
              c.relativeSpeed = glm::length(e.relativeVelocity);
              if (e.type == EventType::CollisionEnter)
                l.onCollisionEnter(c);
              else
                l.onCollisionExit(c);
              return true;
            });
            break;
        }
      }
    }
  }
}

void Backend::setGravity(const Vec3& g) {
  if (!finite(g)) {
    log::warn("physics", "gravity that is not a number ignored");
    return;
  }
  gravity_ = g;
  dynamics_.setGravity(toBt(g));
  // The world passes new gravity on only to active bodies it contains. Sleeping bodies and those
  // currently out of the world are set here, and waking them lets a resting body react.
  for (auto& bs : bodies_)
    if (bs->rb && !bs->kinematic && bs->useGravity) {
      bs->rb->setGravity(toBt(g));
      bs->rb->activate(true);
    }
}

void Backend::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::warn("physics",
              "ignoreLayerCollision: layers must lie in 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  // Setting a pair to the state it already has must not cause every object to be added again.
  const bool was = layerCollisionIgnored(a, b);
  // Both rows are written to keep the table symmetric: for layers 2 and 5, bit 5 of row 2 and bit
  // 2 of row 5 change together.
  if (ignore) {
    layerCollides_[a] &= ~(1u << b);
    layerCollides_[b] &= ~(1u << a);
  } else {
    layerCollides_[a] |= 1u << b;
    layerCollides_[b] |= 1u << a;
  }
  // Pairs Bullet already made are only dropped or made again when objects re-enter.
  if (was != ignore) layersChanged_ = true;
}

bool Backend::layerCollisionIgnored(int a, int b) const {
  // Layers outside the range count as colliding, and the check keeps the shift below 32.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return ((layerCollides_[a] >> b) & 1u) == 0;
}

}  // namespace engine::physics_detail
