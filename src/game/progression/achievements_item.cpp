/*
 * Handles one achievement row's claim: whether it may be claimed, the payment, and the marks that
 * show its state. The list builder sets the button's state and then calls Init(), which stores the
 * row's data; a tap reaches claimRewardClicked() through the listener added in start(). The
 * claimed flag is not kept in the object but read from the saved keys by index, so index must be
 * set before the marks are right.
 */
#include "game/progression/achievements_item.h"

#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/economy/wallet.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "achievements";
}

ROTLINE_BEHAVIOUR(AchievementItem) {
  t.field("goldImage", &AchievementItem::goldImage);
  t.field("cashImage", &AchievementItem::cashImage);
  t.field("achievmt_txt", &AchievementItem::achievmt_txt);
  t.field("sldr", &AchievementItem::sldr);
  t.field("claimReward", &AchievementItem::claimReward);
  t.field("totalTxt", &AchievementItem::totalTxt);
  t.field("countTxt", &AchievementItem::countTxt);
  t.field("rewardImg", &AchievementItem::rewardImg);
  t.field("img_Icon", &AchievementItem::img_Icon);
  t.field("claimedMark", &AchievementItem::claimedMark);
  t.field("readyMark", &AchievementItem::readyMark);
  t.method("claimRewardClicked", &AchievementItem::claimRewardClicked);
}

void AchievementItem::start() {
  // The listener holds a handle rather than this, so a click after the row has gone finds null and
  // does nothing.
  engine::Handle<AchievementItem> self(this);
  if (claimReward)
    claimReward->onClick.addListener([self] {
      if (AchievementItem* item = self.get()) item->claimRewardClicked();
    });
  refreshMarks();
}

void AchievementItem::Init(AchievementRewardType t, AchievementType a, int rewAmt, int i, int tc) {
  type = t;
  achievement_type = a;
  rewardAmount = rewAmt;
  index = i;
  totalCount = tc;
  if (claimReward)
    if (auto* label = claimReward->gameObject().getComponentInChildren<engine::ui::Text>(true))
      label->text = std::to_string(rewAmt);
  // Comes after index is stored, because claimed() builds its key from it.
  refreshMarks();
}

bool AchievementItem::claimed() const {
  return Achievements::GetIntegerGameKeyValue(Achievements::claimKey(index)) != 0;
}

void AchievementItem::claimRewardClicked() {
  // The button is the gate; a call by name past it still pays only a complete, unclaimed row.
  const char* counter = counterKeyOf(achievement_type);
  // The counter must be above the target: with totalCount 10, a count of 10 is refused and 11
  // pays. The null test comes before the key is used.
  if (claimed() || !counter || Achievements::GetIntegerGameKeyValue(counter) <= totalCount) {
    engine::log::info(kTag, "achievement " + std::to_string(index) + " is not there to claim");
    if (claimReward) claimReward->interactable = false;
    refreshMarks();
    return;
  }
  // Any type other than Cash is paid in gold.
  const Currency currency = type == AchievementRewardType::Cash ? Currency::Cash : Currency::Gold;
  Wallet::pay(currency, rewardAmount, "achievement " + std::to_string(index));
  Achievements::SetIntegerGameKeyValue(Achievements::claimKey(index), 1);
  // The reward and its mark go to the disk in one transaction.
  gameStore().commit();
  if (UITopBar* bar = findInScene<UITopBar>(world())) bar->Init();
  if (claimReward) claimReward->interactable = false;
  refreshMarks();
  GameConfiguration::PlayButtonSound();
}

void AchievementItem::refreshMarks() {
  const bool isClaimed = claimed();
  if (claimedMark) claimedMark->setActive(isClaimed);
  // Readiness is taken from the button, not from the counter, so the button's state must be set
  // before this runs.
  if (readyMark) readyMark->setActive(!isClaimed && claimReward && claimReward->interactable);
}

}  // namespace game
