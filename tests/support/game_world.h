#pragma once
// A fresh world for game tests: its own in-memory store made current, the repo's assets,
// a seeded random source, and helpers to load the game's scenes and step time.
#include <memory>

#include "engine/core/services.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace testing_support {

class GameWorld {
 public:
  explicit GameWorld(std::uint64_t seed = 1) : store_(engine::Prefs::inMemory()), world_(seed) {
    engine::Prefs::setCurrent(store_.get());
    // A player who has answered the consent card; the tests of the card itself clear it.
    store_->setInt("ConsentStatus", 1);
    engine::services::reset();
    world_.scenes().loadBuildList();
  }
  ~GameWorld() {
    if (engine::Prefs::current() == store_.get()) engine::Prefs::setCurrent(nullptr);
    engine::services::reset();
  }
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  engine::World& world() { return world_; }
  engine::Prefs& store() { return *store_; }

  // Loads scene 0 for one frame (the state holders), then scene `index`, as the program does.
  bool loadScene(int index) {
    if (!world_.scenes().loadScene(0)) return false;
    world_.step(kFrame);
    return index == 0 || world_.scenes().loadScene(index);
  }
  void runSeconds(float seconds) { world_.run(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
  void runFrames(int frames) { world_.run(frames, kFrame); }

  static constexpr float kFrame = 1.0f / 60.0f;

 private:
  std::unique_ptr<engine::Prefs> store_;
  engine::World world_;
};

}  // namespace testing_support
