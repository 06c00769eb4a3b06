#pragma once
// Holder of the game's progress and settings key names, and their first-run defaults.
// One lives from the first scene on and survives scene changes.
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "game/state/game_keys.h"

namespace game {

class GameConfiguration : public engine::Behaviour, public GameKeys {
 public:
  static constexpr const char* defaultValueKey = "default";
  static constexpr const char* gameCashKey = "dollars";
  static constexpr const char* gameGoldKey = "goldBar";
  static constexpr const char* gamePlayerLevelKey = "playerLevel";
  static constexpr const char* gamePlayerXPKey = "playerXP";
  static constexpr const char* gameRankNumKey = "rank";
  static constexpr const char* gameRankValueKey = "rankValue";
  static constexpr const char* gameLevelTypeKey = "LevelType";
  static constexpr const char* surviavlcAvailKey = "survivalAvailLevel";
  static constexpr const char* survivalLevelsKey = "survivalLevel";
  static constexpr const char* bonusAvailKey = "bonusAvailLevel";
  static constexpr const char* bonusLevelsKey = "bonusLevel";
  static constexpr const char* shieldKey = "shield";
  static constexpr const char* gameGrenadeKey = "grenade";
  static constexpr const char* gameHealthKey = "health";
  static constexpr const char* gameSelectedWeapon = "selectedWeapon";
  static constexpr const char* gamePlayerNameKey = "playerName";
  static constexpr const char* userProfileIcon = "profileIcon";
  static constexpr const char* gameSoundKey = "sound";
  static constexpr const char* gameMusicKey = "music";
  // Declared for compatibility with stored data; nothing reads or writes them.
  static constexpr const char* videoKey = "video";
  static constexpr const char* gameEnergyKey = "energy";
  static constexpr const char* heliMission = "heali";
  static constexpr const char* sceneLoadFromSlot = "saveSlot";

  static inline engine::Handle<GameConfiguration> instance;

  void awake() override;

  static void CheckForDefaultValues();
  static void AssignDefaultValues();
};

}  // namespace game
