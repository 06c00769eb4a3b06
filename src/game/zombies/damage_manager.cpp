/*
 * Turns a Hit into lost hit points and carries out the ragdoll swap of a death. ApplyDamage checks
 * the amount with wholePoints, lowers hp and lets react tell the HUD and the Enemy on the same
 * object. When hp is 0 or less, that Enemy calls back into RagdollDie, so hp must be lowered
 * before react runs.
 */
#include "game/zombies/damage_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/sound_manager.h"
#include "game/zombies/enemy.h"
#include "game/zombies/test_ragdoll.h"

namespace game {

ROTLINE_BEHAVIOUR(DamageManager) {
  t.field("hp", &DamageManager::hp);
  t.field("deadReplacement", &DamageManager::deadReplacement);
  t.field("isDead", &DamageManager::isDead);
  t.method("RagdollDie", &DamageManager::RagdollDie);
  t.method("SetHitPoints", &DamageManager::SetHitPoints);
}

namespace {
constexpr const char* kTag = "zombie";
}

bool DamageManager::wholePoints(float amount, int& points) const {
  if (!std::isfinite(amount)) {
    engine::log::warn(kTag, "ApplyDamage on \"" + gameObject().name() + "\" ignored a damage that is not a number");
    return false;
  }
  // The clamp comes first because converting a float beyond the range of int is undefined.
  // Fractions are dropped: 12.9 takes 12 points, and -0.4 becomes 0 and passes as a harmless hit.
  points = static_cast<int>(std::trunc(std::clamp(amount, -1.0e9f, 1.0e9f)));
  if (points >= 0) return true;
  // A negative hit would heal the zombie: somebody's damage value is broken.
  engine::log::warn(
      kTag, "ApplyDamage on \"" + gameObject().name() + "\" ignored a negative damage of " + std::to_string(points));
  return false;
}

void DamageManager::ApplyDamage(const Hit& hit) {
  // Stored before the checks, so a refused hit moves it too. A quiet kill is reported at the point
  // of the last hit that was not quiet.
  if (!hit.quiet) hitPos = hit.point;
  if (hp <= 0) return;
  int points = 0;
  if (!wholePoints(hit.amount, points)) return;
  hp -= points;
  if (hit.quiet) {
    distancedamage = hit.distance;
    // A blow that empties the hit points is a death like any other, not a zombie left
    // standing that nothing can hurt any more.
    if (hp > 0) return;
  }
  // A headshot outranks a blast: an explosion flagged as a headshot is passed on as a headshot
  // only.
  react(hitPos, hit.headshot, hit.kind == HitKind::blast && !hit.headshot);
}

void DamageManager::react(const engine::Vec3& pos, bool isHeadshot, bool isRocket) {
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  if (hud && hud->textss.size() > 3 && hud->textss[3]) hud->textss[3]->text = "hp= " + std::to_string(hp);
  if (hp <= 0)
    if (SoundManager* sounds = SoundManager::instance.get()) sounds->PlaySound(sounds->zombieDie, false, 1.0f);
  if (hud && hud->enemyHealth) hud->enemyHealth->text = std::to_string(hp);
  // Goes last, because on a kill GotHit leads to RagdollDie, which switches this object off.
  if (Enemy* enemy = gameObject().getComponent<Enemy>()) enemy->GotHit(pos, isHeadshot, isRocket);
}

void DamageManager::RagdollDie(bool isHeadshot) {
  engine::GameObject& self = gameObject();
  if (deadReplacement.empty()) {
    engine::log::warn(kTag, "\"" + self.name() + "\" has no ragdoll; it just disappears");
  } else if (engine::GameObject* ragdoll =
                 engine::instantiate(world(), deadReplacement, self.position(), self.rotation())) {
    if (auto* push = ragdoll->getComponentInChildren<TestRagdoll>(true)) push->isHeadshot = isHeadshot;
    CopyTransformsRecurse(self, *ragdoll);
    world().destroy(ragdoll, 8.0f);
  }
  world().destroy(&self, 1.0f);
  // Switched off rather than only hidden: a dead zombie must neither strike nor stop bullets.
  self.setActive(false);
}

void DamageManager::CopyTransformsRecurse(const engine::GameObject& src, engine::GameObject& dst) {
  // These are world poses, so the parent is placed before its children; moving it afterwards would
  // carry them out of place.
  dst.setPositionAndRotation(src.position(), src.rotation());
  for (engine::GameObject* child : dst.children())
    for (const engine::GameObject* s : src.children())
      if (s->name() == child->name()) {
        // The first namesake wins. A child without one is skipped together with everything below
        // it.
        CopyTransformsRecurse(*s, *child);
        break;
      }
}

}  // namespace game
