#pragma once
// One hit, as a weapon, an explosion or a zombie's strike hands it to what it hurts: a zombie
// takes it through DamageManager::ApplyDamage, the player through
// playercontroller::ApplyDamage1. Props and barrels are no part of it: they take the weapon's
// plain amount as the "Damage" message by name. It lives with the player, the lowest of the
// modules that take hits.
#include "engine/core/math.h"

namespace game {

// What dealt the hit. A zombie treats a blast's kill as an explosion's, the player kicks the
// view up under a boss's blow; the other kinds only tell where the hit came from.
enum class HitKind {
  bullet,      // shots, arrows and bolts
  blade,       // the knife, the bat and the chainsaw
  fire,        // the flamethrower and the molotov's fire
  blast,       // barrels, the grenade charge, rockets and grenades
  zombieBlow,  // an ordinary zombie's strike
  bossBlow,    // a boss's strike
};

struct Hit {
  // Hit points taken. A zombie takes whole points (truncated toward zero); a head hit arrives
  // already doubled by its sender.
  float amount = 0.0f;
  // Where the hit is reported: the struck part's position for shots and blades, the zombie's
  // own for fire and cones, the player's for a blow, zero for a blast or a body zone.
  engine::Vec3 point{0.0f};
  // The way it travelled, unit length; zero when it has none.
  engine::Vec3 direction{0.0f};
  HitKind kind = HitKind::bullet;
  bool headshot = false;
  // A hit zone's report from the head: it takes hit points and nothing else (no label, no
  // flinch, the point is not kept), but the one that empties them is still a death.
  bool quiet = false;
  float distance = 0.0f;  // how far a quiet hit's projectile flew
};

}  // namespace game
