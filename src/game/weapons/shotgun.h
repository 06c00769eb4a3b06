#pragma once
// A pump shotgun loaded shell by shell: it fires like the pump gun it is (the next shot
// waits for the pump); the reload lifts the gun, pushes shells in one at a time with a shell
// shown in the hand, and ends with a last clip. A trigger pull during the reload ends it
// after the shell in hand, once the gun holds at least one shell.
#include <string>

#include "game/weapons/blaster.h"
#include "game/weapons/round_reload.h"

namespace game {

class shotgun : public blaster {
 public:
  std::string reloadStartAnim = "reload_start";
  std::string reloadShellAnim = "reload_shell";
  std::string reloadEndAnim = "reload_end";
  engine::AssetRef startSound, shellSound, endSound;
  // The shell held in the hand while loading.
  engine::Handle<engine::GameObject> handShell;

  void update() override;
  void onDisable() override;
  void fire() override;
  void reload() override;

  bool loading() const { return loader_.active(); }

 private:
  RoundReload::Clips clips() const {
    return {reloadStartAnim, reloadShellAnim, reloadEndAnim, startSound, shellSound, endSound};
  }
  void showHandShell(bool show);

  RoundReload loader_;
  // Only a fresh pull ends the reload: the trigger still held from the shot that emptied
  // the gun must be let go first.
  bool triggerFreed_ = false;
  bool stopLoading_ = false;
};

}  // namespace game
