#pragma once
// The seven-day bonus. DailyRewards holds the rules: a day can be claimed once, the next
// one is due 24 hours after the last claim and stays due until 48 hours after it, then the
// streak starts again at day 1 (and after the last day it wraps to day 1). Its clock is set
// from the device clock once per menu scene and then runs on game time. The screen
// (DailyRewardsInterface) builds one DailyRewardUI tile per reward and shows the countdown
// to the next one; a tile's claim records the day and runs the day's grant (Day1..Day7).
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/value.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"
#include "game/progression/iso_time.h"

namespace game {

enum class RewardType { None = 0, Cash, Gold, XP, Other };

// One day's reward, as the scene sets it.
struct Reward {
  RewardType rwd_dType = RewardType::None;
  std::string rwd_Sprite;
  int rwd_Value = 0;  // the amount the claim popup names
  std::string rwd_Description;
  engine::ui::UiEvent<> rwd_OnClaimEvent;

  static void describe(engine::Fields<Reward>& f);
};

class DailyRewards : public engine::Behaviour {
 public:
  static constexpr const char* LAST_REWARD_TIME = "LastRewardTime";
  static constexpr const char* LAST_REWARD = "LastReward";

  std::vector<Reward> rewards;  // day 1 first
  LocalDateTime timer;          // the bonus clock
  LocalDateTime lastRewardTime;
  int availableReward = 0;  // the day that can be claimed now, 1-based; 0 for none
  int lastReward = 0;       // the last claimed day; 0 after the streak starts again
  engine::ui::UiEvent<int> onClaimPrize;
  engine::ui::UiEvent<int> onPrizeAlreadyClaimed;
  float t = 0.0f;
  bool isInitialized = false;

  void update() override;

  void CheckRewards();
  void ClaimPrize(int day);
  void Reset();
  // Moves the bonus clock (the screen's test controls).
  void AdvanceClock(double seconds);

  // The day grants, bound to the tiles' claim events in the scene.
  void Day1();
  void Day2();
  void Day3();
  void Day4();
  void Day5();
  void Day6();
  void Day7();

 private:
  void Initialize();
};

class DailyRewardUI;

class DailyRewardsInterface : public engine::Behaviour {
 public:
  engine::TemplateRef dailyRewardPrefab;  // a tile, carrying a DailyRewardUI
  engine::Handle<engine::GameObject> panelReward;
  engine::Handle<engine::ui::Text> txtReward;
  engine::Handle<engine::ui::Button> btnClaim;
  engine::Handle<engine::ui::Text> txtTimeDue;
  // What shows and hides with the countdown (its plate); the label's own object when unset.
  engine::Handle<engine::GameObject> timeDuePanel;
  engine::Handle<engine::GameObject> dailyRewardsGroup;  // the row the tiles go into
  // The reset and advance buttons: shown in debug builds only.
  engine::Handle<engine::GameObject> debugControls;
  engine::Handle<DailyRewards> dailyRewards;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void OnClaimClick();
  void UpdateUI();
  bool countdownShown() const;
  void OnClaimPrize(int day);
  void OnPrizeAlreadyClaimed(int day);
  void OnCloseRewardsClick();
  void OnResetClick();
  void OnAdvanceDayClick();
  void OnAdvanceHourClick();
  void Day1();
  void Day2();
  void Day3();
  // Shows the scene's reward chest of the kind named ("Silver", "Golden"): the claim events
  // of the screen's rewards present chests through here.
  void PresentChest(const engine::Value& chest);

  // The tile of a day (1-based), or null.
  DailyRewardUI* tile(int day) const;

 private:
  engine::ui::ListenerId claimListener_ = 0;
  engine::ui::ListenerId alreadyListener_ = 0;
  bool dealt_ = false;  // the first build deals the tiles out; rebuilds after a claim do not
};

class DailyRewardUI : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Text> txtDay;
  engine::Handle<engine::ui::Text> txtRewardDescription;
  engine::Handle<engine::ui::Image> imgBackground;
  int day = 0;
  int reward = 0;
  engine::Handle<engine::ui::Image> rewardImage;
  std::string rewardDescription;
  std::string actionName;
  bool isClaimed = false;
  bool isAvailable = false;
  engine::Color availableColor{1, 1, 1, 1};
  engine::Color claimedColor{1, 1, 1, 1};
  engine::Handle<engine::ui::Button> btn_CollectReward;  // its first child carries the label
  std::string spr_AvailableReward;
  std::string spr_UnAvailableReward;
  engine::Handle<engine::GameObject> obj_ClaimedReward;
  // Shown on the tile that can be claimed today.
  engine::Handle<engine::GameObject> obj_Today;
  engine::ui::UiEvent<> myEvent;

  void awake() override;
  void Refresh();
  void OnCollectReward();
  // The label on the claim button ("CLAIM", "CLAIMED" or the template's).
  std::string buttonLabel() const;
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::RewardType> {
  static constexpr std::pair<const char*, game::RewardType> values[] = {{"None", game::RewardType::None},
                                                                        {"Cash", game::RewardType::Cash},
                                                                        {"Gold", game::RewardType::Gold},
                                                                        {"XP", game::RewardType::XP},
                                                                        {"Other", game::RewardType::Other}};
};
}  // namespace engine
