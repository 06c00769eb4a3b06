#pragma once
// A popup's slide entrance: each time it is switched on it puts its element at the start
// position and, after a wait, tweens it to where it rests along an easing curve.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/ui/tween.h"

namespace game {

class UIElementAnimationController : public engine::Behaviour {
 public:
  engine::Vec3 startPos{0.0f};
  engine::Vec3 moveToPos{0.0f};
  float speed = 0.1f;  // the slide's length in seconds
  float startWait = 0.0f;
  engine::ui::Ease type = engine::ui::Ease::OutBack;

  void onEnable() override;
  void onDisable() override;

  void SetStartPos(engine::Vec3 pos) { startPos = pos; }
  void animateElement();

 private:
  engine::ui::TweenId tween_ = 0;
};

}  // namespace game
