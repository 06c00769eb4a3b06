#pragma once
// What the launched and thrown weapons share: the layers that keep the player's own
// projectiles off the player, the search for the zombies a blow or a flame reaches (one entry
// per zombie however many of its colliders are touched), the hit a shot deals a zombie, and
// the arrow: a flying projectile under gravity that ray-casts its path each frame, hurts what
// it meets and sticks in it.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "game/player/hit.h"

namespace engine {
class Collider;
class World;
}  // namespace engine

namespace game {

class DamageManager;
class playercontroller;
class camerarotate;

// Weapon models and the player's capsule; the player's projectiles fly on a layer of their own.
inline constexpr int kWeaponLayer = 8;
inline constexpr int kPlayerLayer = 9;
inline constexpr int kProjectileLayer = 10;
// What the player's strikes and projectiles can meet: not the player, its weapons or its
// own projectiles.
inline constexpr engine::LayerMask kStrikeLayers = engine::kDefaultRaycastLayers & ~engine::layerBit(kWeaponLayer) &
                                                   ~engine::layerBit(kPlayerLayer) &
                                                   ~engine::layerBit(kProjectileLayer);

// What a weapon template cannot name, the player it is put under: fills whichever of the
// player object and the look holder that takes the kicks the scene left empty, and the
// behaviours on them.
void linkWeaponToPlayer(engine::World& world, engine::Handle<engine::GameObject>& player,
                        engine::Handle<engine::GameObject>& recoilCamera, engine::Handle<playercontroller>& body,
                        engine::Handle<camerarotate>& look);

// Rigid-body projectiles pass through the player, its weapons and each other.
void keepProjectilesOffPlayer(engine::World& world);

// The zombie a collider belongs to, or null.
DamageManager* zombieOf(const engine::Collider& collider);

// The zombies among `colliders` whose collider passes `accept`, each once, in the order met.
std::vector<engine::Handle<DamageManager>> zombiesAmong(const std::vector<engine::Collider*>& colliders,
                                                        const std::function<bool(const engine::Collider&)>& accept);

// The zombies with a collider within `range` of `origin` whose middle lies within
// `halfAngle` degrees of `direction`, and which no wall hides from the origin.
std::vector<engine::Handle<DamageManager>> zombiesInCone(engine::World& world, const engine::Vec3& origin,
                                                         const engine::Vec3& direction, float range, float halfAngle);

// A shot, an arrow or a blade meeting `part`: the zombie it belongs to takes the weapon's
// damage in whole points (truncated first), doubled when the part is a head, and a zombie
// left without hit points bursts with the wave manager's blood at `at`. The outcome decides
// the caller's own blood.
enum class ShotOutcome { noZombie, standing, down };
ShotOutcome shootZombie(engine::GameObject& part, float damage, HitKind kind, const engine::Vec3& at,
                        const engine::Vec3& direction);

// An explosion's push and its blows into zombies. Every rigid body with a collider within
// `radius` of `centre` is thrown once (explosion force with `lift`); the zombies those
// colliders belong to take `damage` as a blast (no hit point) once each, or once per
// rigid-body part in reach when `eachPart`. Nothing under `spare` (the exploding object) is
// touched. Everything is gathered before anything is hurt: a zombie that dies is swapped for
// its ragdoll at once. Returns the blows dealt.
struct Blast {
  engine::Vec3 centre{0.0f};
  float radius = 0.0f;
  float power = 0.0f;
  float lift = 0.0f;
  int damage = 0;  // 0: push only
  bool eachPart = false;
  const engine::GameObject* spare = nullptr;
};
int blast(engine::World& world, const Blast& b);

// Whether `o` is `root` or lies under it.
bool isUnder(const engine::GameObject* o, const engine::GameObject* root);

class arrow : public engine::Behaviour {
 public:
  engine::Vec3 velocity{0.0f};  // set by the launcher
  float damage = 50.0f;         // set by the launcher; doubled on the head
  float gravity = 1.0f;         // times 9.81 m/s^2
  float force = 60.0f;          // push on a body it hits
  float lifetime = 8.0f;        // a miss is cleared after this
  float stuckTime = 6.0f;       // how long it stays in what it hit
  engine::TemplateRef impactblood, impactsurface;

  void start() override;
  void update() override;

  bool stuck() const { return stuck_; }

 private:
  void hit(const engine::RaycastHit& hit);
  bool stuck_ = false;
};

// Creates an arrow template at `from` flying along `direction`; null when the template fails.
arrow* launchArrow(engine::World& world, const engine::TemplateRef& projectile, const engine::Vec3& from,
                   const engine::Vec3& direction, float speed, float damage);

}  // namespace game
