/*
 * Polls one pending load, held in `async`, that two entry points can start: Init() by build index
 * with activation held back, and LoadScene() by name after a short wait. Each frame update()
 * copies the load's progress to the bar and allows activation from 0.9 on, so the component must
 * keep updating for an Init() load to finish.
 */
#include "game/frontend/ui_loading.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

namespace {
constexpr const char* kTag = "loading";
// A held-back load stops here until activation is allowed.
constexpr float kActivationPoint = 0.9f;
}  // namespace

ROTLINE_BEHAVIOUR(UILoading) {
  t.field("sceneName", &UILoading::sceneName);
  t.field("slider_Loading", &UILoading::slider_Loading);
  t.method("Init", &UILoading::Init);
  t.method("LoadScene", &UILoading::StartLoadScene);
}

void UILoading::start() {
  if (slider_Loading) slider_Loading->setValue(0.0f);
}

void UILoading::Init(int sceneIndex) {
  async = world().scenes().loadSceneAsync(sceneIndex);
  if (async) async->allowSceneActivation = false;
}

void UILoading::update() {
  if (!async) return;
  if (async->failed) {
    engine::log::error(kTag, "could not load scene " + std::to_string(async->sceneIndex) + ": " + async->error);
    // Dropping the load here keeps the error from being logged again on the next frame.
    async.reset();
    return;
  }
  if (slider_Loading) slider_Loading->setValue(async->progress);
  if (async->progress >= kActivationPoint) async->allowSceneActivation = true;
}

engine::Routine UILoading::LoadScene(std::string name) {
  co_await engine::wait(0.2f);
  const auto& scenes = world().scenes().buildList();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // Either form matches: "levels/city.scene" is found by that full entry or by "city", and the
    // first match wins.
    if (scenes[i] == name || std::filesystem::path(scenes[i]).stem().string() == name) {
      async = world().scenes().loadSceneAsync(static_cast<int>(i));
      co_return;
    }
  }
  engine::log::error(kTag, "no scene named \"" + name + "\" in the build list");
}

void UILoading::StartLoadScene(std::string name) { startRoutine(LoadScene(std::move(name))); }

}  // namespace game
