#pragma once
// The dimming backdrop behind the menu's popup: fades its canvas group toward a target with
// critically damped smoothing, and takes touches only once it has fully faded in.
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"

namespace game {

class FadeInOut : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::CanvasGroup> canvasGroup;
  bool isFading = false;
  float currentVelocity = 0.0f;
  float timeToFade = 0.15f;
  float targetAlpha = 0.0f;
  // Start clear and letting touches through, whatever the scene saved.
  bool useStart = true;

  void awake() override;
  void start() override;
  void update() override;

  void SetAlpha(float val, float tVal);
};

}  // namespace game
