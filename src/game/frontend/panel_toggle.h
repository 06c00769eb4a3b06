#pragma once
// A menu button that opens or closes a panel over the current screen, with the click (the
// mode panel over the main screen, and its close button).
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"

namespace game {

class PanelToggle : public engine::Behaviour {
 public:
  engine::Handle<engine::GameObject> panel;

  void Open();
  void Close();
};

}  // namespace game
