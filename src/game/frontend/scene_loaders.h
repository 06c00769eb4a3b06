#pragma once
// Scenes that only lead on to another: LoadGameplay loads the gameplay scene 2 s after its
// scene starts, TestLoad the menu at once.
#include "engine/scene/behaviour.h"

namespace game {

class LoadGameplay : public engine::Behaviour {
 public:
  void start() override;
  void LoadGame();
};

class TestLoad : public engine::Behaviour {
 public:
  void start() override;
};

}  // namespace game
