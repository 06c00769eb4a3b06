#pragma once
// The session HUD and the owner of every way a session ends: the start sequence (loading
// cover, wave system, first wave banner), the labels other session code writes, pause,
// sound and look-sensitivity controls, the shield, and the three outcome panels (stage
// complete with rewards and rank progress, bonus complete, mission failed with the revive
// offer). What a session earns is reckoned and paid by the economy (Progression, Wallet)
// the moment it is shown; the HUD only calls it and shows the amounts. Every scene field may
// be left empty: the HUD then simply skips that label or panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/economy/progression.h"
#include "game/economy/reward_tables.h"

namespace game {

class WaveManager;
class playerrotate;
class camerarotate;

class ZombieUIManager : public engine::Behaviour {
 public:
  static inline engine::Handle<ZombieUIManager> instance;

  engine::Handle<WaveManager> wave_system;
  // The horizontal look control; found at creation when the scene leaves it empty.
  engine::Handle<playerrotate> player;
  engine::Handle<engine::GameObject> loadingSampleScrn;
  // Carries the UILoading that leaves the scene.
  engine::Handle<engine::GameObject> loadingPnl;
  engine::Handle<engine::ui::Text> zombieCount;
  engine::Handle<engine::ui::Text> zombiesKilled_txt;
  engine::Handle<engine::ui::Text> LevelText;
  engine::Handle<engine::GameObject> warningImg;
  // Written by the zombies' damage and death: the last hit zombie's hit points, the debug
  // labels (the fourth shows "hp= "), and the picture shown on a headshot kill.
  engine::Handle<engine::ui::Text> enemyHealth;
  std::vector<engine::Handle<engine::ui::Text>> textss;
  engine::Handle<engine::GameObject> hdshot_img;
  // Grenades owned (the grenade charge's stock): shown at start and after each use.
  engine::Handle<engine::ui::Text> grenadeText;

  engine::Handle<engine::ui::Button> shield;
  engine::Handle<engine::GameObject> shieldImage;
  engine::Handle<engine::ui::Text> shieldNum_txt;
  engine::Handle<engine::ui::Slider> sens_sldr;
  engine::Handle<engine::ui::Text> sens_val;
  // The sound toggle's image and its two pictures (sprite names).
  engine::Handle<engine::ui::Image> soundsImg;
  std::string soundOn;
  std::string soundOff;
  engine::Handle<engine::GameObject> pausePnl;

  // Stage-complete panel; the failed panel reuses headshot_Txt, health_rewardTxt and
  // totalCash_txt.
  engine::Handle<engine::GameObject> gameCmpltPnl;
  engine::Handle<engine::ui::Text> missionNum_txt;
  engine::Handle<engine::ui::Text> zombieKilled;
  engine::Handle<engine::ui::Text> headshot_Txt;
  engine::Handle<engine::ui::Text> health_rewardTxt;
  engine::Handle<engine::ui::Text> totalCash_txt;
  // The failed panel's own copies of those three (headshot, health, total), written with
  // them: the shared labels sit on the stage-complete panel, hidden when a session fails.
  std::vector<engine::Handle<engine::ui::Text>> failRewardTxts;
  engine::Handle<engine::ui::Text> totalGold_rewardTxt;
  engine::Handle<engine::ui::Text> rank_text;
  engine::Handle<engine::GameObject> LevelUpScreen;
  engine::Handle<engine::ui::Text> cash_levelUp_Txt;
  engine::Handle<engine::ui::Text> gold_reward_levelUp_Txt;
  // The double-reward offer: once its reward is paid the button stops taking presses and its
  // label says so.
  engine::Handle<engine::ui::Button> btn_doubleReward;
  engine::Handle<engine::ui::Text> txt_doubleReward;
  std::string doubleRewardUsedText = "DOUBLED";

  engine::Handle<engine::GameObject> bonusGameCmpltPnl;
  engine::Handle<engine::ui::Text> bonusZombieKilled;
  engine::Handle<engine::ui::Text> bonusTotalCash_txt;
  engine::Handle<engine::ui::Text> BonusTotalGold_rewardTxt;

  engine::Handle<engine::GameObject> gameFailPnl;

  // Cash and gold paid by the stage-complete panel in this scene.
  int totalCash = 0;
  int gold = 0;

  // What has happened in this session, for the summary and tests.
  int missionCompleteCalls = 0;
  int bonusCompleteCalls = 0;
  int warningsShown = 0;
  int missionFailedCalls = 0;

  // Reward draws: lo inclusive, hi exclusive. Empty uses the world's random; tests set it to
  // pick the amounts.
  std::function<int(int lo, int hi)> rewardDraw;
  // The reward tables, read from data/economy.json at creation; null when that file is
  // missing or broken (the session then pays nothing). Tests may put their own.
  std::shared_ptr<const RewardTables> rewardTables;

  void awake() override;
  void start() override;

  void WarningShow();
  void MissionComplete();
  // Started on the wave manager when the bonus countdown runs out.
  engine::Routine BonusMissionComplete();
  // Started on the player's behaviour when its hit points run out.
  engine::Routine MissionFailed();
  void ActivateWaveSystem();

  // HUD controls.
  void Pause();
  void Resume();
  void soundsBtnOnClick();
  void setUpSound();
  void SensitivityChange();
  void onClickShield();
  void OnClickWatchDoubleRewardAd();
  void simpleGameCompleteHome();
  void OnClickWatchVidToContinue();
  void Retry();
  void Home();

  // Rewarded-video callbacks and the scheduled interstitial.
  void RevivePlayer();
  void DoubleReward();
  void AdDelay();

  engine::Routine InitScene();
  engine::Routine ShieldProtection();

  // Writes the zombie count label if the scene has one.
  void setZombieCount(const std::string& text);

  // By-name starts of the routines (scene data and messages cannot hold a routine).
  void startBonusMissionComplete();
  void startMissionFailed();

  // A revived player's second chance: seconds without a blow landing (shown with the shield
  // picture), and how far the nearest zombies are pushed away.
  float reviveProtectionSeconds = 3.0f;
  float revivePushRadius = 6.0f;

 private:
  void applySensitivity(float value);
  int draw(int lo, int hi);
  Progression economy();
  void showDoubleRewardOffer(bool used);
  void leaveTo(int sceneIndex);
  engine::Routine ReviveProtection();
  engine::Routine pushZombiesBack(engine::Vec3 from);
  WaveManager* waves() const;

  engine::Handle<camerarotate> cameraLook_;
  // Raised by each revive: a failed routine that sees it change skips its freeze.
  int revives_ = 0;
  // The last stage win's double reward, and the offer button's label as the scene made it.
  DoubleRewardOffer doubleReward_;
  std::string doubleRewardLabel_;
};

// On the player's pain-flash image: its animation ends by switching the image off.
class DamageTexture : public engine::Behaviour {
 public:
  void TurnOffDamageTexture();
};

}  // namespace game
