/*
 * Hands an object's box or triangle mesh to the navigation mesh builder, placed by the object's
 * world matrix. A refused or unknown shape ends in one shared warning and false.
 */
#include "engine/nav/nav_geometry.h"

#include <span>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace engine {

ROTLINE_BEHAVIOUR(NavGeometry) {
  t.field("shape", &NavGeometry::shape);
  t.field("centre", &NavGeometry::centre);
  t.field("size", &NavGeometry::size);
  t.field("vertices", &NavGeometry::vertices);
  t.field("indices", &NavGeometry::indices);
  t.field("walkable", &NavGeometry::walkable);
}

bool NavGeometry::addTo(NavMeshBuilder& builder) const {
  const Mat4& m = gameObject().localToWorld();
  switch (shape) {
    case NavShape::Box:
      if (builder.addBox(m, centre, size, walkable)) return true;
      break;
    case NavShape::Mesh: {
      std::vector<Vec3> world;
      world.reserve(vertices.size());
      // The w of 1 lets the matrix's translation apply to the point.
      for (const Vec3& v : vertices) world.push_back(Vec3(m * Vec4(v, 1.0f)));
      // A mirroring matrix turns front faces into back faces; wind them back.
      std::vector<int> tris = indices;
      // The determinant is negative when an odd number of axes is mirrored: scale (-1, 1, 1) needs
      // the swap, while (-1, 1, -1) is a half turn and does not. Indices after the last full
      // triple are left as they are.
      if (glm::determinant(glm::mat3(m)) < 0.0f)
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
      if (builder.addTriangles(world, tris, walkable)) return true;
      break;
    }
    default:
      break;
  }
  log::warn("nav", "NavGeometry on \"" + gameObject().path() + "\" was left out of the navigation mesh");
  return false;
}

}  // namespace engine
