#pragma once
// A reward that comes back every `maxTime` seconds: a countdown, kept across runs as the
// moment it started (round-trip text under `rwdKey`), so time with the game closed counts.
// While it counts the reward is dimmed and its button off; at zero it lights up to be
// claimed, and the claim runs its event (a chest, in the menu) and starts again.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"
#include "game/progression/iso_time.h"

namespace game {

class TimedRewards : public engine::Behaviour {
 public:
  // --- scene ---
  std::string rwdKey;
  float maxTime = 90.0f;
  engine::Handle<engine::ui::Button> btn_ClaimReward;
  engine::Handle<engine::ui::Text> txtTimer;
  engine::Handle<engine::GameObject> obj_PrizeAvailable;
  engine::ui::UiEvent<> ClaimRewardEvent;
  // --- state ---
  LocalDateTime lastRewardTime;
  double timer = 0.0;  // seconds left
  bool canClaim = false;
  std::string TIMED_REWARDS_TIME;
  engine::Handle<engine::ui::CanvasGroup> canvasGroup;

  void awake() override;
  void update() override;

  void Claim();
  void Reset();
  void Day1Collect();
  void Day2Collect();
  void OnClaimReward();

  // "1h 2m 3s", "1m 30s" or "42s".
  static std::string formatRemaining(double seconds);

 private:
  void InitializeTimer();
  void OnCanClaim();
  LocalDateTime now() const;
  double writtenAt_ = -1.0;  // the count left when the start was last stored
};

// Marks the object that holds the timed rewards.
class TimedRewardsInterface : public engine::Behaviour {};

}  // namespace game
