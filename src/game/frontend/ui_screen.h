#pragma once
// One screen of the menu: a full-screen group that fades in and out on its canvas group
// (critically damped, so the fade takes the same time at any frame rate), with its
// navigation buttons and back button wired to the menu's UIManager when it is created.
#include <functional>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"
#include "game/frontend/ui_types.h"

namespace game {

// A button of a screen and the screen it leads to.
struct NavigationPair {
  engine::Handle<engine::ui::Button> button;
  UIScreenType screen = UIScreenType::Main;

  static void describe(engine::Fields<NavigationPair>& f);
};

class UIScreen : public engine::Behaviour {
 public:
  // Shown or hidden; the scene says which screen starts shown.
  bool visibility = true;
  bool isFading = false;
  float targetAlpha = 1.0f;
  float currentVelocity = 0.0f;
  float timeToFade = 0.15f;
  std::function<void()> _postFadeAction;
  engine::Handle<engine::ui::CanvasGroup> canvasGroup;
  UIScreenType screenID = UIScreenType::Main;
  std::vector<NavigationPair> ButtonToScreenList;
  engine::Handle<engine::ui::Button> backButton;
  engine::ui::UiEvent<> OnShow;
  engine::ui::UiEvent<> OnHide;

  void awake() override;
  void update() override;

  // Start fading in (out); the action runs once the fade reaches its end.
  void Show(std::function<void()> postFadeAction = {});
  void Hide(std::function<void()> postFadeAction = {});
  bool isVisible() const { return visibility; }
  // Sets the flag and fades toward it, and nothing more: touches stay as they were.
  void setIsVisible(bool value);
  // Whether the screen's controls take touches (and key shortcuts).
  void ToggleInteractivity(bool val);
};

}  // namespace game
