/*
 * Each behaviour asks for its scene from start(), LoadGameplay through a delayed call.
 */
#include "game/frontend/scene_loaders.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

namespace {
constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;
}  // namespace

// The registered name must match the one start() passes to invoke.
ROTLINE_BEHAVIOUR(LoadGameplay) { t.method("LoadGame", &LoadGameplay::LoadGame); }
ROTLINE_BEHAVIOUR(TestLoad) {}

void LoadGameplay::start() { invoke("LoadGame", 2.0f); }
void LoadGameplay::LoadGame() { world().scenes().loadScene(kGameplayScene); }

void TestLoad::start() { world().scenes().loadScene(kMenuScene); }

}  // namespace game
