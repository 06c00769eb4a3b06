#pragma once
// The loading panel: loads a scene in the background behind a progress bar and lets it
// replace the current one once the load has got as far as it can without activating.
#include <memory>
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/slider.h"

namespace game {

class UILoading : public engine::Behaviour {
 public:
  std::string sceneName;
  engine::Handle<engine::ui::Slider> slider_Loading;
  // The pending load; none until a load starts.
  std::shared_ptr<engine::AsyncLoad> async;

  void start() override;
  void update() override;

  // Starts loading the scene with this build index, activation held back until the bar
  // reaches the held point. The panel must be active for the load to finish.
  void Init(int sceneIndex);
  // Waits 0.2 s, then loads the scene named by its file (or file stem) with activation allowed.
  engine::Routine LoadScene(std::string name);
  void StartLoadScene(std::string name);
};

}  // namespace game
