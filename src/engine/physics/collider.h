#pragma once
// Colliders: the shapes physics sees on scene objects. A collider under an object with a
// Rigidbody (on the same object or a parent) is part of that body; one with no body above
// it is static, and is moved as a kinematic object when its object moves. Disabling a
// collider takes it out of the physics world; enabling puts it back.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
class Backend;
struct ColliderState;
}  // namespace physics_detail

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

// A collider's shape in world space now, with its object's scale applied.
struct ColliderGeometry {
  ShapeKind kind = ShapeKind::Box;
  Vec3 position{0.0f};        // shape centre (mesh: the object's origin)
  Quat rotation{1, 0, 0, 0};  // shape frame; a capsule's axis is this frame's Y
  Vec3 halfExtents{0.0f};     // box
  float radius = 0.0f;        // sphere, capsule
  float halfSegment = 0.0f;   // capsule: half the distance between its two cap centres
  Vec3 scale{1.0f};           // mesh: the object's scale, applied to its vertices
};

// Nearest point of a box, sphere or capsule to p (p itself when it is inside).
Vec3 closestPointOnShape(const ColliderGeometry& g, const Vec3& p);
bool shapeContains(const ColliderGeometry& g, const Vec3& p);
// The two cap centres of a capsule.
void capsuleEnds(const ColliderGeometry& g, Vec3& a, Vec3& b);
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
// Where a ray (unit dir) enters a box, sphere or capsule within maxDistance; false when it
// misses or starts inside. The normal faces the ray.
bool rayIntersectShape(const ColliderGeometry& g, const Vec3& origin, const Vec3& dir, float maxDistance,
                       float& distance, Vec3& normal);

class Collider : public Behaviour {
 public:
  Vec3 center{0.0f};  // in the object's own frame
  bool isTrigger = false;

  virtual ShapeKind shapeKind() const = 0;
  virtual ColliderGeometry geometry() const = 0;

  // The body this collider belongs to: the nearest enabled Rigidbody on its object or above.
  Rigidbody* attachedRigidbody() const;
  // Nearest point of the collider to p, in world space; p itself when p is inside.
  virtual Vec3 closestPoint(const Vec3& p) const;
  const std::string& tag() const;
  int layer() const;

  void onEnable() override;
  void onDisable() override;
  // What the physics layer keeps for this collider; null while it is out of the world.
  physics_detail::ColliderState* physicsState() const { return state_; }

  // Shape parameters packed for change detection; a change rebuilds the Bullet shape.
  struct ShapeKey {
    float v[10] = {};
    std::uint32_t revision = 0;
    bool operator==(const ShapeKey&) const = default;
  };

 protected:
  virtual ShapeKey shapeKey() const = 0;
  virtual bool isCharacterController() const { return false; }

 private:
  friend class physics_detail::Backend;
  physics_detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};
  ShapeKind shapeKind() const override { return ShapeKind::Box; }
  ColliderGeometry geometry() const override;

 protected:
  ShapeKey shapeKey() const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ShapeKind shapeKind() const override { return ShapeKind::Sphere; }
  ColliderGeometry geometry() const override;

 protected:
  ShapeKey shapeKey() const override;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis of the object's frame: 0 = X, 1 = Y, 2 = Z
  ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
  ColliderGeometry geometry() const override;

 protected:
  ShapeKey shapeKey() const override;
};

// A box placed in a mesh collider's frame (environment pieces built from boxes).
struct MeshBox {
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  Quat rotation{1, 0, 0, 0};
  template <class F>
  static void describe(F& f) {
    f.field("center", &MeshBox::center);
    f.field("size", &MeshBox::size);
    f.field("rotation", &MeshBox::rotation);
  }
};

// A static triangle mesh in the object's frame. Meant for level geometry: on a dynamic
// body it still only follows its object (it does not collide as part of the body).
// Triangles collide from both sides.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> indices;    // three per triangle
  std::vector<MeshBox> boxes;  // added to the triangles when the shape is built

  // Replace or extend the mesh in code; these mark the shape for rebuilding.
  void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  void addBox(const Vec3& center, const Vec3& size, const Quat& rotation = Quat(1, 0, 0, 0));
  void clear();
  // Every triangle in the object's frame (scale not applied): vertices plus boxes.
  void triangles(std::vector<Vec3>& points, std::vector<int>& tris) const;
  // Empty when the mesh is usable, else what is wrong with it.
  std::string validate() const;

  ShapeKind shapeKind() const override { return ShapeKind::Mesh; }
  ColliderGeometry geometry() const override;
  Vec3 closestPoint(const Vec3& p) const override;

 protected:
  ShapeKey shapeKey() const override;

 private:
  std::uint32_t revision_ = 0;
};

}  // namespace engine
