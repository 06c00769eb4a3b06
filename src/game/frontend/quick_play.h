#pragma once
// The menu's play buttons until the full menu and mode launch exist: each writes the mode
// of the next session and loads the gameplay scene.
#include "engine/scene/behaviour.h"

namespace game {

class QuickPlay : public engine::Behaviour {
 public:
  void PlayStage();
  void PlaySurvival();
  void PlayBonus();

 private:
  void launch(int levelType);
};

}  // namespace game
