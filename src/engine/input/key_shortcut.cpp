#include "engine/input/key_shortcut.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/modal.h"
#include "engine/ui/selectable.h"

namespace engine {

ROTLINE_BEHAVIOUR(KeyShortcut) { t.field("key", &KeyShortcut::key); }

void KeyShortcut::onEnable() {
  if (!keyFromName(key))
    log::warn("input", "KeyShortcut on \"" + gameObject().path() + "\": no key named \"" + key + "\"");
  world().system<ShortcutSystem>().add(this);
}

void KeyShortcut::onDisable() {
  if (ShortcutSystem* s = world().findSystem<ShortcutSystem>()) s->remove(this);
}

void ShortcutSystem::beginFrame() {
  const Input* input = world_.findSystem<Input>();
  if (!input || shortcuts_.empty()) return;
  const bool modal = ui::modalShown(world_);
  // Decide every button before clicking any: a click may open or close a modal panel, and the
  // same press must not then reach a button of the panel it just opened.
  std::vector<ui::Button*> clicks;
  std::vector<Key> used;
  for (KeyShortcut* s : shortcuts_) {
    const auto k = keyFromName(s->key);
    if (!k || !input->getKeyDownUngated(*k) || std::find(used.begin(), used.end(), *k) != used.end()) continue;
    const GameObject& o = s->gameObject();
    if (modal && !ui::inShownModal(o)) continue;
    ui::Button* button = o.getComponent<ui::Button>();
    if (!button || !button->isInteractable()) continue;
    clicks.push_back(button);
    used.push_back(*k);
  }
  for (ui::Button* b : clicks) b->pointerClick({});
}

}  // namespace engine
