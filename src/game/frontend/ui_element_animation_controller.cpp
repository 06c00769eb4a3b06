#include "game/frontend/ui_element_animation_controller.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"

namespace game {

ROTLINE_BEHAVIOUR(UIElementAnimationController) {
  t.field("startPos", &UIElementAnimationController::startPos);
  t.field("moveToPos", &UIElementAnimationController::moveToPos);
  t.field("speed", &UIElementAnimationController::speed).range(0, 10);
  t.field("startWait", &UIElementAnimationController::startWait).range(0, 10);
  t.field("type", &UIElementAnimationController::type);
  t.method("animateElement", &UIElementAnimationController::animateElement);
}

void UIElementAnimationController::onEnable() {
  if (auto* rt = gameObject().getComponent<engine::ui::RectTransform>())
    rt->anchoredPosition = engine::Vec2(startPos.x, startPos.y);
  invoke("animateElement", startWait);
}

// Switched off mid-slide (a popup dismissed while it slides in), the element goes to where it
// rests: a popup opened next with the scale entrance must not appear off to one side.
void UIElementAnimationController::onDisable() {
  cancelInvoke("animateElement");
  if (auto* tweener = world().findSystem<engine::ui::Tweener>()) tweener->kill(tween_);
  tween_ = 0;
  if (auto* rt = gameObject().getComponent<engine::ui::RectTransform>())
    rt->anchoredPosition = engine::Vec2(moveToPos.x, moveToPos.y);
}

void UIElementAnimationController::animateElement() {
  auto* rt = gameObject().getComponent<engine::ui::RectTransform>();
  if (!rt) return;
  auto& tweener = world().system<engine::ui::Tweener>();
  tweener.kill(tween_);
  tween_ = tweener.moveAnchored(*rt, engine::Vec2(moveToPos.x, moveToPos.y), speed).ease(type).id();
}

}  // namespace game
