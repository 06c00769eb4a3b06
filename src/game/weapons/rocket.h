#pragma once
// The rocket of the launcher: a rigid body pushed forward by its thrust every physics step,
// trailing smoke. The first thing it hits sets it off: the explosion effect appears, every
// rigid body within the radius is thrown outward and every zombie among them takes a lethal
// blow, once per zombie. A rocket that meets nothing is gone at the end of its lifetime.
#include "engine/core/math.h"
#include "engine/physics/physics_events.h"
#include "engine/render/particles.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"

namespace engine {
class Rigidbody;
}

namespace game {

class rocket : public engine::Behaviour, public engine::CollisionListener {
 public:
  float speed = 100.0f;  // thrust
  engine::TemplateRef explosion;
  float waitTime = 5.0f;  // lifetime
  float radius = 10.0f;
  float power = 50.0f;
  float launchSpeed = 30.0f;  // leaves the tube at this speed, so it never hangs at the muzzle
  engine::Handle<engine::render::ParticleEmitter> trail;

  static constexpr int kBlastDamage = 1000;
  static constexpr float kBlastLift = 0.5f;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onCollisionEnter(const engine::Collision& collision) override;

  void explode();
  bool exploded() const { return exploded_; }

 private:
  engine::Handle<engine::Rigidbody> body_;
  bool exploded_ = false;
};

}  // namespace game
