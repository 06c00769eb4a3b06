/*
 * Layers a shell-by-shell reload over the blaster's firing. reload() starts loader_, and update()
 * moves it on each frame ahead of the base update, while a shell is shown in the hand until the
 * closing stage. triggerFreed_ and stopLoading_ turn a fresh trigger pull made during loading into
 * an early end of it.
 */
#include "game/weapons/shotgun.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/player_controller.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(shotgun) {
  t.inherit<blaster>();
  t.field("reloadStartAnim", &shotgun::reloadStartAnim);
  t.field("reloadShellAnim", &shotgun::reloadShellAnim);
  t.field("reloadEndAnim", &shotgun::reloadEndAnim);
  t.field("startSound", &shotgun::startSound);
  t.field("shellSound", &shotgun::shellSound);
  t.field("endSound", &shotgun::endSound);
  t.field("handShell", &shotgun::handShell);
}

void shotgun::update() {
  if (loading()) {
    if (!held("Fire1"))
      triggerFreed_ = true;
    else if (triggerFreed_)
      stopLoading_ = true;
  }
  // A fresh pull stops the loading once the gun holds a shell.
  const auto stage = loader_.advance(*this, clips(), [this] { return !(stopLoading_ && currentammo > 0); });
  if (stage == RoundReload::Stage::Closing) showHandShell(false);
  blaster::update();
}

void shotgun::onDisable() {
  blaster::onDisable();
  if (!loading()) return;
  loader_.cut(*this);
  showHandShell(false);
}

void shotgun::fire() {
  if (loading()) return;
  blaster::fire();
}

void shotgun::reload() {
  // begin() stays last in the test because it starts the reload; the flags and the hand shell
  // change only once one is under way.
  if (cycling() || !mayReload() || !loader_.begin(*this, clips())) return;
  triggerFreed_ = !held("Fire1");
  stopLoading_ = false;
  showHandShell(true);
}

void shotgun::showHandShell(bool show) {
  if (engine::GameObject* held = handShell.get()) held->setActive(show);
}

}  // namespace game
