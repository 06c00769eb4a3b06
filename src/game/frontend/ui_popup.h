#pragma once
// The menu's popup: a title, a description and one to three buttons, each bound to an
// action the caller supplies (or none, for the loading popup). It grows in from nothing on
// its scale (critically damped) or slides in from a side of the canvas, and shrinks away when
// dismissed. While open it is a modal panel: Escape reaches only its own last button.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/ui_element_animation_controller.h"
#include "game/frontend/ui_types.h"

namespace game {

// (label, action) per button, in button order. An action that should close the popup calls
// UIManager::DismissPopup itself.
using buttonparams = std::vector<std::pair<std::string, std::function<void()>>>;

class UIPopup : public engine::Behaviour {
 public:
  // Kept with the scene; nothing here changes it.
  bool visibility = false;
  bool isScaling = false;
  float targetScale = 0.0f;
  float currentScale = 0.0f;
  float currentVelocity = 0.0f;
  float timeToScale = 0.15f;
  engine::Handle<engine::ui::CanvasGroup> canvasGroup;
  engine::Handle<engine::ui::Text> title;
  engine::Handle<engine::ui::Text> description;
  engine::Handle<engine::ui::Text> button1Text;
  engine::Handle<engine::ui::Text> button2Text;
  engine::Handle<engine::ui::Text> button3Text;
  engine::Handle<engine::ui::Button> button1;
  engine::Handle<engine::ui::Button> button2;
  engine::Handle<engine::ui::Button> button3;
  engine::Handle<engine::GameObject> buttons;
  engine::Handle<UIElementAnimationController> uiCom;
  engine::Handle<engine::AudioSource> audioSource;

  void awake() override;
  void update() override;

  // Scale entrance.
  void Show(UIPopupType type, const std::string& titleText, const std::string& descriptionText,
            const buttonparams& params);
  // Slide entrance from a side of the canvas.
  void Show(PopupInEffects effect, UIPopupType type, const std::string& titleText, const std::string& descriptionText,
            const buttonparams& params);
  void Dismiss();
  // Every button back on, with none of the actions given at run time.
  void ResetPopup();
  bool isVisible() const { return visibility; }
  // Sets the flag and scales toward it, and nothing more.
  void setIsVisible(bool value);
  // Open: taking touches (closed or shrinking: not).
  bool isOpen() const;

  // Escape on an open popup: its last shown button, which is where "No", "Later" and "OK" sit.
  void OnEscape();

 private:
  void fill(UIPopupType type, const std::string& titleText, const std::string& descriptionText,
            const buttonparams& params);
  void open();
  void setScale(float s);
  void setModal(bool on);
};

}  // namespace game
