/*
 * Runs a repeating countdown to a reward and keeps its starting moment in the game store. On awake
 * the time left is worked out from the stored start; each update then takes off frame time and
 * rewrites the start about once a second until the reward can be claimed. A claim fires the
 * scene's event, then puts the widgets and the count back to the beginning. The canClaim flag
 * separates the two phases: while it is set the count stands still, and while it is clear claims
 * are refused.
 */
#include "game/progression/timed_rewards.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/frontend/ui_manager.h"
#include "game/state/game_configuration.h"
#include "game/state/game_keys.h"

namespace game {

namespace {
constexpr const char* kTag = "timed";
constexpr float kDimmedAlpha = 0.65f;
// A countdown may start this far after the clock's reading (two readings of one moment);
// a start later than that is a clock set back or a tampered save.
constexpr double kFutureSlackSeconds = 2.0;
using GC = GameConfiguration;

void congrats(const char* text) {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  // The Ok handler asks for the manager again when pressed instead of keeping the pointer from
  // when the popup was opened.
  ui->ShowPopup(UIPopupType::OneButtonPopup, "Congrats", text, {{"Ok", [] {
                                                                   GC::PlayButtonSound();
                                                                   if (UIManager* m = UIManager::Instance())
                                                                     m->DismissPopup();
                                                                 }}});
}
}  // namespace

ROTLINE_BEHAVIOUR(TimedRewards) {
  t.field("rwdKey", &TimedRewards::rwdKey);
  t.field("maxTime", &TimedRewards::maxTime).range(1, 7 * 86400);
  t.field("btn_ClaimReward", &TimedRewards::btn_ClaimReward);
  t.field("txtTimer", &TimedRewards::txtTimer);
  t.field("obj_PrizeAvailable", &TimedRewards::obj_PrizeAvailable);
  t.field("ClaimRewardEvent", &TimedRewards::ClaimRewardEvent);
  t.method("Claim", &TimedRewards::Claim);
  t.method("Reset", &TimedRewards::Reset);
  t.method("Day1Collect", &TimedRewards::Day1Collect);
  t.method("Day2Collect", &TimedRewards::Day2Collect);
  t.method("OnClaimReward", &TimedRewards::OnClaimReward);
}

ROTLINE_BEHAVIOUR(TimedRewardsInterface) {}

LocalDateTime TimedRewards::now() const { return world().system<DeviceClock>().now(); }

void TimedRewards::awake() {
  canvasGroup = gameObject().getComponent<engine::ui::CanvasGroup>();
  // The key has to be copied before InitializeTimer, which looks the stored start up under it.
  TIMED_REWARDS_TIME = rwdKey;
  if (TIMED_REWARDS_TIME.empty())
    engine::log::warn(kTag, "timed reward \"" + gameObject().path() + "\" has no rwdKey; its countdown is not kept");
  InitializeTimer();
  engine::Handle<TimedRewards> self(this);
  if (btn_ClaimReward)
    btn_ClaimReward->onClick.addListener([self] {
      if (auto* s = self.get()) s->OnClaimReward();
    });
}

void TimedRewards::InitializeTimer() {
  // The full time is set first, so every early return below leaves a fresh countdown: no key,
  // unreadable text or a start in the future.
  timer = maxTime;
  if (TIMED_REWARDS_TIME.empty() || !GC::HasKey(TIMED_REWARDS_TIME)) return;
  const std::string stored = GC::GetStringGameKeyValue(TIMED_REWARDS_TIME);
  std::string why;
  const auto parsed = parseRoundTrip(stored, &why);
  if (!parsed) {
    engine::log::warn(kTag, "stored \"" + TIMED_REWARDS_TIME + "\" \"" + stored + "\" is not a time (" + why +
                                "); the countdown starts again");
    return;
  }
  const LocalDateTime current = now();
  const double since = current.secondsSince(*parsed);
  // A start in the future would hold the reward back for as long as the clock was moved.
  if (since < -kFutureSlackSeconds) {
    engine::log::warn(kTag, "stored \"" + TIMED_REWARDS_TIME + "\" (" + stored + ") is later than the clock (" +
                                formatRoundTrip(current) + "); the countdown starts again");
    return;
  }
  lastRewardTime = *parsed;
  // With maxTime 90, a start 30 seconds ago leaves 60, and one 200 seconds ago leaves -110, which
  // the next update turns into a claimable reward. A start within the slack gives a slightly
  // negative age, which counts as 0 so the wait never exceeds maxTime.
  timer = static_cast<double>(maxTime) - std::max(since, 0.0);
}

std::string TimedRewards::formatRemaining(double seconds) {
  // Fractions are dropped and negatives count as 0: 3723.9 gives "1h 2m 3s", 3600 gives "1h 0m 0s"
  // and 0.4 gives "0s".
  const auto s = static_cast<long long>(std::max(seconds, 0.0));
  const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
  if (h >= 1) return std::to_string(h) + "h " + std::to_string(m) + "m " + std::to_string(sec) + "s";
  if (m >= 1) return std::to_string(m) + "m " + std::to_string(sec) + "s";
  return std::to_string(sec) + "s";
}

// What is stored is a start, not the time left: the clock's reading minus the seconds already
// counted. With maxTime 90 and 60 left, the start is written as 30 seconds ago, so InitializeTimer
// gets 60 back if it runs at once and less the later it runs.
void TimedRewards::update() {
  if (timer > 0.0 && txtTimer) txtTimer->text = formatRemaining(timer);
  if (canClaim) return;
  timer -= time().deltaTime;
  if (timer <= 0.0) {
    // Setting the flag makes later updates return early, so OnCanClaim runs once per countdown.
    canClaim = true;
    OnCanClaim();
  } else if (!TIMED_REWARDS_TIME.empty() && (!GC::HasKey(TIMED_REWARDS_TIME) || std::fabs(writtenAt_ - timer) >= 1.0)) {
    // Kept to the second, not every frame: each write is a store commit at the frame's end.
    GC::SetStringGameKeyValue(TIMED_REWARDS_TIME,
                              formatRoundTrip(now().plusSeconds(-(static_cast<double>(maxTime) - timer))));
    // The next write waits until the count has moved a full second from this value, unless the key
    // has gone from the store.
    writtenAt_ = timer;
  }
}

void TimedRewards::OnCanClaim() {
  if (btn_ClaimReward) btn_ClaimReward->interactable = true;
  if (obj_PrizeAvailable) obj_PrizeAvailable->setActive(true);
  if (canvasGroup) canvasGroup->alpha = 1.0f;
  if (txtTimer) txtTimer->text.clear();
}

void TimedRewards::OnClaimReward() {
  // The button is off while counting; a binding that calls in anyway gets nothing.
  if (!canClaim) return;
  // The event runs while canClaim is still set and before the count is restarted. Reset then
  // deletes the start that Claim has just written; the next update that is still counting finds no
  // key and stores a new one. The commit comes last so that it covers the store changes of all
  // three calls.
  ClaimRewardEvent.invoke();
  Claim();
  Reset();
  gameStore().commit();
}

// Restarts the count and its stored start but leaves the button, label and dimming alone; those
// are put back by Reset.
void TimedRewards::Claim() {
  if (!TIMED_REWARDS_TIME.empty()) GC::SetStringGameKeyValue(TIMED_REWARDS_TIME, formatRoundTrip(now()));
  timer = maxTime;
  canClaim = false;
}

// Deletes the stored start instead of rewriting it, and does not commit by itself. An empty key
// means nothing was stored, so the store is left untouched.
void TimedRewards::Reset() {
  if (txtTimer) txtTimer->text.clear();
  if (btn_ClaimReward) btn_ClaimReward->interactable = false;
  if (obj_PrizeAvailable) obj_PrizeAvailable->setActive(false);
  if (canvasGroup) canvasGroup->alpha = kDimmedAlpha;
  if (!TIMED_REWARDS_TIME.empty()) gameStore().deleteKey(TIMED_REWARDS_TIME);
  canClaim = false;
  timer = maxTime;
}

void TimedRewards::Day1Collect() { congrats("You have been given 100 cash."); }
void TimedRewards::Day2Collect() { congrats("You have been given 200 cash and 30 gold."); }

}  // namespace game
