#pragma once
// Static geometry for the navigation mesh, attached to environment objects next to their
// colliders: a box (ground slab, wall, crate) or a small triangle mesh, in the object's
// local space. Walkable geometry gets mesh on its upward faces; the rest only blocks.
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace engine {

class NavMeshBuilder;

enum class NavShape { Box, Mesh };

template <>
struct EnumNames<NavShape> {
  static constexpr std::pair<const char*, NavShape> values[] = {{"Box", NavShape::Box}, {"Mesh", NavShape::Mesh}};
};

class NavGeometry : public Behaviour {
 public:
  NavShape shape = NavShape::Box;
  // Box: centre and full size in local space.
  Vec3 centre{0.0f};
  Vec3 size{1.0f};
  // Mesh: local vertices and index triples, front faces counter-clockwise.
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  bool walkable = false;

  // Adds the shape, placed by the object's world matrix. False (with a warning naming the
  // object) when the shape data is unusable; the rest of the environment still builds.
  bool addTo(NavMeshBuilder& builder) const;
};

}  // namespace engine
