#pragma once
// One row of the achievements screen: the achievement's text, a progress bar with the count
// and the target, and the claim button that shows the reward. The button takes taps only on a
// complete row whose reward has not been claimed; a claim pays, marks the row claimed and
// commits both in one write, so the reward is never paid twice nor marked without being paid.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/progression/achievements_list.h"

namespace game {

class AchievementItem : public engine::Behaviour {
 public:
  // --- scene ---
  std::string goldImage;
  std::string cashImage;
  engine::Handle<engine::ui::Text> achievmt_txt;
  engine::Handle<engine::ui::Slider> sldr;         // 0 to 1
  engine::Handle<engine::ui::Button> claimReward;  // its first label shows the reward amount
  engine::Handle<engine::ui::Text> totalTxt;
  engine::Handle<engine::ui::Text> countTxt;
  engine::Handle<engine::ui::Image> rewardImg;
  // --- scene: presentation ---
  engine::Handle<engine::ui::Image> img_Icon;      // the counter's picture
  engine::Handle<engine::GameObject> claimedMark;  // shown once claimed
  engine::Handle<engine::GameObject> readyMark;    // shown while claimable
  // --- set by Init ---
  int index = 0;
  int totalCount = 0;
  AchievementRewardType type = AchievementRewardType::Cash;
  AchievementType achievement_type = AchievementType::ZombieKilled;
  int rewardAmount = 0;

  void start() override;

  void Init(AchievementRewardType t, AchievementType a, int rewAmt, int i, int tc);
  // Pays the reward of a complete, unclaimed row, then marks it claimed.
  void claimRewardClicked();

  // The row's claimed flag, 1 once claimed.
  bool claimed() const;
  // Shows the claimed and claimable marks from the button and the flag.
  void refreshMarks();
};

}  // namespace game
