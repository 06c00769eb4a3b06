#pragma once
// The session HUD: the labels other session code writes and the ways a session ends. This
// holds what the wave system needs of it; the panels, rewards and controls come with the
// HUD's own work.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/graphic.h"

namespace game {

class WaveManager;

class ZombieUIManager : public engine::Behaviour {
 public:
  static inline engine::Handle<ZombieUIManager> instance;

  engine::Handle<WaveManager> wave_system;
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

  // What has happened in this session, for the summary and tests.
  int missionCompleteCalls = 0;
  int bonusCompleteCalls = 0;
  int warningsShown = 0;
  int missionFailedCalls = 0;

  void awake() override;
  void start() override;

  void WarningShow();
  void MissionComplete();
  engine::Routine BonusMissionComplete();
  // Started on the player's behaviour when its hit points run out.
  engine::Routine MissionFailed();
  void ActivateWaveSystem();

  // Writes the zombie count label if the scene has one.
  void setZombieCount(const std::string& text);
};

}  // namespace game
