/*
 * Turns the outcome of a play session into money, rank and unlock progress. The paying methods
 * draw amounts from the tables, limit the sums, pay through Wallet and return the figures for
 * display. Rank, level and unlock counters live in the static key store, so an object holds only
 * its tables and random source. A stage win leaves an open offer that payDoubleReward later
 * closes, while completeStage drives the counters that the relock functions set back.
 */
#include "game/economy/progression.h"

#include <cstdint>
#include <utility>

#include "engine/core/log.h"
#include "game/economy/wallet.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "economy";

using GC = GameConfiguration;

int key(const char* name) { return GC::GetIntegerGameKeyValue(name); }
void raise(const char* name) { GC::SetVariableIntegerGameKeyValue(name, 1); }

// Counts a completed stage toward a locked mode; an unlocked one waits to be launched. A
// counter past its goal (a tampered save) unlocks as well instead of never again.
void countTowardUnlock(const char* availKey, const char* levelsKey, int stages) {
  // A mode already unlocked leaves its counter alone until it is relocked. With a goal of 3, the
  // third counted stage brings the counter to 3 and unlocks in the same call.
  if (key(availKey) != 0) return;
  raise(levelsKey);
  if (key(levelsKey) >= stages) GC::SetIntegerGameKeyValue(availKey, 1);
}
}  // namespace

Progression::Progression(std::shared_ptr<const RewardTables> tables, Draw draw)
    : tables_(std::move(tables)), draw_(std::move(draw)) {}

// Both ends of a range can come up: since the source excludes its upper end, [5, 8] is asked for
// as 5 to 9. Without a source the result is the minimum.
int Progression::draw(const RewardRange& range) {
  // The tables keep max below the int maximum, so the exclusive end fits.
  return draw_ ? draw_(range.min, range.max + 1) : range.min;
}

// Reads tables_ unchecked, so callers must have made sure there are tables. With winsPerRank at 3,
// the third win raises the rank and sets the counter back to 0.
bool Progression::countRankWin() {
  raise(GC::gameRankValueKey);
  if (key(GC::gameRankValueKey) < tables_->rank.winsPerRank) return false;
  raise(GC::gameRankNumKey);
  GC::SetIntegerGameKeyValue(GC::gameRankValueKey, 0);
  return true;
}

StageWin Progression::winStage(int sceneCashBefore) {
  StageWin win;
  win.sceneCash = saturatedAmount(sceneCashBefore);
  if (!tables_) {
    engine::log::warn(kTag, "no reward tables: the stage win pays nothing");
    return win;
  }
  const RewardTables& t = *tables_;
  win.headshotCash = draw(t.stage.headshotCash);
  win.healthCash = draw(t.stage.healthCash);
  // Added in 64 bits because three ints can exceed the int range; only the finished sum is brought
  // back within limits.
  win.sceneCash =
      saturatedAmount(std::int64_t{win.sceneCash} + std::int64_t{win.headshotCash} + std::int64_t{win.healthCash});
  Wallet::pay(Currency::Cash, win.sceneCash, "a stage win");
  win.gold = draw(t.stage.gold);
  Wallet::pay(Currency::Gold, win.gold, "a stage win");
  // Filled before the rank step, so the offer covers the stage's cash and gold but not the rank
  // reward.
  win.doubleReward = {win.sceneCash, win.gold, true};

  if (countRankWin()) {
    win.rankUp = true;
    Achievements::SetVariableIntegerGameKeyValue(Achievements::rankReachedKey, 1);
    // countRankWin has already raised the rank, so the new one counts: reaching rank 4 at 500 per
    // rank pays 2000.
    win.rankCash = saturatedProduct(rank(), t.rank.cashPerRank);
    Wallet::pay(Currency::Cash, win.rankCash, "a rank-up");
    win.rankGold = draw(t.rank.gold);
    Wallet::pay(Currency::Gold, win.rankGold, "a rank-up");
  }
  return win;
}

bool Progression::payDoubleReward(DoubleRewardOffer& offer, RoundPay& paid) {
  if (!offer.open || !tables_) {
    engine::log::info(kTag, "no double reward to pay: it was paid already or no stage was won");
    return false;
  }
  // Closed before anything is paid, so passing the same offer again ends at the check above and
  // leaves paid untouched.
  offer.open = false;
  const int multiplier = tables_->doubleReward.multiplier;
  paid.cash = saturatedProduct(offer.cash, multiplier);
  Wallet::pay(Currency::Cash, paid.cash, "the double reward");
  paid.gold = saturatedProduct(offer.gold, multiplier);
  Wallet::pay(Currency::Gold, paid.gold, "the double reward");
  return true;
}

RoundPay Progression::payBonusRound(int kills) {
  RoundPay pay;
  if (!tables_) {
    engine::log::warn(kTag, "no reward tables: the bonus round pays nothing");
    return pay;
  }
  pay.cash = saturatedProduct(kills, tables_->bonus.cashPerKill);
  Wallet::pay(Currency::Cash, pay.cash, "a bonus round");
  pay.gold = draw(tables_->bonus.gold);
  Wallet::pay(Currency::Gold, pay.gold, "a bonus round");
  // The result is dropped on purpose of the flow here: a rank completed by this round rises
  // without a payout, and no later call makes up for it.
  countRankWin();
  return pay;
}

Consolation Progression::payConsolation() {
  Consolation c;
  if (!tables_) {
    engine::log::warn(kTag, "no reward tables: the failed session pays nothing");
    return c;
  }
  c.headshotCash = draw(tables_->failed.headshotCash);
  c.healthCash = draw(tables_->failed.healthCash);
  c.total = saturatedAmount(std::int64_t{c.headshotCash} + c.healthCash);
  Wallet::pay(Currency::Cash, c.total, "a failed session");
  return c;
}

void Progression::completeStage() {
  raise(GC::gamePlayerLevelKey);
  if (!tables_) {
    engine::log::warn(kTag, "no reward tables: the stage counts toward no unlock");
    return;
  }
  countTowardUnlock(GC::bonusAvailKey, GC::bonusLevelsKey, tables_->unlocks.bonusAfterStages);
  countTowardUnlock(GC::surviavlcAvailKey, GC::survivalLevelsKey, tables_->unlocks.survivalAfterStages);
}

// Both keys have to go back together. A counter left at its goal would unlock the mode again at
// the very next completed stage.
void Progression::relockBonus() {
  GC::SetIntegerGameKeyValue(GC::bonusAvailKey, 0);
  GC::SetIntegerGameKeyValue(GC::bonusLevelsKey, 0);
}

void Progression::relockSurvival() {
  GC::SetIntegerGameKeyValue(GC::surviavlcAvailKey, 0);
  GC::SetIntegerGameKeyValue(GC::survivalLevelsKey, 0);
}

int Progression::rank() { return key(GC::gameRankNumKey); }

}  // namespace game
