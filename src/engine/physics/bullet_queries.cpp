// Queries of the physics world: rays, sphere overlaps, the character capsule's sweeps, and
// the debug outlines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/debug_draw.h"
#include "engine/physics/bullet_backend.h"
#include "engine/scene/game_object.h"

namespace engine::physics_detail {
namespace {
// prepareRay accepts an infinite maxDistance and cuts it to this, so that castRay still has a
// definite end point to aim at.
constexpr float kMaxRayDistance = 1.0e5f;

// Gathers the objects whose broadphase boxes overlap the query box. Only bounds have been compared
// at this point, so the caller still has to test each collider exactly.
struct AabbCollector final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Returning true keeps the tree walk going, so all overlapping objects are gathered and not
    // just the first.
    return true;
  }
  std::vector<const btCollisionObject*> objects;
};

// Nearest triangle point of a mesh to a point, both in the mesh's (unscaled) frame.
struct TriangleNearest final : btTriangleCallback {
  explicit TriangleNearest(const Vec3& p) : point(p) {}
  // Keeps only the smallest squared distance, which spares a square root per triangle. The caller
  // compares it with the squared radius.
  void processTriangle(btVector3* t, int, int) override {
    const Vec3 q = closestPointOnTriangle(point, toVec(t[0]), toVec(t[1]), toVec(t[2]));
    const float d2 = glm::dot(q - point, q - point);
    if (d2 < best) best = d2;
  }
  Vec3 point;
  // Stays this large when no triangle is visited, so a mesh with nothing near the point reads as
  // far away.
  float best = std::numeric_limits<float>::max();
};

}  // namespace

// The one rule for what stops the capsule, shared by the sweep, the ray and the penetration probe
// so that the three agree. A null collider never blocks, which lets the callbacks pass on a failed
// lookup unchecked.
bool Backend::controllerBlocks(const CharacterController& cc, const Collider* other) const {
  if (!other || other == &cc) return false;
  const ColliderState* st = other->state_;
  // A collider that is still pending or could not be placed has no Bullet object to hit, so it
  // cannot block either.
  if (!st || st->trigger || (st->placement != Placement::Child && st->placement != Placement::Standalone)) return false;
  const ColliderState* self = cc.state_;
  if (self && layerCollisionIgnored(self->layer, st->layer)) return false;
  // What the player carries does not stop the player.
  for (const GameObject* o = &other->gameObject(); o; o = o->parent())
    if (o == &cc.gameObject()) return false;
  return true;
}

namespace {
// Objects whose bounds the ray passes through, in no particular order.
struct RayCandidates final : btBroadphaseRayCallback {
  // Fills in the fields Bullet's ray-against-box test reads. The ends must differ, since the
  // direction is normalised here; prepareRay sees to that for the public ray queries.
  RayCandidates(const btVector3& from, const btVector3& to) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along would divide by zero, so it gets a huge inverse
      // instead. A direction of (0, 0, -1) gives inverses (large, large, -1) and signs (0, 0, 1).
      m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    // The unit direction dotted with the whole segment is the segment's length: from the origin to
    // (0, 0, -10) this is 10. Boxes beyond it are not visited.
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*> objects;
};

// Checks and normalises a public ray query, changing maxDistance in place. The direction's length
// does not scale the ray: direction (0, 0, -2) with maxDistance 5 gives dir (0, 0, -1) and a ray 5
// units long.
bool prepareRay(const Vec3& origin, const Vec3& direction, float& maxDistance, Vec3& dir) {
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || !(maxDistance > 0.0f)) return false;
  const float len = glm::length(direction);
  // The negated comparison also turns away NaN. Length can be infinite even for finite components,
  // because their squares may overflow.
  if (!(len > 1.0e-8f) || !std::isfinite(len)) return false;
  dir = direction / len;
  maxDistance = std::min(maxDistance, kMaxRayDistance);
  return true;
}

// Expects dir to be of unit length, as the hit point is rebuilt from the distance along it.
RaycastHit toHit(Collider* c, float distance, const Vec3& normal, const Vec3& origin, const Vec3& dir) {
  RaycastHit out;
  out.distance = distance;
  out.point = origin + dir * distance;
  out.normal = normal;
  out.collider = c;
  out.rigidbody = c->attachedRigidbody();
  out.gameObject = &c->gameObject();
  return out;
}
}  // namespace

// Broadphase first, then an exact test per collider. Hits are reported in no particular order, at
// most once per collider, so callers pick the nearest or sort for themselves. It does not call
// sync(), so the poses tested are those of the last sync unless the caller syncs first.
template <class Accept, class Report>
void Backend::castRay(const Vec3& origin, const Vec3& dir, float length, LayerMask mask, bool triggers, Accept&& accept,
                      Report&& report) {
  const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
  RayCandidates candidates(from, to);
  broadphase_.rayTest(from, to, candidates);
  auto test = [&](ColliderState& st) {
    // The mask is checked again here because an object's layers are a union. A compound with
    // children on layers 2 and 5 passes a mask of layer 5 alone, and its child on layer 2 has to
    // be dropped at this point.
    if (!(layerBit(st.layer) & mask) || (st.trigger && !triggers) || !accept(st)) return;
    float distance = 0.0f;
    Vec3 normal(0.0f);
    if (st.collider->shapeKind() != ShapeKind::Mesh) {
      // Boxes, spheres and capsules are exact in closed form, and faster than Bullet's casts.
      if (rayIntersectShape(st.collider->geometry(), origin, dir, length, distance, normal))
        report(st, distance, normal);
      return;
    }
    // Meshes go through Bullet's own triangle cast. They are never children of a compound, so the
    // standalone object is there to be used.
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), st.standalone.get(), st.shape.get(),
                                    st.standalone->getWorldTransform(), hit);
    if (!hit.hasHit()) return;
    normal = toVec(hit.m_hitNormalWorld.normalized());
    // A triangle can be hit from either side; the reported normal is made to face back along the
    // ray.
    if (glm::dot(normal, dir) > 0.0f) normal = -normal;
    // Bullet gives the hit as a fraction of the segment: 0.25 on a ray of length 40 is a distance
    // of 10.
    report(st, hit.m_closestHitFraction * length, normal);
  };
  for (const btCollisionObject* o : candidates.objects) {
    const ObjectInfo* info = infoOf(o);
    // Rejects a whole object cheaply before its children are looked at. An object made up only of
    // triggers is skipped when triggers are not wanted.
    if (!info || !(info->layers & mask) || (!triggers && !info->anySolid)) continue;
    if (info->standalone)
      test(*info->standalone);
    else if (info->body)
      for (ColliderState* child : info->body->children) test(*child);
  }
}

bool Backend::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, LayerMask mask,
                      QueryTriggers triggers) {
  Vec3 dir;
  if (!prepareRay(origin, direction, maxDistance, dir)) return false;
  // Must come before the cast, so that objects moved since the last step are tested where they are
  // now. A rejected ray returns earlier and does not pay for it.
  sync();
  ColliderState* best = nullptr;
  float bestDistance = maxDistance;
  Vec3 bestNormal(0.0f);
  castRay(
      origin, dir, maxDistance, mask, triggers == QueryTriggers::Collide, [](const ColliderState&) { return true; },
      [&](ColliderState& st, float d, const Vec3& n) {
        // On equal distances the first collider reported stays. The check on best lets a first hit
        // at exactly maxDistance through.
        if (best && d >= bestDistance) return;
        best = &st;
        bestDistance = d;
        bestNormal = n;
      });
  if (!best) return false;
  hit = toHit(best->collider, bestDistance, bestNormal, origin, dir);
  return true;
}

// Returns one hit per collider, nearest first, and an empty list when prepareRay rejects the
// input.
std::vector<RaycastHit> Backend::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            LayerMask mask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  Vec3 dir;
  if (!prepareRay(origin, direction, maxDistance, dir)) return out;
  sync();
  castRay(
      origin, dir, maxDistance, mask, triggers == QueryTriggers::Collide, [](const ColliderState&) { return true; },
      [&](ColliderState& st, float d, const Vec3& n) { out.push_back(toHit(st.collider, d, n, origin, dir)); });
  // Ties (touching faces) fall back to creation order, so the result does not depend on the tree.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance ||
           (a.distance == b.distance && a.collider->physicsState()->index < b.collider->physicsState()->index);
  });
  return out;
}

std::vector<Collider*> Backend::overlapSphere(const Vec3& centre, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
  std::vector<Collider*> out;
  // A radius of zero is allowed and asks which colliders the point itself touches.
  if (!finite(centre) || !std::isfinite(radius) || radius < 0.0f) return out;
  sync();
  AabbCollector found;
  // This box encloses the sphere, so objects near its corners are found too; the distance tests
  // below drop them.
  broadphase_.aabbTest(toBt(centre - Vec3(radius)), toBt(centre + Vec3(radius)), found);
  const float r2 = radius * radius;
  auto test = [&](ColliderState& st) {
    if (!(layerBit(st.layer) & mask) || (st.trigger && triggers == QueryTriggers::Ignore)) return;
    if (st.collider->shapeKind() == ShapeKind::Mesh) {
      auto* shape = static_cast<btBvhTriangleMeshShape*>(st.shape.get());
      const btTransform toLocal = st.standalone->getWorldTransform().inverse();
      // The vertices already carry the object's scale and the transform is rigid, so distances in
      // the mesh's frame equal world distances and the radius needs no conversion.
      const Vec3 local = toVec(toLocal * toBt(centre));
      TriangleNearest nearest(local);
      // Visits only triangles near the sphere's box. Only the surface counts: a sphere wholly
      // inside a closed mesh, touching no triangle, is not reported.
      shape->processAllTriangles(&nearest, toBt(local - Vec3(radius)), toBt(local + Vec3(radius)));
      if (nearest.best <= r2) out.push_back(st.collider);
      return;
    }
    const Vec3 p = closestPointOnShape(st.collider->geometry(), centre);
    if (glm::dot(p - centre, p - centre) <= r2) out.push_back(st.collider);
  };
  for (const btCollisionObject* o : found.objects) {
    const ObjectInfo* info = infoOf(o);
    if (!info || !(info->layers & mask)) continue;
    if (info->standalone)
      test(*info->standalone);
    else if (info->body)
      for (ColliderState* child : info->body->children) test(*child);
  }
  return out;
}

// ---- the character capsule ----

namespace {
// Keeps the nearest blocking hit of a capsule sweep. Bullet calls needsCollision per object and
// addSingleResult per contact; the finer rules wait for the latter, where the child collider is
// known.
struct SweepFilter final : btCollisionWorld::ConvexResultCallback {
  SweepFilter(const Backend& b, const CharacterController& c, const btCollisionObject* s, const btVector3& d)
      : backend(b), cc(c), self(s), dir(d) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // The sweep starts inside the capsule's own Bullet object, which would otherwise be hit at
    // once.
    if (proxy->m_clientObject == self) return false;
    const ObjectInfo* info = infoOf(proxy);
    return info && info->anySolid;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const ObjectInfo* info = infoOf(r.m_hitCollisionObject);
    // For a compound, Bullet passes the child's index in the triangle index field; -1 stands for
    // no shape info.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = info ? info->colliderAt(child) : nullptr;
    // Returning the fraction unchanged discards this hit and leaves the sweep open to others,
    // farther ones included.
    if (!backend.controllerBlocks(cc, c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() < 1e-12f) return m_closestHitFraction;
    // Moving along (1, 0, 0), a floor normal (0, 1, 0) gives 0 and is ignored, while a wall normal
    // (-1, 0, 0) gives -1 and stops the move. Without this a capsule resting on the floor could
    // not slide along it.
    n.normalize();
    // Grazing or separating contacts do not stop the move.
    if (n.dot(dir) > -1.0e-4f || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best.hit = true;
    best.normal = toVec(n);
    // Despite its name, Bullet gives this point in world space for convex sweeps.
    best.point = toVec(r.m_hitPointLocal);
    best.collider = c;
    return r.m_hitFraction;
  }
  const Backend& backend;
  const CharacterController& cc;
  const btCollisionObject* self;
  btVector3 dir;
  Backend::SweepHit best;
};

// Finds the single deepest contact between the probe and static or kinematic colliders. Pushes are
// not summed, so clearing several overlaps may take repeated calls.
struct PenetrationProbe final : btCollisionWorld::ContactResultCallback {
  PenetrationProbe(const Backend& b, const CharacterController& c, const btCollisionObject* p,
                   const btCollisionObject* s)
      : backend(b), cc(c), probe(p), self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == self || proxy->m_clientObject == probe) return false;
    const ObjectInfo* info = infoOf(proxy);
    // Dynamic bodies are pushed by the capsule's own Bullet object, not the other way round.
    return info && info->anySolid && !(info->body && info->body->dynamic());
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    int index = -1;
    // Bullet may hand over the pair in either order, so the side that is not the probe has to be
    // worked out.
    const btCollisionObjectWrapper* other = otherSide(probe, w0, i0, w1, i1, index);
    const ObjectInfo* info = infoOf(other->getCollisionObject());
    Collider* c = info ? info->colliderAt(index) : nullptr;
    if (!backend.controllerBlocks(cc, c)) return 0;
    // Contact distance is negative while shapes overlap, so the depth is positive: -0.05 becomes
    // 0.05. With a normal of (0, 1, 0) towards the probe, the push is (0, 0.05, 0).
    const float depth = -cp.getDistance();
    if (depth <= deepest) return 0;
    deepest = depth;
    // The normal lies on the second object and points at the first.
    const btVector3 n = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    push = toVec(n) * depth;
    return 0;
  }
  const Backend& backend;
  const CharacterController& cc;
  const btCollisionObject* probe;
  const btCollisionObject* self;
  // Starts above zero so that mere touching does not count. controllerPenetration compares with
  // the same value to tell whether anything was found, so the two must change together.
  float deepest = 1.0e-4f;
  Vec3 push{0.0f};
};
}  // namespace

// Works only once the capsule has been placed as a standalone object; before that, or for a
// distance that is not positive, it reports no hit. It does not sync.
Backend::SweepHit Backend::sweepController(const CharacterController& cc, const Vec3& from, const Vec3& dir,
                                           float distance) {
  const ColliderState* st = cc.state_;
  if (!st || st->placement != Placement::Standalone || !st->shape || !(distance > 0.0f)) return {};
  const auto* shape = static_cast<const btConvexShape*>(st->shape.get());
  // Both ends have no rotation, so the capsule is swept upright whatever way its object is turned.
  const btTransform a(btQuaternion::getIdentity(), toBt(from));
  const btTransform b(btQuaternion::getIdentity(), toBt(from + dir * distance));
  SweepFilter cb(*this, cc, st->standalone.get(), toBt(dir));
  dynamics_.convexSweepTest(shape, a, b, cb, 0.0f);
  SweepHit hit = cb.best;
  // The fraction becomes a length along dir: 0.25 of a 2 unit move is 0.5.
  if (hit.hit) hit.distance = cb.m_closestHitFraction * distance;
  return hit;
}

// Takes all layers and no triggers, and leaves the rest to controllerBlocks. Unlike raycast it
// neither syncs nor normalises, so dir must already be of unit length.
bool Backend::controllerRay(const CharacterController& cc, const Vec3& origin, const Vec3& dir, float distance,
                            RaycastHit& hit) {
  Collider* best = nullptr;
  float bestDistance = distance;
  Vec3 bestNormal(0.0f);
  castRay(
      origin, dir, distance, kAllLayers, false,
      [&](const ColliderState& st) { return controllerBlocks(cc, st.collider); },
      [&](ColliderState& st, float d, const Vec3& n) {
        if (best && d >= bestDistance) return;
        best = st.collider;
        bestDistance = d;
        bestNormal = n;
      });
  if (!best) return false;
  hit = toHit(best, bestDistance, bestNormal, origin, dir);
  return true;
}

bool Backend::controllerPenetration(const CharacterController& cc, const Vec3& centre, Vec3& push) {
  const ColliderState* st = cc.state_;
  if (!st || st->placement != Placement::Standalone || !st->shape) return false;
  // A temporary object that borrows the capsule's shape and is never added to the world, so a
  // position can be tried without moving the real capsule. That one stays in the world, which is
  // why the probe is told to skip it.
  btCollisionObject probe;
  probe.setCollisionShape(st->shape.get());
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  PenetrationProbe cb(*this, cc, &probe, st->standalone.get());
  dynamics_.contactTest(&probe, cb);
  if (cb.deepest <= 1.0e-4f) return false;
  push = cb.push;
  return true;
}

// Carries a move of the character over to its Bullet object at once, so that later queries find it
// in the new place without waiting for a sync.
void Backend::controllerMoved(CharacterController& cc) {
  ColliderState* st = cc.state_;
  if (!st || st->placement != Placement::Standalone) return;
  const ColliderGeometry g = cc.geometry();
  st->standalone->setWorldTransform(toBt(g.position, g.rotation));
  // Refreshes the broadphase box, without which queries would still look for the capsule at its
  // old position. Outside the world there is no box to refresh.
  if (st->inWorld) dynamics_.updateSingleAabb(st->standalone.get());
  // Marks this pose as already applied, so the next sync does not take it for a new move.
  st->poseVersion = st->object->poseVersion();
}

// ---- debug view ----

void Backend::drawDebug() {
  if (!debug_draw::enabled()) return;
  const Color staticColour{0.3f, 0.9f, 0.3f, 1}, triggerColour{1.0f, 0.8f, 0.2f, 1}, dynamicColour{0.3f, 0.5f, 1.0f, 1},
      kinematicColour{1.0f, 0.5f, 0.2f, 1}, controllerColour{0.2f, 0.9f, 1.0f, 1};
  std::vector<Vec3> points;
  std::vector<int> tris;
  for (auto& stp : colliders_) {
    const ColliderState& st = *stp;
    const Collider& c = *st.collider;
    // The order decides: a trigger on a moving body gets the trigger colour, not the body's. With
    // no body above it, a collider counts as static.
    const Color colour = st.controller ? controllerColour
                         : st.trigger  ? triggerColour
                         : st.attached ? (st.attached->kinematic ? kinematicColour : dynamicColour)
                                       : staticColour;
    const ColliderGeometry g = c.geometry();
    switch (g.kind) {
      case ShapeKind::Box:
        debug_draw::box(g.position, g.halfExtents, g.rotation, colour);
        break;
      case ShapeKind::Sphere:
        debug_draw::sphere(g.position, g.radius, colour);
        break;
      case ShapeKind::Capsule: {
        Vec3 a, b;
        capsuleEnds(g, a, b);
        debug_draw::sphere(a, g.radius, colour);
        debug_draw::sphere(b, g.radius, colour);
        // Four offsets around the capsule's local Y axis, for the lines that join the two end
        // spheres.
        const Vec3 side[4] = {g.rotation * Vec3(g.radius, 0, 0), g.rotation * Vec3(-g.radius, 0, 0),
                              g.rotation * Vec3(0, 0, g.radius), g.rotation * Vec3(0, 0, -g.radius)};
        for (const Vec3& s : side) debug_draw::line(a + s, b + s, colour);
        break;
      }
      case ShapeKind::Mesh: {
        static_cast<const MeshCollider&>(c).triangles(points, tris);
        const GameObject& o = c.gameObject();
        const int count = static_cast<int>(points.size());
        // Stops before an incomplete last triangle: 7 indices draw two triangles and leave one
        // index unused.
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
          // Skips a triangle with an index outside the vertex list, which would read past the
          // array. With 10 points, only 0 to 9 are drawn.
          if (std::max({tris[i], tris[i + 1], tris[i + 2]}) >= count ||
              std::min({tris[i], tris[i + 1], tris[i + 2]}) < 0)
            continue;
          const Vec3 p0 = o.transformPoint(points[static_cast<std::size_t>(tris[i])]);
          const Vec3 p1 = o.transformPoint(points[static_cast<std::size_t>(tris[i + 1])]);
          const Vec3 p2 = o.transformPoint(points[static_cast<std::size_t>(tris[i + 2])]);
          debug_draw::line(p0, p1, colour);
          debug_draw::line(p1, p2, colour);
          debug_draw::line(p2, p0, colour);
        }
        break;
      }
    }
  }
}

}  // namespace engine::physics_detail
