/*
 * Turns box, sphere, capsule and mesh colliders into world-space geometry and answers point and
 * ray queries against it. A collider's geometry() folds the object's position, rotation and scale
 * into a ColliderGeometry, and the free functions work on that value alone, without touching the
 * scene. Mesh geometry carries just a transform, so the free functions treat a mesh as empty and
 * MeshCollider answers closestPoint itself from its triangles. Enabling a collider hands it to the
 * physics backend and disabling takes it out; shapeKey() sums up the fields a shape is built from.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/physics/bullet_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {
namespace {
// Points this far inside a shape count as inside; a ray that starts on a surface still hits it.
constexpr float kInsideTolerance = 1.0e-5f;

// Projects p onto the line through a and b and clamps the fraction to the segment. A zero-length
// segment, as in a capsule no taller than its two caps, returns a before the division by len2.
Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 <= 0.0f) return a;
  return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

template <class T>
void describeCollider(TypeBuilder<T>& t) {
  t.field("center", &T::center);
  t.field("isTrigger", &T::isTrigger);
}
}  // namespace

// A capsule's own axis is Y, so a is the lower end in its own frame and b the upper one. Both are
// cap centres, not the tips, and they coincide when halfSegment is 0.
void capsuleEnds(const ColliderGeometry& g, Vec3& a, Vec3& b) {
  const Vec3 axis = g.rotation * Vec3(0, g.halfSegment, 0);
  a = g.position - axis;
  b = g.position + axis;
}

// A point inside a solid shape is its own closest point, so callers get p back (for a box, up to
// rounding) rather than a point on the surface. A mesh also returns p.
Vec3 closestPointOnShape(const ColliderGeometry& g, const Vec3& p) {
  switch (g.kind) {
    case ShapeKind::Box: {
      const Vec3 local = glm::inverse(g.rotation) * (p - g.position);
      // Clamping in the box's own frame handles faces, edges and corners alike: with half extents
      // of 1, local (3, 0.5, 0) becomes (1, 0.5, 0).
      return g.position + g.rotation * glm::clamp(local, -g.halfExtents, g.halfExtents);
    }
    case ShapeKind::Sphere: {
      const Vec3 d = p - g.position;
      const float len = glm::length(d);
      // Testing the length first also keeps a point at the centre away from the division by len.
      // With radius 0.5 and a point 2 away, d is scaled by 0.25 and ends on the surface.
      return len <= g.radius ? p : g.position + d * (g.radius / len);
    }
    case ShapeKind::Capsule: {
      Vec3 a, b;
      capsuleEnds(g, a, b);
      const Vec3 q = closestOnSegment(p, a, b);
      const Vec3 d = p - q;
      const float len = glm::length(d);
      return len <= g.radius ? p : q + d * (g.radius / len);
    }
    case ShapeKind::Mesh:
      break;
  }
  return p;
}

bool shapeContains(const ColliderGeometry& g, const Vec3& p) {
  switch (g.kind) {
    case ShapeKind::Box: {
      const Vec3 local = glm::abs(glm::inverse(g.rotation) * (p - g.position));
      // Shrinking the box by the tolerance makes points on a face count as outside. A box thinner
      // than twice the tolerance therefore contains nothing.
      const Vec3 h = g.halfExtents - Vec3(kInsideTolerance);
      return local.x < h.x && local.y < h.y && local.z < h.z;
    }
    case ShapeKind::Sphere:
      return glm::length(p - g.position) < g.radius - kInsideTolerance;
    case ShapeKind::Capsule: {
      Vec3 a, b;
      capsuleEnds(g, a, b);
      return glm::length(p - closestOnSegment(p, a, b)) < g.radius - kInsideTolerance;
    }
    case ShapeKind::Mesh:
      break;
  }
  return false;
}

// Real-Time Collision Detection (Ericson), 5.1.5: by the region of the triangle p falls in.
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  // Corners and edges are ruled out one by one, and the face is what remains, so the order of
  // these tests matters. Here p lies behind a along both edges that leave it.
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are the unnormalised weights of c, b and a for p projected onto the triangle's
  // plane. A weight of zero or less puts p beyond the edge opposite that corner, and the
  // accompanying sign tests check that it falls between the edge's ends.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (std::abs(denom) < 1e-20f) return a;  // degenerate triangle
  // Dividing by the sum turns the weights into fractions. For a (0,0,0), b (1,0,0), c (0,1,0) and
  // p (0.25, 0.25, 1), va is 0.5 and vb and vc are 0.25, which gives (0.25, 0.25, 0).
  const float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

namespace {
// Needs a unit d, because the quadratic's leading coefficient is taken as 1. Yields the nearer
// root, which is negative when the sphere lies behind the origin, so callers must check the range
// themselves. A grazing ray, with h equal to 0, counts as a hit.
bool raySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float& t) {
  const Vec3 oc = o - c;
  const float b = glm::dot(oc, d);
  const float h = b * b - (glm::dot(oc, oc) - r * r);
  if (h < 0.0f) return false;
  t = -b - std::sqrt(h);
  return true;
}
}  // namespace

bool rayIntersectShape(const ColliderGeometry& g, const Vec3& origin, const Vec3& dir, float maxDistance,
                       float& distance, Vec3& normal) {
  // A ray that starts inside a shape misses it. The outputs distance and normal are written just
  // before returning true, so they keep their old values on a miss. dir must have unit length for
  // the sphere and capsule formulas to hold.
  if (shapeContains(g, origin)) return false;
  float t = 0.0f;
  switch (g.kind) {
    case ShapeKind::Box: {
      // Slabs, in the box's own frame.
      const Quat inv = glm::inverse(g.rotation);
      // Rotation keeps lengths, so distances found in the box's frame are valid in the world
      // without conversion.
      const Vec3 o = inv * (origin - g.position), d = inv * dir;
      float enter = -std::numeric_limits<float>::max(), leave = std::numeric_limits<float>::max();
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either stays between them all the way or misses the
        // box. Handling it here avoids dividing by a near-zero component.
        if (std::abs(d[i]) < 1e-12f) {
          if (o[i] < -g.halfExtents[i] || o[i] > g.halfExtents[i]) return false;
          continue;
        }
        float t0 = (-g.halfExtents[i] - o[i]) / d[i], t1 = (g.halfExtents[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        // The ray is inside the box once it has entered all the slabs, so the latest entry gives
        // the distance and the face. From (-3, 0, 0) along +X at a box with half extents of 1, X
        // gives t0 = 2 and t1 = 4: the hit is at 2 with normal (-1, 0, 0).
        if (t0 > enter) {
          enter = t0;
          axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
      }
      // axis is still -1 when dir has no usable component, so a zero direction is a miss. A
      // negative enter rejects a box behind the origin.
      if (axis < 0 || enter < 0.0f || enter > maxDistance) return false;
      Vec3 n(0.0f);
      n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
      distance = enter;
      normal = g.rotation * n;
      return true;
    }
    case ShapeKind::Sphere:
      if (!raySphere(origin, dir, g.position, g.radius, t) || t < 0.0f || t > maxDistance) return false;
      distance = t;
      normal = (origin + dir * t - g.position) / g.radius;
      return true;
    case ShapeKind::Capsule: {
      Vec3 a, b;
      capsuleEnds(g, a, b);
      const Vec3 ba = b - a, oa = origin - a;
      const float baba = glm::dot(ba, ba), bard = glm::dot(ba, dir), baoa = glm::dot(ba, oa);
      bool found = false;
      // The side, where the ray meets the cylinder between the two cap centres.
      const float k2 = baba - bard * bard;
      // Without a segment there is no side, and a ray running along the axis can meet just the
      // caps. The second test also keeps k2, a divisor below, away from zero.
      if (baba > 1e-12f && k2 > 1e-9f) {
        const float k1 = baba * glm::dot(oa, dir) - baoa * bard;
        const float k0 = baba * glm::dot(oa, oa) - baoa * baoa - g.radius * g.radius * baba;
        const float h = k1 * k1 - k2 * k0;
        if (h >= 0.0f) {
          const float side = (-k1 - std::sqrt(h)) / k2;
          // y is the hit's position along the axis scaled by baba, so 0 to baba means between the
          // cap centres. With radius 0.5, ends at y = -0.5 and 0.5 and a ray from (-3, 0, 0) along
          // +X, h is 0.25, side is 2.5 and y is 0.5.
          const float y = baoa + side * bard;
          if (y > 0.0f && y < baba && side >= 0.0f) {
            t = side;
            found = true;
          }
        }
      }
      if (!found) {
        // Otherwise one of the caps.
        float ta = 0.0f, tb = 0.0f;
        const bool hitA = raySphere(origin, dir, a, g.radius, ta), hitB = raySphere(origin, dir, b, g.radius, tb);
        if (!hitA && !hitB) return false;
        t = hitA && hitB ? std::min(ta, tb) : hitA ? ta : tb;
      }
      if (t < 0.0f || t > maxDistance) return false;
      const Vec3 p = origin + dir * t;
      // The normal points from the nearest point of the axis segment to the hit, which covers side
      // and caps with one formula: the clamp picks a cap centre beyond either end.
      const Vec3 q = baba > 1e-12f ? a + ba * std::clamp(glm::dot(p - a, ba) / baba, 0.0f, 1.0f) : a;
      distance = t;
      normal = glm::normalize(p - q);
      return true;
    }
    case ShapeKind::Mesh:
      break;
  }
  return false;
}

// ---- Collider ----

Rigidbody* Collider::attachedRigidbody() const {
  using physics_detail::Placement;
  // Once the backend has placed the collider, its record is the answer, even when that is no body.
  // Before that the hierarchy is searched upward from this object, so its own active body wins
  // over a parent's.
  if (state_ && state_->placement != Placement::Pending) return state_->attached ? state_->attached->body : nullptr;
  if (isCharacterController()) return nullptr;
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    for (const auto& b : o->behaviours())
      if (auto* rb = dynamic_cast<Rigidbody*>(b.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Vec3 Collider::closestPoint(const Vec3& p) const { return closestPointOnShape(geometry(), p); }
const std::string& Collider::tag() const { return gameObject().tag(); }
int Collider::layer() const { return gameObject().layer(); }

void Collider::onEnable() { physics(world()).backend().addCollider(*this); }

void Collider::onDisable() {
  // Looks the system up and accepts finding none, so disabling a collider in a world without a
  // PhysicsWorld does nothing.
  if (auto* p = world().findSystem<PhysicsWorld>()) p->backend().removeCollider(*this);
}

// ---- shapes ----

ColliderGeometry BoxCollider::geometry() const {
  const GameObject& o = gameObject();
  ColliderGeometry g;
  g.kind = ShapeKind::Box;
  g.position = o.transformPoint(center);
  g.rotation = o.rotation();
  // The absolute value keeps half extents positive under a negative size or a mirroring scale:
  // size (2, 1, -4) at scale 1 gives (1, 0.5, 2).
  g.halfExtents = 0.5f * glm::abs(size * o.lossyScale());
  return g;
}
Collider::ShapeKey BoxCollider::shapeKey() const { return {{center.x, center.y, center.z, size.x, size.y, size.z}}; }

ColliderGeometry SphereCollider::geometry() const {
  const GameObject& o = gameObject();
  ColliderGeometry g;
  g.kind = ShapeKind::Sphere;
  g.position = o.transformPoint(center);
  g.rotation = o.rotation();
  // An uneven scale cannot stretch the sphere, so the largest axis decides: radius 0.5 under scale
  // (1, 3, 2) becomes 1.5.
  g.radius = std::abs(radius) * maxAbs(o.lossyScale());
  return g;
}
Collider::ShapeKey SphereCollider::shapeKey() const { return {{center.x, center.y, center.z, radius}}; }

ColliderGeometry CapsuleCollider::geometry() const {
  const GameObject& o = gameObject();
  // The result indexes toAxis and s below, so a direction outside 0 to 2 falls back to Y.
  const int axis = direction >= 0 && direction <= 2 ? direction : 1;
  const Vec3 s = glm::abs(o.lossyScale());
  // The capsule's own frame has its axis along Y; turn that onto the chosen axis.
  static const Quat toAxis[3] = {glm::angleAxis(-1.5707963f, Vec3(0, 0, 1)), Quat(1, 0, 0, 0),
                                 glm::angleAxis(1.5707963f, Vec3(1, 0, 0))};
  ColliderGeometry g;
  g.kind = ShapeKind::Capsule;
  g.position = o.transformPoint(center);
  // toAxis applies first, turning Y onto X for 0 or Z for 2, and the object's rotation follows.
  g.rotation = o.rotation() * toAxis[axis];
  const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  g.radius = std::abs(radius) * across;
  // height includes both caps, so the radius comes off each half: height 2 and radius 0.5 at scale
  // 1 leave 0.5. A height under twice the radius leaves 0, a plain sphere.
  g.halfSegment = std::max(0.0f, 0.5f * std::abs(height) * s[axis] - g.radius);
  return g;
}
Collider::ShapeKey CapsuleCollider::shapeKey() const {
  return {{center.x, center.y, center.z, radius, height, static_cast<float>(direction)}};
}

// ---- MeshCollider ----

void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<int> i) {
  vertices = std::move(v);
  indices = std::move(i);
  ++revision_;
}

void MeshCollider::addBox(const Vec3& c, const Vec3& size, const Quat& rotation) {
  boxes.push_back({c, size, rotation});
  ++revision_;
}

void MeshCollider::clear() {
  vertices.clear();
  indices.clear();
  boxes.clear();
  ++revision_;
}

void MeshCollider::triangles(std::vector<Vec3>& points, std::vector<int>& tris) const {
  points = vertices;
  tris = indices;
  // Faces wound so that (b - a) x (c - a) points out of the box.
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const MeshBox& box : boxes) {
    // Box corners are appended after the points already there, so their indices start at base.
    // Bits 0, 1 and 2 of k choose the positive side in x, y and z: corner 5 is (+x, -y, +z).
    const int base = static_cast<int>(points.size());
    const Vec3 h = 0.5f * glm::abs(box.size);
    for (int k = 0; k < 8; ++k)
      points.push_back(box.center +
                       box.rotation * Vec3((k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z));
    // Splits each face along the diagonal from its first to its third corner, keeping the winding;
    // a box adds 8 points and 12 triangles.
    for (const auto& f : faces) {
      tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
      tris.insert(tris.end(), {base + f[0], base + f[2], base + f[3]});
    }
  }
}

// Returns the first problem found as text, or an empty string when there is none. A mesh with no
// triangles and no boxes passes.
std::string MeshCollider::validate() const {
  if (indices.size() % 3 != 0)
    return "it has " + std::to_string(indices.size()) + " indices, which is not a whole number of triangles";
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size())
      return "index " + std::to_string(i) + " is " + std::to_string(indices[i]) + " but there are " +
             std::to_string(vertices.size()) + " vertices";
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
      return "vertex " + std::to_string(i) + " is not a number";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const MeshBox& b = boxes[i];
    // One NaN or infinity makes the whole sum non-finite, so a single test covers all six numbers.
    if (!std::isfinite(b.center.x + b.center.y + b.center.z + b.size.x + b.size.y + b.size.z))
      return "box " + std::to_string(i) + " is not a number";
  }
  return {};
}

ColliderGeometry MeshCollider::geometry() const {
  const GameObject& o = gameObject();
  ColliderGeometry g;
  g.kind = ShapeKind::Mesh;
  g.position = o.position();
  g.rotation = o.rotation();
  g.scale = o.lossyScale();
  return g;
}

Vec3 MeshCollider::closestPoint(const Vec3& p) const {
  // The indices are used unchecked below, so a broken mesh must stop here; it returns p, as does
  // one without triangles.
  if (!validate().empty()) return p;
  std::vector<Vec3> points;
  std::vector<int> tris;
  triangles(points, tris);
  const GameObject& o = gameObject();
  // Moving the points to world space first keeps the distances right under uneven scale, where the
  // nearest local triangle may not be the nearest in the world.
  for (Vec3& v : points) v = o.transformPoint(v);
  Vec3 best = p;
  float bestD2 = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    const Vec3 q = closestPointOnTriangle(p, points[static_cast<std::size_t>(tris[i])],
                                          points[static_cast<std::size_t>(tris[i + 1])],
                                          points[static_cast<std::size_t>(tris[i + 2])]);
    const float d2 = glm::dot(q - p, q - p);
    if (d2 < bestD2) {
      bestD2 = d2;
      best = q;
    }
  }
  return best;
}

Collider::ShapeKey MeshCollider::shapeKey() const {
  // Holds counts and the revision, not coordinates. Code that changes points in place without
  // changing the counts must also raise revision_, or the key stays the same.
  ShapeKey k{
      {static_cast<float>(vertices.size()), static_cast<float>(indices.size()), static_cast<float>(boxes.size())}};
  k.revision = revision_;
  return k;
}

ROTLINE_BEHAVIOUR(BoxCollider) {
  describeCollider(t);
  t.field("size", &BoxCollider::size);
}

ROTLINE_BEHAVIOUR(SphereCollider) {
  describeCollider(t);
  t.field("radius", &SphereCollider::radius).atLeast(0);
}

ROTLINE_BEHAVIOUR(CapsuleCollider) {
  describeCollider(t);
  t.field("radius", &CapsuleCollider::radius).atLeast(0);
  t.field("height", &CapsuleCollider::height).atLeast(0);
  t.field("direction", &CapsuleCollider::direction).range(0, 2);
}

ROTLINE_BEHAVIOUR(MeshCollider) {
  describeCollider(t);
  t.field("vertices", &MeshCollider::vertices);
  t.field("indices", &MeshCollider::indices);
  t.field("boxes", &MeshCollider::boxes);
}

}  // namespace engine
