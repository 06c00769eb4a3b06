/*
 * Keeps a streak of daily rewards that restarts when a day is missed. CheckRewards compares the
 * stored claim time with a running timer and sets availableReward, the day on offer or 0 for none,
 * and lastReward, the last claimed day; the screen builds its tiles from these two. A press on a
 * tile goes through the screen to ClaimPrize, which stores the claim and checks again, then the
 * screen rebuilds the row and the tile's own event pays the grant. The state must be checked
 * before the screen is built or a prize is claimed.
 */
#include "game/progression/daily_rewards.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/tween.h"
#include "game/economy/wallet.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_top_bar.h"
#include "game/progression/chest_box_screen.h"
#include "game/state/game_configuration.h"
#include "game/state/game_keys.h"

namespace game {

namespace {
constexpr const char* kTag = "daily";
constexpr double kDaySeconds = 86400.0;
using GC = GameConfiguration;

// Writes a balance straight into the top bar's label, as the grants do.
void showBalance(const engine::World& world, Currency currency) {
  UITopBar* bar = findInScene<UITopBar>(world);
  if (!bar) return;
  const auto& label = currency == Currency::Cash ? bar->txt_UserCashInHand : bar->txt_UserGoldInHand;
  if (label) label->text = std::to_string(Wallet::balance(currency));
}
void grant(const engine::World& world, Currency currency, int amount, int day) {
  Wallet::pay(currency, amount, "daily bonus day " + std::to_string(day));
  showBalance(world, currency);
}
// Values are set and not added, so a repeated day writes the same numbers again. The commit that
// covers a tile's claim comes later, in DailyRewardUI::OnCollectReward.
void setKeys(std::initializer_list<std::pair<const char*, int>> keys) {
  for (const auto& [key, value] : keys) GC::SetIntegerGameKeyValue(key, value);
}
void dismissPopup() {
  GC::PlayButtonSound();
  if (UIManager* m = UIManager::Instance()) m->DismissPopup();
}
}  // namespace

void Reward::describe(engine::Fields<Reward>& f) {
  f.field("rwd_dType", &Reward::rwd_dType);
  f.field("rwd_Sprite", &Reward::rwd_Sprite);
  f.field("rwd_Value", &Reward::rwd_Value);
  f.field("rwd_Description", &Reward::rwd_Description);
  f.field("rwd_OnClaimEvent", &Reward::rwd_OnClaimEvent);
}

ROTLINE_BEHAVIOUR(DailyRewards) {
  t.field("rewards", &DailyRewards::rewards);
  t.method("CheckRewards", &DailyRewards::CheckRewards);
  t.method("ClaimPrize", &DailyRewards::ClaimPrize);
  t.method("Reset", &DailyRewards::Reset);
  t.method("Day1", &DailyRewards::Day1);
  t.method("Day2", &DailyRewards::Day2);
  t.method("Day3", &DailyRewards::Day3);
  t.method("Day4", &DailyRewards::Day4);
  t.method("Day5", &DailyRewards::Day5);
  t.method("Day6", &DailyRewards::Day6);
  t.method("Day7", &DailyRewards::Day7);
}

ROTLINE_BEHAVIOUR(DailyRewardsInterface) {
  t.field("dailyRewardPrefab", &DailyRewardsInterface::dailyRewardPrefab);
  t.field("panelReward", &DailyRewardsInterface::panelReward);
  t.field("txtReward", &DailyRewardsInterface::txtReward);
  t.field("btnClaim", &DailyRewardsInterface::btnClaim);
  t.field("txtTimeDue", &DailyRewardsInterface::txtTimeDue);
  t.field("timeDuePanel", &DailyRewardsInterface::timeDuePanel);
  t.field("dailyRewardsGroup", &DailyRewardsInterface::dailyRewardsGroup);
  t.field("debugControls", &DailyRewardsInterface::debugControls);
  t.method("OnClaimClick", &DailyRewardsInterface::OnClaimClick);
  t.method("UpdateUI", &DailyRewardsInterface::UpdateUI);
  t.method("OnCloseRewardsClick", &DailyRewardsInterface::OnCloseRewardsClick);
  t.method("OnResetClick", &DailyRewardsInterface::OnResetClick);
  t.method("OnAdvanceDayClick", &DailyRewardsInterface::OnAdvanceDayClick);
  t.method("OnAdvanceHourClick", &DailyRewardsInterface::OnAdvanceHourClick);
  t.method("Day1", &DailyRewardsInterface::Day1);
  t.method("Day2", &DailyRewardsInterface::Day2);
  t.method("Day3", &DailyRewardsInterface::Day3);
  t.method("PresentChest", &DailyRewardsInterface::PresentChest);
}

ROTLINE_BEHAVIOUR(DailyRewardUI) {
  t.field("txtDay", &DailyRewardUI::txtDay);
  t.field("txtRewardDescription", &DailyRewardUI::txtRewardDescription);
  t.field("imgBackground", &DailyRewardUI::imgBackground);
  t.field("day", &DailyRewardUI::day);
  t.field("reward", &DailyRewardUI::reward);
  t.field("rewardImage", &DailyRewardUI::rewardImage);
  t.field("rewardDescription", &DailyRewardUI::rewardDescription);
  t.field("actionName", &DailyRewardUI::actionName);
  t.field("isClaimed", &DailyRewardUI::isClaimed);
  t.field("isAvailable", &DailyRewardUI::isAvailable);
  t.field("availableColor", &DailyRewardUI::availableColor);
  t.field("claimedColor", &DailyRewardUI::claimedColor);
  t.field("btn_CollectReward", &DailyRewardUI::btn_CollectReward);
  t.field("spr_AvailableReward", &DailyRewardUI::spr_AvailableReward);
  t.field("spr_UnAvailableReward", &DailyRewardUI::spr_UnAvailableReward);
  t.field("obj_ClaimedReward", &DailyRewardUI::obj_ClaimedReward);
  t.field("obj_Today", &DailyRewardUI::obj_Today);
  t.method("Refresh", &DailyRewardUI::Refresh);
  t.method("OnCollectReward", &DailyRewardUI::OnCollectReward);
}

// ---- DailyRewards ----

void DailyRewards::update() {
  // After Initialize the time moves by frame time in whole-second steps, and the device clock is
  // not read again.
  t += time().deltaTime;
  if (t >= 1.0f) {
    timer = timer.plusSeconds(1.0);
    t = 0.0f;
  }
}

void DailyRewards::Initialize() {
  timer = world().system<DeviceClock>().now();
  isInitialized = true;
}

// Initialising first matters: CheckRewards would otherwise do it later and overwrite the added
// seconds with the clock's time.
void DailyRewards::AdvanceClock(double seconds) {
  if (!isInitialized) Initialize();
  timer = timer.plusSeconds(seconds);
}

// Works out the offer from the stored values and writes nothing back, so repeated calls give the
// same result until the timer, the list or the store changes.
void DailyRewards::CheckRewards() {
  if (!isInitialized) Initialize();
  const std::string stored = GC::HasKey(LAST_REWARD_TIME) ? GC::GetStringGameKeyValue(LAST_REWARD_TIME) : "";
  lastReward = GC::GetIntegerGameKeyValue(LAST_REWARD);
  // The list's length is also the streak's length: with seven rewards a stored 0 to 7 is accepted,
  // 0 meaning no claim yet.
  const int count = static_cast<int>(rewards.size());
  // A day the list does not have (a tampered save) would leave no tile to claim for ever.
  if (lastReward < 0 || lastReward > count) {
    engine::log::warn(kTag, "stored \"" + std::string(LAST_REWARD) + "\" " + std::to_string(lastReward) +
                                " is not a day of the " + std::to_string(count) + "; the streak starts again at day 1");
    lastReward = 0;
  }
  if (stored.empty()) {
    availableReward = 1;
    return;
  }
  std::string why;
  const auto parsed = parseRoundTrip(stored, &why);
  if (!parsed) {
    engine::log::warn(kTag, "stored \"" + std::string(LAST_REWARD_TIME) + "\" \"" + stored + "\" is not a time (" +
                                why + "); treated as no claim, day 1 is offered");
    availableReward = 1;
    // lastReward is cleared as well, so no tile is drawn as claimed in the new streak.
    lastReward = 0;
    return;
  }
  lastRewardTime = *parsed;
  const double apart = timer.secondsSince(lastRewardTime);
  // The absolute difference: a clock set back counts like one set forward.
  const double days = std::floor(std::fabs(apart) / kDaySeconds);
  if (apart < 0.0)
    engine::log::info(kTag, "the last claim (" + stored + ") is later than the clock (" + formatRoundTrip(timer) +
                                "); counting the difference either way");
  if (days == 0.0) {
    // Less than a day has passed, so nothing is due; lastReward stays and keeps its tiles marked
    // as claimed.
    availableReward = 0;
  } else if (days == 1.0) {
    // With seven rewards, a last claim of day 3 offers day 4, while day 7 wraps to day 1 and
    // clears the claimed marks.
    if (lastReward == count) {
      availableReward = 1;
      lastReward = 0;
    } else {
      availableReward = lastReward + 1;
    }
  } else {
    if (lastReward != 0)
      engine::log::info(kTag, "the last claim was " + std::to_string(static_cast<long long>(days)) +
                                  " days apart from now; the streak starts again at day 1");
    availableReward = 1;
    lastReward = 0;
  }
}

void DailyRewards::ClaimPrize(int day) {
  // Day 0 is the sign for nothing due, and OnClaimClick passes it on as it is; the first test
  // keeps it from matching an availableReward of 0, and it ends in the already-claimed branch.
  if (day >= 1 && day == availableReward) {
    // Listeners run before the claim is stored, so during the call availableReward still names
    // this day.
    onClaimPrize.invoke(day);
    GC::SetIntegerGameKeyValue(LAST_REWARD, day);
    // The claim is stamped with timer, the clock CheckRewards compares against, so hours added by
    // AdvanceClock count here too.
    GC::SetStringGameKeyValue(LAST_REWARD_TIME, formatRoundTrip(timer));
  } else if (lastReward < day) {
    // not due yet
  } else {
    onPrizeAlreadyClaimed.invoke(day);
  }
  // Reads back what was just stored: after claiming day 3 no time has passed, so availableReward
  // becomes 0 and lastReward 3, and a second claim of day 3 is refused.
  CheckRewards();
}

// Touches the stored keys only; the fields keep their old values until CheckRewards runs, which
// OnResetClick calls afterwards.
void DailyRewards::Reset() {
  gameStore().deleteKey(LAST_REWARD);
  gameStore().deleteKey(LAST_REWARD_TIME);
}

void DailyRewards::Day1() { grant(world(), Currency::Cash, 100, 1); }
void DailyRewards::Day2() {
  grant(world(), Currency::Cash, 200, 2);
  grant(world(), Currency::Gold, 30, 2);
}
// Cash goes through the wallet, while the m64C values are written straight to their game keys.
void DailyRewards::Day3() {
  grant(world(), Currency::Cash, 500, 3);
  setKeys({{"m64C", 1}, {"m64Cdamage", 30}, {"m64Cclip", 40}, {"m64Crange", 150}});
}
void DailyRewards::Day4() { grant(world(), Currency::Gold, 50, 4); }
void DailyRewards::Day5() {
  grant(world(), Currency::Cash, 1000, 5);
  setKeys({{"sniper", 1}, {"sniperdamage", 30}, {"sniperclip", 40}, {"sniperrange", 150}});
}
void DailyRewards::Day6() { grant(world(), Currency::Gold, 100, 6); }
void DailyRewards::Day7() {
  grant(world(), Currency::Cash, 2000, 7);
  setKeys({{"shotgun", 1},
           {"slugger", 1},
           {"shotgundamage", 200},
           {"shotgunclip", 10},
           {"shotgunrange", 150},
           {"sluggerdamage", 800},
           {"sluggerclip", 60},
           {"sluggerrange", 150}});
}

// ---- DailyRewardsInterface ----

void DailyRewardsInterface::awake() {
  dailyRewards = findInScene<DailyRewards>(world());
  if (!dailyRewards)
    engine::log::warn(kTag, "daily bonus screen \"" + gameObject().path() + "\": no DailyRewards in the scene");
#ifdef NDEBUG
  if (debugControls) debugControls->setActive(false);
#endif
}

void DailyRewardsInterface::start() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards) return;
  rewards->CheckRewards();
  engine::Handle<DailyRewardsInterface> self(this);
  claimListener_ = rewards->onClaimPrize.addListener([self](int day) {
    if (auto* s = self.get()) s->OnClaimPrize(day);
  });
  alreadyListener_ = rewards->onPrizeAlreadyClaimed.addListener([self](int day) {
    if (auto* s = self.get()) s->OnPrizeAlreadyClaimed(day);
  });
  UpdateUI();
}

void DailyRewardsInterface::onDestroy() {
  if (DailyRewards* rewards = dailyRewards.get()) {
    rewards->onClaimPrize.removeListener(claimListener_);
    rewards->onPrizeAlreadyClaimed.removeListener(alreadyListener_);
  }
}

// Rebuilds the whole row rather than editing tiles, so callers must bring availableReward and
// lastReward up to date first.
void DailyRewardsInterface::UpdateUI() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards) return;
  if (engine::GameObject* group = dailyRewardsGroup.get()) {
    // A copy: outside a frame a destroy is carried out at once and takes the child out of
    // the list being walked.
    const std::vector<engine::GameObject*> old = group->children();
    for (engine::GameObject* child : old) world().destroy(child);
    auto& tweens = world().system<engine::ui::Tweener>();
    for (std::size_t i = 0; i < rewards->rewards.size(); ++i) {
      const Reward& r = rewards->rewards[i];
      engine::GameObject* o =
          engine::instantiate(world(), dailyRewardPrefab, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), group);
      if (!o) return;
      const int day = static_cast<int>(i) + 1;
      o->setName("Day" + std::to_string(day));
      auto* tile = o->getComponent<DailyRewardUI>();
      if (!tile) {
        engine::log::warn(kTag, "the day tile template has no DailyRewardUI");
        continue;
      }
      tile->day = day;
      tile->reward = r.rwd_Value;
      tile->rewardDescription = r.rwd_Description;
      if (tile->rewardImage) tile->rewardImage->sprite = r.rwd_Sprite;
      tile->myEvent = r.rwd_OnClaimEvent;
      // With day 4 on offer after day 3, tiles 1 to 3 are claimed, tile 4 is available and the
      // later ones are neither.
      tile->isAvailable = day == rewards->availableReward;
      tile->isClaimed = day <= rewards->lastReward;
      tile->Refresh();
      // The row deals itself out, one tile after another.
      if (!dealt_) {
        // Plays only for the first row built; later rebuilds, such as the one after a claim, skip
        // it. Each tile starts 0.04 seconds after the one before, so the seventh starts at 0.24.
        o->setLocalScale(engine::Vec3(0.6f));
        tweens.scaleTo(*o, engine::Vec3(1.0f), 0.25f)
            .ease(engine::ui::Ease::OutBack)
            .delay(0.04f * static_cast<float>(i));
      }
    }
    dealt_ = true;
  }
  engine::GameObject* panel = timeDuePanel ? timeDuePanel.get() : txtTimeDue ? &txtTimeDue->gameObject() : nullptr;
  if (panel) panel->setActive(rewards->availableReward == 0);
  // Fills in the countdown at once, so the label does not show old text until the next frame.
  if (rewards->availableReward == 0) update();
}

bool DailyRewardsInterface::countdownShown() const {
  if (!txtTimeDue) return false;
  const engine::GameObject* panel = timeDuePanel ? timeDuePanel.get() : &txtTimeDue->gameObject();
  return panel->activeSelf() && txtTimeDue->gameObject().activeSelf();
}

void DailyRewardsInterface::update() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards || !countdownShown()) return;
  // A claim five hours ago gives -18000 + 86400 = 68400 seconds, shown as 19:00:00.
  const double remaining = rewards->lastRewardTime.secondsSince(rewards->timer) + kDaySeconds;
  // Here a full day has passed, so CheckRewards offers a day, and the UpdateUI that follows hides
  // the countdown and does not call update() again.
  if (remaining <= 0.0) {
    rewards->CheckRewards();
    UpdateUI();
    return;
  }
  // Whole hours, not the hours of a day: after a clock set back the wait can pass 24 hours.
  const auto secs = static_cast<long long>(remaining);
  char buf[64];
  // Minutes and seconds wrap at 60 but hours do not: 93605 seconds print as 26:00:05.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
  txtTimeDue->text = std::string("Return in ") + buf + " to claim your reward";
}

// ClaimPrize changes the state that UpdateUI draws, and its listener opens the popup before the
// row is rebuilt.
void DailyRewardsInterface::OnClaimClick() {
  if (DailyRewards* rewards = dailyRewards.get()) rewards->ClaimPrize(rewards->availableReward);
  UpdateUI();
}

void DailyRewardsInterface::OnClaimPrize(int day) {
  DailyRewards* rewards = dailyRewards.get();
  UIManager* ui = UIManager::Instance();
  if (!rewards || !ui || day < 1 || day > static_cast<int>(rewards->rewards.size())) return;
  // The popup may stay open longer than this screen, so its button holds a handle and tests it.
  engine::Handle<DailyRewardsInterface> self(this);
  ui->ShowPopup(UIPopupType::OneButtonPopup, "Congratulation",
                "You got " + std::to_string(rewards->rewards[static_cast<std::size_t>(day - 1)].rwd_Value) + " coins!",
                {{"OK", [self] {
                    if (auto* s = self.get()) s->OnCloseRewardsClick();
                  }}});
}

void DailyRewardsInterface::OnPrizeAlreadyClaimed(int) {}

void DailyRewardsInterface::OnCloseRewardsClick() { dismissPopup(); }

void DailyRewardsInterface::OnResetClick() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards) return;
  rewards->Reset();
  // With no stored time CheckRewards returns before it sets lastRewardTime, so the old value is
  // cleared by hand.
  rewards->lastRewardTime = LocalDateTime::earliest();
  rewards->CheckRewards();
  UpdateUI();
}

// Moves only the timer, not the stored claim. Pressed once after a claim it makes the next day
// due; pressed twice without claiming between, it restarts the streak.
void DailyRewardsInterface::OnAdvanceDayClick() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards) return;
  rewards->AdvanceClock(kDaySeconds);
  rewards->CheckRewards();
  UpdateUI();
}

void DailyRewardsInterface::OnAdvanceHourClick() {
  DailyRewards* rewards = dailyRewards.get();
  if (!rewards) return;
  rewards->AdvanceClock(3600.0);
  rewards->CheckRewards();
  UpdateUI();
}

void DailyRewardsInterface::Day1() { engine::log::info(kTag, "Day 1"); }
void DailyRewardsInterface::Day2() { engine::log::info(kTag, "Day 2"); }
void DailyRewardsInterface::Day3() { engine::log::info(kTag, "Day 3"); }

void DailyRewardsInterface::PresentChest(const engine::Value& chest) {
  if (auto* screen = findInScene<UIChestBoxScreen>(world()))
    screen->InitChestScreenNamed(chest);
  else
    engine::log::warn(kTag, "no reward chest overlay in the scene to present");
}

DailyRewardUI* DailyRewardsInterface::tile(int day) const {
  if (!dailyRewardsGroup) return nullptr;
  // A rebuild inside a frame can leave destroyed tiles in the list for a while, so dead children
  // are skipped and the current tile for the day is returned.
  for (engine::GameObject* child : dailyRewardsGroup->children())
    if (child->alive())
      if (auto* t = child->getComponent<DailyRewardUI>(); t && t->day == day) return t;
  return nullptr;
}

// ---- DailyRewardUI ----

void DailyRewardUI::awake() {
  engine::Handle<DailyRewardUI> self(this);
  if (btn_CollectReward)
    btn_CollectReward->onClick.addListener([self] {
      if (auto* s = self.get()) s->OnCollectReward();
    });
}

namespace {
engine::ui::Text* labelOf(const engine::Handle<engine::ui::Button>& button) {
  if (!button || button->gameObject().children().empty()) return nullptr;
  return button->gameObject().children().front()->getComponent<engine::ui::Text>();
}
}  // namespace

// Turns marks on but does not undo them all, and a tile that is neither available nor claimed
// keeps the template's look. It relies on UpdateUI making fresh tiles.
void DailyRewardUI::Refresh() {
  if (txtDay) txtDay->text = "Day " + std::to_string(day);
  if (txtRewardDescription) txtRewardDescription->text = rewardDescription;
  auto* image = gameObject().getComponent<engine::ui::Image>();
  if (obj_Today) obj_Today->setActive(isAvailable);
  if (isAvailable) {
    if (image) image->sprite = spr_AvailableReward;
    if (btn_CollectReward) btn_CollectReward->interactable = true;
    if (auto* label = labelOf(btn_CollectReward)) label->text = "CLAIM";
  }
  // Comes after the available case, so a tile with both flags set ends up claimed and its button
  // cannot be pressed.
  if (isClaimed) {
    if (image) image->sprite = spr_UnAvailableReward;
    if (obj_ClaimedReward) obj_ClaimedReward->setActive(true);
    if (btn_CollectReward) btn_CollectReward->interactable = false;
    if (auto* label = labelOf(btn_CollectReward)) label->text = "CLAIMED";
  }
}

std::string DailyRewardUI::buttonLabel() const {
  const auto* label = labelOf(btn_CollectReward);
  return label ? label->text : std::string{};
}

void DailyRewardUI::OnCollectReward() {
  GC::PlayButtonSound();
  auto* screen = findInScene<DailyRewardsInterface>(world());
  // Reached through the screen, so a non-null rules also means the screen was found and can be
  // used below.
  const DailyRewards* rules = screen ? screen->dailyRewards.get() : nullptr;
  // The rules must still offer this day: a second press before the rebuild pays nothing.
  if (isAvailable && rules && rules->availableReward == day && !myEvent.bindings.empty()) {
    // The tile goes with the rebuild the claim makes: keep its grant.
    engine::ui::UiEvent<> grantEvent = myEvent;
    // This stores the claim and rebuilds the row, which destroys this tile. After it only the
    // local event copy and the global store are used, so add no member access below.
    screen->OnClaimClick();
    // Paying after the claim is recorded means availableReward no longer names this day when the
    // grant runs.
    grantEvent.invoke();
    // The claimed mark and the pay leave together, in one commit.
    gameStore().commit();
    return;
  }
  // dismissPopup is a free function, so the popup keeps nothing of this tile, which may be gone
  // when OK is pressed.
  if (UIManager* ui = UIManager::Instance())
    ui->ShowPopup(UIPopupType::OneButtonPopup, "Sorry",
                  "You have already claimed today's reward. Please come back tomorrow.", {{"OK", dismissPopup}});
}

}  // namespace game
