#pragma once
// What the achievements screen lists: each achievement watches one of the achievement counters
// that play raises, and pays a cash or gold reward once the counter has passed its target. The
// list is data, data/achievements.json; a row is known by its position in it (its claimed flag
// is the achievementAvailedKey prefix followed by that position), so rows are only ever added
// at the end.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/field_traits.h"

namespace engine {
template <class Owner, class Base>
class Fields;
}

namespace game {

enum class AchievementRewardType : std::int32_t { Gold = 0, Cash = 1 };

// The counter each type watches is a key of Achievements (counterKeyOf).
enum class AchievementType : std::int32_t {
  Headshot = 0,
  WeaponUpgrade = 1,
  WeaponBuy = 2,
  SimpleUpgrades = 3,
  SimpleLevel = 4,
  BonusLevel = 5,
  SurvivalLevel = 6,
  Barrel = 7,
  Grenade = 8,
  ZombieKilled = 9,
  Rank = 10,
};

// The counter key a type watches; null for a value outside the eleven types.
const char* counterKeyOf(AchievementType type);

struct AchievementSingle {
  std::string achievementTxt;
  AchievementRewardType type = AchievementRewardType::Cash;  // currency of the reward
  AchievementType achievemnetType = AchievementType::ZombieKilled;
  int reward = 0;
  int totalCount = 1;  // the counter's target
  static void describe(engine::Fields<AchievementSingle, AchievementSingle>& f);
};

// The rows of a parsed data/achievements.json; throws engine::DataError naming the file and
// the JSON pointer of the first fault.
std::vector<AchievementSingle> parseAchievementList(const nlohmann::json& doc, const std::string& file);
// The rows of the file at a path under the asset folder. A file that does not load is logged
// with what is wrong and gives no rows.
std::vector<AchievementSingle> loadAchievementList(const std::string& relativePath);

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::AchievementRewardType> {
  static constexpr std::pair<const char*, game::AchievementRewardType> values[] = {
      {"Gold", game::AchievementRewardType::Gold}, {"Cash", game::AchievementRewardType::Cash}};
};
template <>
struct EnumNames<game::AchievementType> {
  static constexpr std::pair<const char*, game::AchievementType> values[] = {
      {"Headshot", game::AchievementType::Headshot},
      {"WeaponUpgrade", game::AchievementType::WeaponUpgrade},
      {"WeaponBuy", game::AchievementType::WeaponBuy},
      {"SimpleUpgrades", game::AchievementType::SimpleUpgrades},
      {"SimpleLevel", game::AchievementType::SimpleLevel},
      {"BonusLevel", game::AchievementType::BonusLevel},
      {"SurvivalLevel", game::AchievementType::SurvivalLevel},
      {"Barrel", game::AchievementType::Barrel},
      {"Grenade", game::AchievementType::Grenade},
      {"ZombieKilled", game::AchievementType::ZombieKilled},
      {"Rank", game::AchievementType::Rank}};
};
}  // namespace engine
