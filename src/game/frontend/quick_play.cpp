/*
 * Starts a session from a menu button: click, level type, normal speed, then the scene load.
 */
#include "game/frontend/quick_play.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/game_configuration.h"

namespace game {

ROTLINE_BEHAVIOUR(QuickPlay) {
  t.method("PlayStage", &QuickPlay::PlayStage);
  t.method("PlaySurvival", &QuickPlay::PlaySurvival);
  t.method("PlayBonus", &QuickPlay::PlayBonus);
}

void QuickPlay::PlayStage() { launch(0); }
void QuickPlay::PlaySurvival() { launch(2); }
void QuickPlay::PlayBonus() { launch(1); }

void QuickPlay::launch(int levelType) {
  GameConfiguration::PlayButtonSound();
  // Stored before the load, so the gameplay scene can read it from its start.
  GameConfiguration::SetIntegerGameKeyValue(GameConfiguration::gameLevelTypeKey, levelType);
  // Undoes a slowed or stopped clock before gameplay begins.
  world().time().timeScale = 1.0f;
  world().scenes().loadScene(2);
}

}  // namespace game
