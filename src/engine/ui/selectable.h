#pragma once
// Widgets the player presses: the shared part (interactable flag, pressed state, how the
// state shows: a colour tint or a picture per state), buttons and toggles.
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

enum class Transition { None, ColorTint, SpriteSwap };
enum class SelectionState { Normal, Pressed, Disabled };

class Selectable : public UiBehaviour, public PointerHandler {
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Handle<Graphic> targetGraphic;  // unset: the graphic on this object
  // Colour tint: multiplies the target graphic's own colour.
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  // Sprite swap: the target image's own sprite is the normal picture; empty keeps it.
  std::string pressedSprite;
  std::string disabledSprite;

  // Own flag, enabled and active, and no canvas group above says otherwise.
  bool isInteractable() const;
  bool isPressed() const { return !pressing_.empty(); }
  SelectionState state() const;
  Graphic* graphic() const;
  // The tint and picture the target graphic shows in a state.
  Color stateColor(SelectionState s) const;
  const std::string* stateSprite(SelectionState s) const;

  bool handlesPress() const override { return true; }
  void pointerDown(const PointerEvent& e) override;
  void pointerUp(const PointerEvent& e) override;
  void onDisable() override { pressing_.clear(); }

  // The data fields every selectable widget type registers.
  template <class T>
  static void describeSelectable(TypeBuilder<T>& t) {
    t.field("interactable", &T::interactable);
    t.field("transition", &T::transition);
    t.field("targetGraphic", &T::targetGraphic);
    t.field("normalColor", &T::normalColor);
    t.field("pressedColor", &T::pressedColor);
    t.field("disabledColor", &T::disabledColor);
    t.field("pressedSprite", &T::pressedSprite);
    t.field("disabledSprite", &T::disabledSprite);
  }

 private:
  std::vector<int> pressing_;  // pointers holding it down
};

// Whether the canvas groups at and above an object let its widgets take input.
bool groupsAllowInteraction(const GameObject& o);

class Button : public Selectable {
 public:
  UiKind uiKind() const override { return UiKind::Button; }
  UiEvent<> onClick;
  bool pointerClick(const PointerEvent& e) override;
};

// On or off; a tap flips it. Its graphic (the check mark) is shown while on.
class Toggle : public Selectable {
 public:
  UiKind uiKind() const override { return UiKind::Toggle; }
  Handle<Graphic> checkmark;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Listeners hear it only when it changes.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }
  bool pointerClick(const PointerEvent& e) override;

  static void describe(TypeBuilder<Toggle>& t);

 private:
  bool isOn_ = true;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::Transition> {
  static constexpr std::pair<const char*, ui::Transition> values[] = {{"None", ui::Transition::None},
                                                                      {"ColorTint", ui::Transition::ColorTint},
                                                                      {"SpriteSwap", ui::Transition::SpriteSwap}};
};
}  // namespace engine
