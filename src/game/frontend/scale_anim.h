#pragma once
// A pulse: while its object is active it scales toward scaleTarget and back, four swings per
// round on the ease-in-out-back curve; with loop set the rounds repeat until the object goes.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/ui/tween.h"

namespace game {

class ScaleAnim : public engine::Behaviour {
 public:
  engine::Vec3 scaleTarget{1.1f, 1.1f, 1.0f};
  float time = 0.5f;  // one swing, seconds
  bool loop = true;

  void onEnable() override;
  void onDisable() override;

 private:
  void pulse();
  engine::Vec3 rest_{1.0f};
  engine::ui::TweenId tween_ = 0;
};

}  // namespace game
