#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

bool groupsAllowInteraction(const GameObject& o) {
  for (const GameObject* at = &o; at; at = at->parent()) {
    bool stop = false;
    for (const auto& b : at->behaviours()) {
      auto* g = dynamic_cast<const CanvasGroup*>(b.get());
      if (!g || !g->enabled()) continue;
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  return true;
}

bool Selectable::isInteractable() const {
  return interactable && isActiveAndEnabled() && groupsAllowInteraction(gameObject());
}

SelectionState Selectable::state() const {
  if (!isInteractable()) return SelectionState::Disabled;
  return isPressed() ? SelectionState::Pressed : SelectionState::Normal;
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().getComponent<Graphic>();
}

Color Selectable::stateColor(SelectionState s) const {
  if (transition != Transition::ColorTint) return Color{1, 1, 1, 1};
  switch (s) {
    case SelectionState::Pressed:
      return pressedColor;
    case SelectionState::Disabled:
      return disabledColor;
    default:
      return normalColor;
  }
}

const std::string* Selectable::stateSprite(SelectionState s) const {
  if (transition != Transition::SpriteSwap) return nullptr;
  const std::string* pick = s == SelectionState::Pressed    ? &pressedSprite
                            : s == SelectionState::Disabled ? &disabledSprite
                                                            : nullptr;
  return pick && !pick->empty() ? pick : nullptr;
}

void Selectable::pointerDown(const PointerEvent& e) {
  if (!isInteractable()) return;
  if (std::find(pressing_.begin(), pressing_.end(), e.pointerId) == pressing_.end()) pressing_.push_back(e.pointerId);
}

void Selectable::pointerUp(const PointerEvent& e) { std::erase(pressing_, e.pointerId); }

bool Button::pointerClick(const PointerEvent&) {
  if (!isInteractable()) return false;
  onClick.invoke();
  return true;
}

void Toggle::setIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  onValueChanged.invoke(on);
}

bool Toggle::pointerClick(const PointerEvent&) {
  if (!isInteractable()) return false;
  setIsOn(!isOn_);
  return true;
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
  describeSelectable(t);
  t.field("isOn", &Toggle::isOn_);
  t.field("checkmark", &Toggle::checkmark);
  t.field("onValueChanged", &Toggle::onValueChanged);
}

ROTLINE_BEHAVIOUR(Button) {
  Selectable::describeSelectable(t);
  t.field("onClick", &Button::onClick);
}

ROTLINE_BEHAVIOUR(Toggle) { Toggle::describe(t); }

}  // namespace engine::ui
