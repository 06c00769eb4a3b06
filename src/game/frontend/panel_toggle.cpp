/*
 * Switches the object in its panel field on or off after playing the click; with no panel set,
 * only the click is heard.
 */
#include "game/frontend/panel_toggle.h"

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "game/state/game_configuration.h"

namespace game {

ROTLINE_BEHAVIOUR(PanelToggle) {
  t.field("panel", &PanelToggle::panel);
  t.method("Open", &PanelToggle::Open);
  t.method("Close", &PanelToggle::Close);
}

void PanelToggle::Open() {
  GameConfiguration::PlayButtonSound();
  if (panel) panel->setActive(true);
}

void PanelToggle::Close() {
  GameConfiguration::PlayButtonSound();
  if (panel) panel->setActive(false);
}

}  // namespace game
