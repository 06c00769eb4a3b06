/*
 * Turns the settings held by a scene component into the world's navigation mesh. It copies its
 * fields into build settings, lets NavGeometry shapes add themselves to a temporary builder, and
 * hands that to the Navigation system together with its own id. Start, a later enable and an
 * explicit call all go through build().
 */
#include "engine/nav/nav_mesh_surface.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/navigation.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

ROTLINE_BEHAVIOUR(NavMeshSurface) {
  t.field("collect", &NavMeshSurface::collect);
  t.field("buildOnStart", &NavMeshSurface::buildOnStart);
  t.field("agentRadius", &NavMeshSurface::agentRadius).range(0, 10);
  t.field("agentHeight", &NavMeshSurface::agentHeight).range(0.01, 20);
  t.field("maxClimb", &NavMeshSurface::maxClimb).range(0, 20);
  t.field("maxSlope", &NavMeshSurface::maxSlope).range(0, 89.9);
  t.field("cellSize", &NavMeshSurface::cellSize).range(0.02, 5);
  t.field("cellHeight", &NavMeshSurface::cellHeight).range(0.01, 5);
  t.method("build", &NavMeshSurface::build);
}

void NavMeshSurface::start() {
  started_ = true;
  if (buildOnStart) build();
}

void NavMeshSurface::onEnable() {
  // The first enable comes before start (which builds); later ones are an environment shown again.
  if (started_ && buildOnStart) build();
}

void NavMeshSurface::onDisable() {
  // A world without a Navigation system has nothing to drop. Passing the id keeps this surface
  // from clearing a mesh that another one has built since.
  if (Navigation* nav = world().findSystem<Navigation>()) nav->clearMeshOf(id());
}

NavBuildSettings NavMeshSurface::buildSettings() const {
  NavBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.maxClimb = maxClimb;
  s.maxSlope = maxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

int NavMeshSurface::collectInto(NavMeshBuilder& builder) const {
  const std::vector<NavGeometry*> shapes = collect == NavCollect::World
                                               ? world().findObjectsOfType<NavGeometry>()
                                               : gameObject().getComponentsInChildren<NavGeometry>();
  int taken = 0;
  // Disabled shapes are skipped and refused ones are not counted, so 0 can also mean that shapes
  // were found but none was taken.
  for (const NavGeometry* g : shapes)
    if (g->enabled() && g->addTo(builder)) ++taken;
  return taken;
}

bool NavMeshSurface::build() {
  NavMeshBuilder builder(buildSettings());
  if (collectInto(builder) == 0) {
    log::error("nav", "navigation surface \"" + gameObject().path() + "\" found no NavGeometry to build from");
    // The current mesh goes whoever owns it, which matches what a failed Navigation::build() does.
    world().system<Navigation>().clearMesh();
    return false;
  }
  return world().system<Navigation>().build(builder, id());
}

}  // namespace engine
