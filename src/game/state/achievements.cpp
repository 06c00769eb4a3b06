/*
 * Keeps one achievement holder alive across scene changes and writes the starting counters on the
 * first run, guarded by a stored flag so later runs keep their progress.
 */
#include "game/state/achievements.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

ROTLINE_BEHAVIOUR(Achievements) {}

// At start, not creation: the progress defaults are in before the achievement ones.
void Achievements::start() {
  Achievements* live = instance.get();
  if (live && live != this) {
    world().destroy(&gameObject());
  } else {
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
  }
  CheckForDefaultValues();
}

void Achievements::CheckForDefaultValues() {
  if (GetIntegerGameKeyValue(defaultAchKey) != 0) return;
  SetIntegerGameKeyValue(defaultAchKey, 1);
  AssignDefaultValues();
}

void Achievements::AssignDefaultValues() {
  // Clears AchTaken0 to AchTaken32, one claim flag per achievement.
  for (int i = 0; i < achievementCount; ++i) SetIntegerGameKeyValue(claimKey(i), 0);
  for (const char* key : {headshotCountKey, zombiesKilledKey, upgradedGunCountKey, upgradedsCountKey, weaponBoughtyKey,
                          bonusRoundKey, surviaclKey, simpleLevelCountKey, grenadeCountKey, barrelCountKey})
    SetIntegerGameKeyValue(key, 0);
  // Starts at 1, unlike the counters above, which start at 0.
  SetIntegerGameKeyValue(rankReachedKey, 1);
}

}  // namespace game
