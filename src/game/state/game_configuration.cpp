/*
 * Keeps one GameConfiguration alive across scene changes and fills the store with starting values
 * on the first run. awake() settles which holder stays, then calls CheckForDefaultValues(), which
 * uses a marker key to run AssignDefaultValues() once per store.
 */
#include "game/state/game_configuration.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/weapon_catalogue.h"

namespace game {

ROTLINE_BEHAVIOUR(GameConfiguration) {}

void GameConfiguration::awake() {
  GameConfiguration* live = instance.get();
  if (live && live != this) {
    // A scene that carries a holder was loaded again: the first one stays.
    world().destroy(&gameObject());
  } else {
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
  }
  // Runs for a duplicate holder too, so "YES" is written again at each awake, whatever was stored.
  SetStringGameKeyValue("isManualShoot", "YES");
  CheckForDefaultValues();
}

void GameConfiguration::CheckForDefaultValues() {
  // An absent marker reads 0, so a new store gets the defaults; a nonzero marker protects saved
  // progress.
  if (GetIntegerGameKeyValue(defaultValueKey) != 0) return;
  SetIntegerGameKeyValue(defaultValueKey, 1);
  AssignDefaultValues();
}

// Overwrites without looking at what is stored, so a direct call resets these keys.
void GameConfiguration::AssignDefaultValues() {
  SetIntegerGameKeyValue(bonusAvailKey, 0);
  SetIntegerGameKeyValue(surviavlcAvailKey, 0);
  SetIntegerGameKeyValue(bonusLevelsKey, 0);
  SetIntegerGameKeyValue(survivalLevelsKey, 0);
  // The first weapons, their stats and the selection come from the weapon catalogue.
  for (const auto& [key, value] : WeaponCatalogue::instance().firstRunKeys()) SetIntegerGameKeyValue(key, value);
  SetIntegerGameKeyValue(gamePlayerLevelKey, 1);
  SetIntegerGameKeyValue(shieldKey, 2);
  SetIntegerGameKeyValue(gameGoldKey, 5);
  SetIntegerGameKeyValue(gameMusicKey, 0);
  // 0 means audible: PlayButtonSound() is silent for any other value.
  SetIntegerGameKeyValue(gameSoundKey, 0);
  SetIntegerGameKeyValue(gameCashKey, 300);
  SetIntegerGameKeyValue(gamePlayerXPKey, 0);
  SetIntegerGameKeyValue(gameHealthKey, 100);
  SetIntegerGameKeyValue(gameGrenadeKey, 3);
}

}  // namespace game
