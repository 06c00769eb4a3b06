#pragma once
// Collects an environment's static geometry as a triangle soup and voxelises it into a
// NavMesh. Walkable geometry (ground, ramps, platforms) gets mesh on its upward faces;
// obstacle geometry (walls, props) only blocks.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavMeshBuilder {
 public:
  explicit NavMeshBuilder(NavBuildSettings settings = {});

  NavBuildSettings& settings() { return settings_; }
  const NavBuildSettings& settings() const { return settings_; }

  // Triangles as index triples into vertices, front faces counter-clockwise (the face
  // normal is (b - a) x (c - a)). Bad indices or non-finite vertices reject the whole call
  // with a warning naming the fault; returns whether the triangles were taken.
  bool addTriangles(std::span<const Vec3> vertices, std::span<const int> indices, bool walkable = true);
  void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool walkable = true);
  // A solid box: centre, half extents, rotation. Ground slabs are walkable boxes, walls
  // and props obstacles.
  bool addBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation = Quat(1, 0, 0, 0),
              bool walkable = false);
  // A box given in an object's local space (centre and full size), placed by its matrix.
  bool addBox(const Mat4& localToWorld, const Vec3& centre, const Vec3& size, bool walkable);

  // Triangles taken so far, a box counting as its twelve.
  std::size_t triangleCount() const { return areas_.size() + 12 * boxes_.size(); }
  void clear();

  // Builds the mesh; null with a logged reason (and *error set) when the input cannot make
  // one: no geometry, bad settings, an area too large for the cell size, nothing walkable.
  std::unique_ptr<NavMesh> build(std::string* error = nullptr) const;

 private:
  void addFace(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward, bool walkable);

  // Boxes that stay axis-aligned in the world (ground slabs, most walls) skip the triangle
  // rasteriser: their columns of voxels are filled directly, many times faster for the
  // big ones.
  struct AxisBox {
    Vec3 min, max;
    bool walkable;
  };

  NavBuildSettings settings_;
  std::vector<float> vertices_;  // x, y, z
  std::vector<int> triangles_;   // 3 per triangle
  std::vector<bool> areas_;      // walkable flag per triangle
  std::vector<AxisBox> boxes_;
};

}  // namespace engine
