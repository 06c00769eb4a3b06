#pragma once
// Builds the world's navigation mesh from NavGeometry when its environment comes up (on
// start, and again each time it is re-activated) or on an explicit build(). The mesh lives
// in the Navigation system; it is dropped when this surface is disabled or destroyed while
// its mesh is the current one, so a hidden environment leaves no walkable ghost behind.
#include <utility>

#include "engine/nav/nav_mesh.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace engine {

class NavMeshBuilder;

enum class NavCollect {
  Children,  // this object and its active descendants (the environment's root)
  World,     // every active NavGeometry in the world
};

template <>
struct EnumNames<NavCollect> {
  static constexpr std::pair<const char*, NavCollect> values[] = {{"Children", NavCollect::Children},
                                                                  {"World", NavCollect::World}};
};

class NavMeshSurface : public Behaviour {
 public:
  NavCollect collect = NavCollect::Children;
  bool buildOnStart = true;
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float maxClimb = 0.4f;
  float maxSlope = 45.0f;
  float cellSize = 0.2f;
  float cellHeight = 0.1f;

  void start() override;
  void onEnable() override;
  void onDisable() override;

  // Gathers the geometry and builds now; true when a mesh came out and is current.
  bool build();
  // Adds the collected geometry to a builder (benchmarks, tools). Returns the shapes taken.
  int collectInto(NavMeshBuilder& builder) const;
  NavBuildSettings buildSettings() const;

 private:
  bool started_ = false;
};

}  // namespace engine
