/*
 * Fills in a popup, then runs its button's action and removes its object. setPopUp keeps the
 * action for PopUpAction to call later, while closePopUp alone dismisses the popup without running
 * it.
 */
#include "game/frontend/pop_up.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/game_keys.h"

namespace game {

ROTLINE_BEHAVIOUR(PopUp) {
  t.field("title", &PopUp::title);
  t.field("message", &PopUp::message);
  t.field("buttonLabel", &PopUp::buttonLabel);
  t.field("popupSound", &PopUp::popupSound);
  t.field("clicked", &PopUp::clicked);
  t.method("PopUpAction", &PopUp::PopUpAction);
  t.method("closePopUp", &PopUp::closePopUp);
}

void PopUp::start() { Sound(popupSound); }

void PopUp::setPopUp(const std::string& label, const std::string& des, const std::string& btnText,
                     std::function<void()> act) {
  // Each label is optional: an unset one is skipped and the others are still filled.
  if (title) title->text = label;
  if (message) message->text = des;
  if (buttonLabel) buttonLabel->text = btnText;
  action = std::move(act);
}

void PopUp::PopUpAction() {
  Sound(clicked);
  // The action may open another popup; it runs before this one goes.
  if (action) action();
  closePopUp();
}

void PopUp::closePopUp() { world().destroy(&gameObject()); }

void PopUp::Sound(const engine::AssetRef& clip) {
  // The match is exact, so "true" in lower case stays silent too.
  if (GameKeys::GetStringGameKeyValue("Sounds") != "True") return;
  if (auto* source = gameObject().getComponent<engine::AudioSource>()) source->playOneShot(clip);
}

}  // namespace game
