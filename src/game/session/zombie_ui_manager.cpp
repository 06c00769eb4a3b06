/*
 * Runs the HUD through one session, from the loading cover to whichever outcome panel ends it.
 * Awake finds the look controls and loads the reward tables; start then hooks the player's death,
 * applies the stored settings and begins InitScene, which switches the wave system on. Win, bonus
 * and failure each ask a short-lived Progression to pay and then show the amounts it returns.
 * Pausing and failing freeze the game through the world's timeScale, so the ways out set it back
 * to 1. Outcome routines and advert callbacks can outlast the HUD, so they hold it by a handle and
 * check it before use.
 */
#include "game/session/zombie_ui_manager.h"

#include <sstream>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/economy/progression.h"
#include "game/frontend/ui_loading.h"
#include "game/player/camera_rotate.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"
#include "game/session/wave_manager.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"
#include "game/state/sound_manager.h"

namespace game {

namespace {
constexpr const char* kTag = "session";
constexpr const char* kSoundKey = "Sound";
constexpr const char* kSensitivityKey = "Sensitivity";
constexpr const char* kFromMainMenuKey = "fromMainMenu";
constexpr float kDefaultSensitivity = 2.0f;
constexpr float kShieldSeconds = 10.0f;
constexpr float kShieldHitpoints = 10000.0f;
constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;

using GC = GameConfiguration;

int key(const char* name) { return GC::GetIntegerGameKeyValue(name); }

void setText(const engine::Handle<engine::ui::Text>& label, const std::string& text) {
  if (label) label->text = text;
}
void setText(const engine::Handle<engine::ui::Text>& label, int value) { setText(label, std::to_string(value)); }
void setText(const engine::Handle<engine::ui::Text>& label, long long value) { setText(label, std::to_string(value)); }
void show(const engine::Handle<engine::GameObject>& object, bool on) {
  if (object) object->setActive(on);
}

float storedSensitivity() {
  return GC::HasKey(kSensitivityKey) ? GC::GetFloatGameKeyValue(kSensitivityKey) : kDefaultSensitivity;
}
// 2 shows as "2", 3.5 as "3.5".
std::string formatValue(float v) {
  // A stream drops trailing zeros and keeps six significant digits by default, where
  // std::to_string would turn 2 into 2.000000.
  std::ostringstream s;
  s << v;
  return s.str();
}

// The background music stops even when the index is past the end of the sound list; only the clip
// is then left out. The win panels use clip 2, the failed panel clip 3.
void playClip(std::size_t index) {
  SoundManager* sound = SoundManager::instance.get();
  if (!sound) return;
  sound->StopBGMusic();
  if (index < sound->sounds.size()) sound->PlaySound(sound->sounds[index], false, 1.0f);
}
}  // namespace

// Names in this table are what scene data and invoke refer to: the strings WarningShow and AdDelay
// passed to invoke below have to match their entries here, so rename both sides together.
ROTLINE_BEHAVIOUR(ZombieUIManager) {
  t.field("wave_system", &ZombieUIManager::wave_system);
  t.field("player", &ZombieUIManager::player);
  t.field("loadingSampleScrn", &ZombieUIManager::loadingSampleScrn);
  t.field("loadingPnl", &ZombieUIManager::loadingPnl);
  t.field("zombieCount", &ZombieUIManager::zombieCount);
  t.field("zombiesKilled_txt", &ZombieUIManager::zombiesKilled_txt);
  t.field("grenadeText", &ZombieUIManager::grenadeText);
  t.field("enemyHealth", &ZombieUIManager::enemyHealth);
  t.field("textss", &ZombieUIManager::textss);
  t.field("hdshot_img", &ZombieUIManager::hdshot_img);
  t.field("LevelText", &ZombieUIManager::LevelText);
  t.field("warningImg", &ZombieUIManager::warningImg);
  t.field("shield", &ZombieUIManager::shield);
  t.field("shieldImage", &ZombieUIManager::shieldImage);
  t.field("shieldNum_txt", &ZombieUIManager::shieldNum_txt);
  t.field("sens_sldr", &ZombieUIManager::sens_sldr);
  t.field("sens_val", &ZombieUIManager::sens_val);
  t.field("soundsImg", &ZombieUIManager::soundsImg);
  t.field("soundOn", &ZombieUIManager::soundOn);
  t.field("soundOff", &ZombieUIManager::soundOff);
  t.field("pausePnl", &ZombieUIManager::pausePnl);
  t.field("gameCmpltPnl", &ZombieUIManager::gameCmpltPnl);
  t.field("missionNum_txt", &ZombieUIManager::missionNum_txt);
  t.field("zombieKilled", &ZombieUIManager::zombieKilled);
  t.field("headshot_Txt", &ZombieUIManager::headshot_Txt);
  t.field("health_rewardTxt", &ZombieUIManager::health_rewardTxt);
  t.field("totalCash_txt", &ZombieUIManager::totalCash_txt);
  t.field("failRewardTxts", &ZombieUIManager::failRewardTxts);
  t.field("totalGold_rewardTxt", &ZombieUIManager::totalGold_rewardTxt);
  t.field("rank_text", &ZombieUIManager::rank_text);
  t.field("LevelUpScreen", &ZombieUIManager::LevelUpScreen);
  t.field("cash_levelUp_Txt", &ZombieUIManager::cash_levelUp_Txt);
  t.field("gold_reward_levelUp_Txt", &ZombieUIManager::gold_reward_levelUp_Txt);
  t.field("btn_doubleReward", &ZombieUIManager::btn_doubleReward);
  t.field("txt_doubleReward", &ZombieUIManager::txt_doubleReward);
  t.field("doubleRewardUsedText", &ZombieUIManager::doubleRewardUsedText);
  t.field("bonusGameCmpltPnl", &ZombieUIManager::bonusGameCmpltPnl);
  t.field("bonusZombieKilled", &ZombieUIManager::bonusZombieKilled);
  t.field("bonusTotalCash_txt", &ZombieUIManager::bonusTotalCash_txt);
  t.field("BonusTotalGold_rewardTxt", &ZombieUIManager::BonusTotalGold_rewardTxt);
  t.field("gameFailPnl", &ZombieUIManager::gameFailPnl);
  t.field("totalCash", &ZombieUIManager::totalCash);
  t.field("gold", &ZombieUIManager::gold);

  t.method("WarningShow", &ZombieUIManager::WarningShow);
  t.method("MissionComplete", &ZombieUIManager::MissionComplete);
  t.method("BonusMissionComplete", &ZombieUIManager::startBonusMissionComplete);
  t.field("reviveProtectionSeconds", &ZombieUIManager::reviveProtectionSeconds).range(0, 60);
  t.field("revivePushRadius", &ZombieUIManager::revivePushRadius).range(0, 50);
  t.method("MissionFailed", &ZombieUIManager::startMissionFailed);
  t.method("ActivateWaveSystem", &ZombieUIManager::ActivateWaveSystem);
  t.method("Pause", &ZombieUIManager::Pause);
  t.method("Resume", &ZombieUIManager::Resume);
  t.method("soundsBtnOnClick", &ZombieUIManager::soundsBtnOnClick);
  t.method("setUpSound", &ZombieUIManager::setUpSound);
  t.method("SensitivityChange", &ZombieUIManager::SensitivityChange);
  t.method("onClickShield", &ZombieUIManager::onClickShield);
  t.method("OnClickWatchDoubleRewardAd", &ZombieUIManager::OnClickWatchDoubleRewardAd);
  t.method("simpleGameCompleteHome", &ZombieUIManager::simpleGameCompleteHome);
  t.method("OnClickWatchVidToContinue", &ZombieUIManager::OnClickWatchVidToContinue);
  t.method("Retry", &ZombieUIManager::Retry);
  t.method("Home", &ZombieUIManager::Home);
  t.method("RevivePlayer", &ZombieUIManager::RevivePlayer);
  t.method("DoubleReward", &ZombieUIManager::DoubleReward);
  t.method("AdDelay", &ZombieUIManager::AdDelay);
}

ROTLINE_BEHAVIOUR(DamageTexture) { t.method("TurnOffDamageTexture", &DamageTexture::TurnOffDamageTexture); }

// Gathers what later calls depend on: both look controls for applySensitivity, the reward tables
// for economy, and the offer label for showDoubleRewardOffer.
void ZombieUIManager::awake() {
  setText(shieldNum_txt, "x" + std::to_string(key(GC::shieldKey)));
  world().time().timeScale = 1.0f;
  if (!instance) instance = this;
  const PlayerParts me = findPlayer(world());
  if (!player) player = me.yawLook;
  cameraLook_ = me.pitchLook;
  rewardTables = RewardTables::load();
  // Kept now because showDoubleRewardOffer overwrites this text, and a later win has to be able to
  // bring the scene's wording back.
  if (txt_doubleReward) doubleRewardLabel_ = txt_doubleReward->text;
  // The first wave's banner.
  invoke("WarningShow", 5.0f);
}

void ZombieUIManager::start() {
  world().time().timeScale = 1.0f;
  // The player's death runs the live HUD's failed routine, owned by the player's behaviour.
  if (playercontroller* body = findPlayer(world()).body)
    body->onHitPointsGone = [](playercontroller& p) {
      // The HUD is looked up at the moment of death, so the callback stored on the player holds no
      // pointer to a HUD that may have been destroyed.
      if (ZombieUIManager* hud = instance.get()) p.startRoutine(hud->MissionFailed());
    };
  setText(zombiesKilled_txt, "0");
  setText(grenadeText, key(GC::gameGrenadeKey));
  startRoutine(InitScene());
  if (sens_sldr) {
    sens_sldr->setMaxValue(6.0f);
    sens_sldr->setMinValue(1.0f);
    // The value is set without a notification, so applySensitivity is called directly afterwards;
    // nothing is written back to the store here.
    sens_sldr->setValueWithoutNotify(storedSensitivity());
    applySensitivity(sens_sldr->value());
  } else {
    applySensitivity(storedSensitivity());
  }
  setText(sens_val, formatValue(storedSensitivity()));
  setUpSound();
}

// The wave system starts under the cover half a second in. The two waits add up to 0.5 + 4.5 = 5
// seconds, the same delay awake gives the first WarningShow, so cover and banner change at about
// the same time; adjust them together.
engine::Routine ZombieUIManager::InitScene() {
  show(loadingSampleScrn, true);
  co_await engine::wait(0.5f);
  ActivateWaveSystem();
  co_await engine::wait(4.5f);
  show(loadingSampleScrn, false);
}

void ZombieUIManager::ActivateWaveSystem() {
  if (wave_system) wave_system->gameObject().setActive(true);
}

// The scene's own reference wins; the wave manager's registered instance is the fallback. Both can
// be empty, so callers test the result for null.
WaveManager* ZombieUIManager::waves() const {
  if (WaveManager* w = wave_system.get()) return w;
  return WaveManager::instance.get();
}

int ZombieUIManager::draw(int lo, int hi) { return rewardDraw ? rewardDraw(lo, hi) : world().random().range(lo, hi); }

// Builds a fresh Progression for each call. Its draw function captures this, so use the result at
// once, as the callers here do, instead of keeping it beyond the HUD's life.
Progression ZombieUIManager::economy() {
  return Progression(rewardTables, [this](int lo, int hi) { return draw(lo, hi); });
}

void ZombieUIManager::setZombieCount(const std::string& text) { setText(zombieCount, text); }

// With wave 3 of 10 the label ends in 3/10. If no wave manager is found the label keeps its old
// text but is still switched on along with the picture.
void ZombieUIManager::WarningShow() {
  ++warningsShown;
  if (WaveManager* w = waves())
    setText(LevelText, "WAVE  " + std::to_string(w->curr_wave) + "/" + std::to_string(w->num_Waves));
  show(warningImg, true);
  if (LevelText) LevelText->gameObject().setActive(true);
  if (SoundManager* sound = SoundManager::instance.get()) sound->PlaySound(sound->warning_snd, true, 0.4f);
}

void ZombieUIManager::soundsBtnOnClick() {
  GC::SetIntegerGameKeyValue(kSoundKey, key(kSoundKey) == 0 ? 1 : 0);
  setUpSound();
}

// "Sound" non-zero means muted.
void ZombieUIManager::setUpSound() {
  const bool muted = key(kSoundKey) != 0;
  if (soundsImg) soundsImg->sprite = muted ? soundOff : soundOn;
  engine::audio::setListenerVolume(muted ? 0.0f : 1.0f);
}

void ZombieUIManager::applySensitivity(float value) {
  if (player) player->normalSens = value;
  if (cameraLook_) cameraLook_->normalSens = value;
}

void ZombieUIManager::SensitivityChange() {
  if (!sens_sldr) return;
  applySensitivity(sens_sldr->value());
  GC::SetFloatGameKeyValue(kSensitivityKey, sens_sldr->value());
  setText(sens_val, formatValue(GC::GetFloatGameKeyValue(kSensitivityKey)));
}

void ZombieUIManager::Pause() {
  show(pausePnl, true);
  world().time().timeScale = 0.0f;
}

void ZombieUIManager::Resume() {
  world().time().timeScale = 1.0f;
  show(pausePnl, false);
}

// The stock is checked only here; ShieldProtection takes a charge without looking, so a new caller
// needs the same test.
void ZombieUIManager::onClickShield() {
  if (key(GC::shieldKey) > 0) startRoutine(ShieldProtection());
}

// Ten seconds of hit points nothing can use up; what was taken meanwhile is forgotten.
engine::Routine ZombieUIManager::ShieldProtection() {
  GC::SetVariableIntegerGameKeyValue(GC::shieldKey, -1);
  setText(shieldNum_txt, "x" + std::to_string(key(GC::shieldKey)));
  // The disabled button also tells ReviveProtection that a shield is running, which is why it is
  // enabled again only at the end.
  if (shield) shield->interactable = false;
  engine::Handle<playercontroller> body = findPlayer(world()).body;
  // Example: at 60 hit points the player is raised to 10000, takes 500 damage down to 9500, and is
  // put back to 60 when the time is up.
  const float kept = body ? body->hitpoints : 0.0f;
  if (body) {
    body->hitpoints = kShieldHitpoints;
    if (body->healthtext) body->healthtext->gameObject().setActive(false);
  }
  show(shieldImage, true);
  co_await engine::wait(kShieldSeconds);
  show(shieldImage, false);
  if (body) {
    body->hitpoints = kept;
    if (body->healthtext) body->healthtext->gameObject().setActive(true);
  }
  if (shield) shield->interactable = true;
}

// Pays first and labels from the result: winStage gets the cash counted so far in this scene and
// returns the new total along with each part, so no amount is worked out here. The follow-up
// interstitial is scheduled four seconds later.
void ZombieUIManager::MissionComplete() {
  ++missionCompleteCalls;
  engine::log::info(kTag, "mission complete");
  playClip(2);
  show(gameCmpltPnl, true);
  setText(missionNum_txt, key(GC::gamePlayerLevelKey));
  if (WaveManager* w = waves()) setText(zombieKilled, w->total_zombies);

  const StageWin win = economy().winStage(totalCash);
  setText(headshot_Txt, win.headshotCash);
  setText(health_rewardTxt, win.healthCash);
  totalCash = win.sceneCash;
  setText(totalCash_txt, totalCash);
  gold = win.gold;
  setText(totalGold_rewardTxt, gold);
  // The offer is kept for DoubleReward, which may run much later when a video ends; the false that
  // follows shows it as not yet used.
  doubleReward_ = win.doubleReward;
  showDoubleRewardOffer(false);
  if (win.rankUp) {
    show(LevelUpScreen, true);
    setText(cash_levelUp_Txt, win.rankCash);
    setText(gold_reward_levelUp_Txt, win.rankGold);
  }
  // A stored rank of 0 is shown as 1. Widening before the addition keeps the largest int from
  // overflowing.
  setText(rank_text, static_cast<long long>(Progression::rank()) + 1);
  invoke("AdDelay", 4.0f);
}

void ZombieUIManager::simpleGameCompleteHome() {
  economy().completeStage();
  show(loadingSampleScrn, true);
  world().time().timeScale = 1.0f;
  invoke("AdDelay", 4.0f);
  GC::SetIntegerGameKeyValue(kFromMainMenuKey, 1);
  leaveTo(kMenuScene);
}

void ZombieUIManager::OnClickWatchDoubleRewardAd() {
  if (!doubleReward_.open) return;
  if (AdsManager* ads = AdsManager::Instance.get()) {
    // The advert manager stays across scene changes and reports when the video ends, by which time
    // this HUD may be gone, so the callback holds a handle and not this.
    engine::Handle<ZombieUIManager> self = this;
    ads->ShowRewardedVideo([self] {
      if (ZombieUIManager* hud = self.get()) hud->DoubleReward();
    });
  }
}

// The single amounts were paid at the win; this pays the doubled ones on top, once per win.
void ZombieUIManager::DoubleReward() {
  // A false result leaves totals, labels and button untouched. On success the returned amounts
  // replace the totals; they are not added to them.
  RoundPay paid;
  if (!economy().payDoubleReward(doubleReward_, paid)) return;
  totalCash = paid.cash;
  gold = paid.gold;
  setText(totalCash_txt, totalCash);
  setText(totalGold_rewardTxt, gold);
  showDoubleRewardOffer(true);
}

// Pressable while the offer is open; the label says "used" only once the reward was paid.
void ZombieUIManager::showDoubleRewardOffer(bool used) {
  if (btn_doubleReward) btn_doubleReward->interactable = doubleReward_.open;
  setText(txt_doubleReward, used ? doubleRewardUsedText : doubleRewardLabel_);
}

void ZombieUIManager::startBonusMissionComplete() { startRoutine(BonusMissionComplete()); }

engine::Routine ZombieUIManager::BonusMissionComplete() {
  ++bonusCompleteCalls;
  engine::log::info(kTag, "bonus round over");
  // The relocked counters and the round's pay reach the store in the same frame's commit, so
  // leaving before the panel shows loses neither; the panel then shows what was paid.
  const int kills = waves() ? waves()->total_zombies : 0;
  Progression::relockBonus();
  const RoundPay paid = economy().payBonusRound(kills);
  // The routine may run on another object; the HUD can go first.
  engine::Handle<ZombieUIManager> self = this;
  co_await engine::wait(2.0f);
  if (!self) co_return;
  playClip(2);
  show(bonusGameCmpltPnl, true);
  setText(bonusZombieKilled, kills);
  setText(bonusTotalCash_txt, paid.cash);
  setText(BonusTotalGold_rewardTxt, paid.gold);
  invoke("AdDelay", 4.0f);
}

void ZombieUIManager::startMissionFailed() { startRoutine(MissionFailed()); }

engine::Routine ZombieUIManager::MissionFailed() {
  ++missionFailedCalls;
  engine::log::info(kTag, "mission failed");
  // Paid with the relock, in the same commit: leaving before the panel shows keeps the pay.
  if (key(GC::gameLevelTypeKey) == 2) Progression::relockSurvival();
  const Consolation paid = economy().payConsolation();
  engine::Handle<ZombieUIManager> self = this;
  // Remembered to spot a revive during the waits: with 1 at death, RevivePlayer makes it 2, the
  // two differ and the freeze below is skipped.
  const int revivesAtDeath = revives_;
  co_await engine::wait(0.5f);
  if (!self) co_return;
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
  playClip(3);
  show(gameFailPnl, true);
  setText(headshot_Txt, paid.headshotCash);
  setText(health_rewardTxt, paid.healthCash);
  setText(totalCash_txt, paid.total);
  const int shown[] = {paid.headshotCash, paid.healthCash, paid.total};
  // Writes as many labels as the scene supplies, three at most: with two entries the headshot and
  // health amounts appear and the total is left out.
  for (std::size_t i = 0; i < failRewardTxts.size() && i < 3; ++i) setText(failRewardTxts[i], shown[i]);
  co_await engine::wait(2.0f);
  if (!self) co_return;
  // A revive in the meantime (by video, or the player's failure flag cleared) cancels the freeze.
  if (revives_ != revivesAtDeath) co_return;
  if (playercontroller* body = findPlayer(world()).body; body && !body->gameFailCalled) co_return;
  world().time().timeScale = 0.0f;
}

void ZombieUIManager::OnClickWatchVidToContinue() {
  if (AdsManager* ads = AdsManager::Instance.get()) {
    engine::Handle<ZombieUIManager> self = this;
    ads->ShowRewardedVideo([self] {
      if (ZombieUIManager* hud = self.get()) hud->RevivePlayer();
    });
  }
}

// Undoes a failure whether or not the freeze has happened yet: the raised counter and the cleared
// gameFailCalled each stop a waiting MissionFailed, and timeScale 1 lifts a freeze already in
// place.
void ZombieUIManager::RevivePlayer() {
  ++revives_;
  if (playercontroller* body = findPlayer(world()).body) {
    body->hitpoints = 100.0f;
    body->gameFailCalled = false;
    // Back among the same zombies at full health, the player lost it again within a second: a
    // paid revive is a real second chance.
    body->protectFor(reviveProtectionSeconds);
    startRoutine(pushZombiesBack(body->gameObject().position()));
  }
  startRoutine(ReviveProtection());
  world().time().timeScale = 1.0f;
  show(gameFailPnl, false);
}

// Only the picture is handled here; the protection itself comes from protectFor, given the same
// number of seconds, so both should keep using reviveProtectionSeconds.
engine::Routine ZombieUIManager::ReviveProtection() {
  show(shieldImage, true);
  co_await engine::wait(reviveProtectionSeconds);
  // A shield used meanwhile keeps its own picture until it ends.
  if (shield && !shield->interactable) co_return;
  show(shieldImage, false);
}

// Zombies (tagged "Enemy") within the radius slide out to it over a third of a second, along
// their navigation mesh.
engine::Routine ZombieUIManager::pushZombiesBack(engine::Vec3 from) {
  struct Push {
    engine::Handle<engine::GameObject> zombie;
    engine::Vec3 step;
  };
  constexpr int kSteps = 20;
  std::vector<Push> pushes;
  for (engine::GameObject* z : world().findWithTag("Enemy")) {
    engine::Vec3 away = z->position() - from;
    // Height is dropped so that the distance and the push are measured on the level.
    away.y = 0.0f;
    const float d = glm::length(away);
    if (d >= revivePushRadius) continue;
    // A zombie standing on the player's spot gives no direction and would divide by almost zero,
    // so it is sent along +z.
    const engine::Vec3 dir = d > 1e-3f ? away / d : engine::Vec3(0, 0, 1);
    // Example: radius 6 and distance 2 leave 4 units to cover, so each of the 20 steps is 0.2.
    // Closer zombies get longer steps, so the group arrives together.
    pushes.push_back({z, dir * (revivePushRadius - d) / static_cast<float>(kSteps)});
  }
  for (int i = 0; i < kSteps && !pushes.empty(); ++i) {
    for (const Push& p : pushes) {
      // Zombies can die or be switched off between frames, so each is looked up again before its
      // step, which is added to wherever it stands now.
      engine::GameObject* z = p.zombie.get();
      if (!z || !z->activeInHierarchy()) continue;
      const engine::Vec3 to = z->position() + p.step;
      if (auto* agent = z->getComponent<engine::NavMeshAgent>(); agent && agent->isActiveAndEnabled())
        agent->warp(to);
      else
        z->setPosition(to);
    }
    co_await engine::nextFrame();
  }
}

void ZombieUIManager::Retry() {
  world().time().timeScale = 1.0f;
  leaveTo(kGameplayScene);
}

void ZombieUIManager::Home() {
  show(loadingSampleScrn, true);
  world().time().timeScale = 1.0f;
  GC::SetIntegerGameKeyValue(kFromMainMenuKey, 1);
  leaveTo(kMenuScene);
}

// The way out used by Retry and both home paths. It needs a loading panel carrying a UILoading;
// without one it logs a warning and no scene change is started.
void ZombieUIManager::leaveTo(int sceneIndex) {
  UILoading* loading = loadingPnl ? loadingPnl->getComponent<UILoading>() : nullptr;
  if (!loading) {
    engine::log::warn(kTag, "the HUD has no loading panel with a UILoading; staying in the scene");
    return;
  }
  loadingPnl->setActive(true);
  loading->Init(sceneIndex);
}

void ZombieUIManager::AdDelay() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
}

void DamageTexture::TurnOffDamageTexture() { gameObject().setActive(false); }

}  // namespace game
