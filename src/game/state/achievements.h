/*
 * Names the stored keys that count achievement progress and builds the claim key of each
 * achievement; the values themselves live in the key store reached through GameKeys, so a counter
 * needs no live object.
 */
#pragma once
// Holder of the achievement counters' key names and their first-run defaults.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "game/state/game_keys.h"

namespace game {

class Achievements : public engine::Behaviour, public GameKeys {
 public:
  // Claim flags: this prefix followed by the index 0..32 in plain decimal.
  static constexpr const char* achievementAvailedKey = "AchTaken";
  // Bounds the loop that clears the claim flags; raising it does not clear the new flags where
  // defaultAchKey is already set.
  static constexpr int achievementCount = 33;
  static constexpr const char* headshotCountKey = "headCount";
  static constexpr const char* zombiesKilledKey = "zmbiekilled";
  static constexpr const char* upgradedGunCountKey = "upgradeees";
  static constexpr const char* upgradedsCountKey = "upgradesCount";
  static constexpr const char* weaponBoughtyKey = "weaponBought";
  static constexpr const char* bonusRoundKey = "bonus";
  static constexpr const char* surviaclKey = "surv";
  static constexpr const char* simpleLevelCountKey = "simpleCont";
  static constexpr const char* grenadeCountKey = "grenadeee";
  static constexpr const char* barrelCountKey = "barrelCount";
  static constexpr const char* rankReachedKey = "rankReachKey";
  static constexpr const char* defaultAchKey = "defaultAch";

  static inline engine::Handle<Achievements> instance;

  // claimKey(7) gives AchTaken7; the index is not checked against achievementCount.
  static std::string claimKey(int index) { return achievementAvailedKey + std::to_string(index); }

  void start() override;

  static void CheckForDefaultValues();
  static void AssignDefaultValues();
};

}  // namespace game
