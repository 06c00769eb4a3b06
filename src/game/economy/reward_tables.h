#pragma once
// What a session pays and how progress steps, read from data/economy.json: the cash and gold
// ranges of a stage win, a bonus round and a failed session, the rank steps and their reward,
// the double reward's multiplier and the stages that unlock the bonus and survival modes.
// The numbers live only in that file; a file that does not load leaves no tables, and the
// economy then pays nothing (see Progression).
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {
template <class Owner, class Base>
class Fields;
}

namespace game {

// An amount drawn uniformly from min to max, both included (the file writes [min, max]).
struct RewardRange {
  int min = 0;
  int max = 0;
};

struct StageRewardTable {
  // The two cash rows of the stage-complete panel, drawn in this order, then the gold.
  RewardRange headshotCash;
  RewardRange healthCash;
  RewardRange gold;
  static void describe(engine::Fields<StageRewardTable, StageRewardTable>& f);
};

struct DoubleRewardTable {
  // The watched video pays the win's cash and gold times this, once per win.
  int multiplier = 0;
  static void describe(engine::Fields<DoubleRewardTable, DoubleRewardTable>& f);
};

struct RankTable {
  // Wins (stage or bonus) that make one rank; a stage win that reaches it pays the new rank
  // number times cashPerRank and a gold draw.
  int winsPerRank = 0;
  int cashPerRank = 0;
  RewardRange gold;
  static void describe(engine::Fields<RankTable, RankTable>& f);
};

struct BonusRoundTable {
  int cashPerKill = 0;
  RewardRange gold;
  static void describe(engine::Fields<BonusRoundTable, BonusRoundTable>& f);
};

struct FailedTable {
  // The consolation's two cash rows, drawn in this order.
  RewardRange headshotCash;
  RewardRange healthCash;
  static void describe(engine::Fields<FailedTable, FailedTable>& f);
};

struct UnlockTable {
  // Completed stages, counted while a mode is locked, that unlock it.
  int bonusAfterStages = 0;
  int survivalAfterStages = 0;
  static void describe(engine::Fields<UnlockTable, UnlockTable>& f);
};

struct RewardTables {
  static constexpr const char* kFile = "data/economy.json";

  StageRewardTable stage;
  DoubleRewardTable doubleReward;
  RankTable rank;
  BonusRoundTable bonus;
  FailedTable failed;
  UnlockTable unlocks;

  // Every section and member is required and nothing else is allowed; throws
  // engine::DataError naming the file and the JSON pointer of the first fault.
  static RewardTables parse(const nlohmann::json& doc, const std::string& file);
  // The tables of a data file under the assets folder, or null (with the error logged) when
  // it is missing or broken.
  static std::shared_ptr<const RewardTables> load(const std::string& relativePath = kFile);
};

}  // namespace game
