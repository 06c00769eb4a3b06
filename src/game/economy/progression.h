#pragma once
// What a play session earns, by the reward tables: the stage win with its rank step and its
// one double reward, the bonus round, the failed session's consolation, and leaving a won
// stage (player level and the bonus and survival unlock counters). Money goes through the
// Wallet; rank, level and counters through the store's capped add. The HUD calls this and
// shows what it returns.
//
// Draws are made in a fixed order from the caller's random source, so a seed plays the same
// game. Without tables (data/economy.json missing or broken) nothing is drawn and nothing is
// paid or counted; only the player level still rises, so the next stage can be played.
#include <functional>
#include <memory>

#include "game/economy/reward_tables.h"

namespace game {

// One stage win's double reward: what it would double, and whether it is still to be had.
struct DoubleRewardOffer {
  int cash = 0;
  int gold = 0;
  bool open = false;
};

struct StageWin {
  // The two cash rows as drawn.
  int headshotCash = 0;
  int healthCash = 0;
  // The scene's stage-win cash so far, this win included: what this win pays in cash.
  int sceneCash = 0;
  int gold = 0;
  bool rankUp = false;
  int rankCash = 0;
  int rankGold = 0;
  DoubleRewardOffer doubleReward;
};

struct RoundPay {
  int cash = 0;
  int gold = 0;
};

struct Consolation {
  int headshotCash = 0;
  int healthCash = 0;
  int total = 0;
};

class Progression {
 public:
  // An integer draw from lo (included) to hi (excluded).
  using Draw = std::function<int(int lo, int hi)>;

  Progression(std::shared_ptr<const RewardTables> tables, Draw draw);

  bool hasTables() const { return tables_ != nullptr; }

  // A won stage: draws the two cash rows and the gold, pays the scene's running cash total
  // (sceneCashBefore plus this win's rows) and the gold, and counts one win toward the rank;
  // a win that completes a rank also pays the rank reward and counts the rank reached.
  StageWin winStage(int sceneCashBefore);
  // Pays the offer's amounts times the multiplier and closes it. A closed offer (already
  // doubled, or never made) pays nothing and returns false.
  bool payDoubleReward(DoubleRewardOffer& offer, RoundPay& paid);
  // A bonus round over: cash per kill and a gold draw; one win toward the rank, without the
  // rank reward.
  RoundPay payBonusRound(int kills);
  Consolation payConsolation();
  // Leaving a won stage: the next level, and a stage counted for each locked mode (reaching
  // its count unlocks it).
  void completeStage();

  // Launch or loss of a mode: locked again, its counter back to 0.
  static void relockBonus();
  static void relockSurvival();

  static int rank();

 private:
  int draw(const RewardRange& range);
  // One win toward the rank; true when it completes one (the rank number has risen).
  bool countRankWin();

  std::shared_ptr<const RewardTables> tables_;
  Draw draw_;
};

}  // namespace game
