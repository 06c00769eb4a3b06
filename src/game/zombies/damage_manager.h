#pragma once
// A zombie's hit points and the one entry through which anything hurts it: shots, blades,
// fire, explosions and hit zones, each handed over as a Hit. When the hit points run out the
// zombie's Enemy does the death's bookkeeping and asks for the ragdoll death here: the living
// zombie is swapped for a ragdoll copy in the same pose, which pushes itself over.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "game/player/hit.h"

namespace engine {
class GameObject;
}

namespace game {

class DamageManager : public engine::Behaviour {
 public:
  int hp = 100;  // the wave manager overwrites it right after spawning the zombie
  engine::TemplateRef deadReplacement;
  bool isDead = false;          // set after a headshot death
  engine::Vec3 hitPos{0.0f};    // the point of the last hit that kept one
  float distancedamage = 0.0f;  // the distance of the last quiet hit

  // Takes the hit's amount in whole points (truncated toward zero), then shows the hit points,
  // cries out on a kill and makes the zombie flinch or die. A quiet hit only takes the points,
  // unless it kills. A zombie at 0 hit points or below takes no further damage.
  void ApplyDamage(const Hit& hit);

  // The wave manager's toughness for this spawn.
  void SetHitPoints(int value) { hp = value; }

  // Swaps the zombie for its ragdoll: the ragdoll is posed like the zombie and lives 8 s; the
  // zombie is switched off at once and destroyed after 1 s.
  void RagdollDie(bool isHeadshot);
  // Gives dst the world pose of src, then does the same for every child of dst that has a
  // namesake among the children of src.
  static void CopyTransformsRecurse(const engine::GameObject& src, engine::GameObject& dst);

 private:
  // The hit's effects once the hit points have changed: labels, the death cry, the zombie's reaction.
  void react(const engine::Vec3& pos, bool isHeadshot, bool isRocket);
  // The amount in whole points; false, with a warning, for one that would heal or is no number.
  bool wholePoints(float amount, int& points) const;
};

}  // namespace game
