/*
 * Adds a shove to the knife's blow. struck flattens the direction of the hit, shortens the push if
 * something stands behind the zombie, and hands the rest to knockRoutine, which moves the body a
 * little each frame. The routine carries a handle, so a zombie that disappears midway simply ends
 * it.
 */
#include "game/weapons/baseball_bat.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(baseballbat) {
  t.inherit<knife>();
  t.field("knockback", &baseballbat::knockback).range(0, 20);
  t.field("knockbackTime", &baseballbat::knockbackTime).range(0, 5);
}

void baseballbat::struck(DamageManager* zombie, const engine::Vec3& direction) {
  if (!zombie || zombie->hp <= 0 || knockback <= 0.0f) return;
  engine::Vec3 flat(direction.x, 0.0f, direction.z);
  // A blow straight up or down has no horizontal part, and normalizing it would divide by zero.
  if (glm::length(flat) < 1e-4f) return;
  flat = glm::normalize(flat);
  // Not through a wall: the push stops half a metre short of whatever is behind.
  engine::GameObject& body = zombie->gameObject();
  // Cast from a metre above the body's position, not from its base.
  const engine::Vec3 from = body.position() + engine::Vec3(0.0f, 1.0f, 0.0f);
  float distance = knockback;
  for (const engine::RaycastHit& h : engine::physics(world()).raycastAll(from, flat, knockback + 0.5f, kStrikeLayers))
    if (h.collider && zombieOf(*h.collider) != zombie) {
      // With a push of 0.8 the ray runs 1.3 m: something hit at 0.9 m leaves 0.4 m, and anything
      // nearer than half a metre leaves none. The first hit that is not this zombie decides;
      // another zombie counts as an obstacle too.
      distance = std::max(0.0f, std::min(distance, h.distance - 0.5f));
      break;
    }
  if (distance > 0.0f) startRoutine(knockRoutine(zombie, flat * distance));
}

engine::Routine baseballbat::knockRoutine(engine::Handle<DamageManager> zombie, engine::Vec3 push) {
  // Counted at 60 steps a second, so 0.15 gives 9 steps of about 9 cm for a 0.8 m push. At least
  // one step keeps the division below from being by zero.
  const int steps = std::max(1, static_cast<int>(knockbackTime * 60.0f));
  for (int i = 0; i < steps; ++i) {
    DamageManager* z = zombie.get();
    if (!z || !z->gameObject().activeInHierarchy()) co_return;
    engine::GameObject& body = z->gameObject();
    const engine::Vec3 to = body.position() + push / static_cast<float>(steps);
    // An agent would pull the zombie straight back to where it stood: move it with the agent.
    if (auto* agent = body.getComponent<engine::NavMeshAgent>(); agent && agent->isActiveAndEnabled())
      agent->warp(to);
    else
      body.setPosition(to);
    co_await engine::nextFrame();
  }
}

}  // namespace game
