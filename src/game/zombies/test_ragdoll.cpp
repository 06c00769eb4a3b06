/*
 * Gives a ragdoll a single impulse at its start, along the object's forward direction. A headshot
 * pushes the body that the head's collider belongs to; otherwise the body of one randomly drawn
 * collider is pushed, a little harder.
 */
#include "game/zombies/test_ragdoll.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(TestRagdoll) {
  t.field("force", &TestRagdoll::force).range(0, 100000);
  t.field("head", &TestRagdoll::head);
  t.field("isHeadshot", &TestRagdoll::isHeadshot);
}

void TestRagdoll::start() {
  const engine::Vec3 forward = gameObject().forward();
  if (isHeadshot) {
    engine::GameObject* h = head.get();
    if (!h) return;
    const WaveManager* wm = WaveManager::instance.get();
    // The blood needs a WaveManager with a template set, but the push below goes ahead without it.
    if (wm && !wm->bloodHead.empty())
      engine::instantiate(world(), wm->bloodHead, h->position(), engine::eulerDegrees({-90.0f, 0.0f, 0.0f}), h);
    auto* collider = h->getComponentInChildren<engine::Collider>();
    if (engine::Rigidbody* body = collider ? collider->attachedRigidbody() : nullptr)
      body->addForceAtPosition(forward * force, h->position(), engine::ForceMode::Impulse);
    return;
  }
  const auto colliders = gameObject().getComponentsInChildren<engine::Collider>();
  if (colliders.empty()) return;
  engine::Collider* c = colliders[static_cast<std::size_t>(random().range(0, static_cast<int>(colliders.size())))];
  // At the default force of 30 the factor here is 40. Applied away from the centre of mass, the
  // impulse also spins the body.
  if (engine::Rigidbody* body = c->attachedRigidbody())
    body->addForceAtPosition(forward * (force + 10.0f), c->gameObject().position(), engine::ForceMode::Impulse);
}

}  // namespace game
