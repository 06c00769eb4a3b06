#pragma once
// Marks a panel that takes the player out of play while it shows: pause, outcome and loading
// panels, the consent card, an advert. While any is shown the input layer passes no play
// input on (only Escape), and the desktop frees the mouse.
#include "engine/scene/behaviour.h"
#include "engine/scene/system.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Modal : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

// How many modals are shown in a world.
class ModalState final : public System {
 public:
  explicit ModalState(World&) {}
  int shown = 0;
};

// Whether any modal panel is shown.
bool modalShown(const World& world);
// Whether `object` sits in a shown modal panel (itself or one of its parents).
bool inShownModal(const GameObject& object);

}  // namespace engine::ui
