#pragma once
// The explosion effect object's blast: when the effect appears it turns to its set rotation,
// plays one of its sounds (never the same one twice in a row), throws the rigid bodies within
// its radius outward and sends "Damage" up through everything there. Barrels answer that
// message, so one explosion sets off the barrels next to it. The effect clears itself later.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"

namespace engine {
class AudioSource;
}

namespace game {

class explosionForce : public engine::Behaviour {
 public:
  float radius = 5.0f;
  float power = 200.0f;
  float waitTime = 5.0f;  // until the effect removes itself
  float damage = 150.0f;  // the "Damage" message's value
  engine::Handle<engine::AudioSource> myaudio;
  // Slot 0 holds the last one played; at least two are needed for the choice.
  std::vector<engine::AssetRef> explodeSounds;
  engine::Vec3 myrotation{0.0f};  // world Euler degrees
  // Set on a thrown grenade's blast, which has no blast of its own to reach zombies: each
  // zombie in the radius takes this once. 0 leaves zombies to whatever made the effect.
  int zombieDamage = 0;
  // What made the effect (a barrel, the grenade charge): its own blast does not hurt it.
  engine::Handle<engine::GameObject> source;

  static constexpr float kLift = 3.0f;

  void start() override;

 private:
  void playSound();
  void blast();
};

}  // namespace game
