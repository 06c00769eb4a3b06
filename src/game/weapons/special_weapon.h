#pragma once
// What every special weapon (blades, bows, the chainsaw, the flamethrower, the pulser, the
// molotov) does for the inventory, whatever its attack: the ready sequence on "doNormal" with
// the crosshair, the put-away clip on "doRetract", the HUD's clip count every frame, the first
// reserve handed to the carried slot, no attack while running, the hip and run poses, and a
// clip topped up from the reserve for those that carry rounds. They read no upgrade keys: their
// numbers are their own scene values.
#include <string>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "game/weapons/projectile.h"

namespace game {

class playercontroller;
class weaponselector;
class camerarotate;
class raycastfire;

class specialWeapon : public engine::Behaviour {
 public:
  std::string weaponName;
  engine::Vec3 normalposition{0.0f}, runposition{0.0f};
  float runXrotation = 20.0f;
  float runYrotation = 0.0f;
  float speed = 1.0f;  // pose speed, local units per second
  engine::Handle<engine::AudioSource> myAudioSource, fireAudioSource;
  engine::AssetRef readySound, attackSound, reloadSound;
  std::string readyAnim, hideAnim, attackAnim, reloadAnim;
  int ammo = -1;  // reserve; -1 keeps the HUD's ammunition text off (blades and saws)
  int currentammo = 0;
  int clipSize = 0;                              // 0: nothing to reload
  float reloadTime = 1.0f;                       // seconds to top the clip up from the reserve
  engine::Handle<engine::GameObject> clipShell;  // the visible round: hidden while reloading
  engine::Handle<engine::GameObject> player, recoilCamera;
  engine::Handle<playercontroller> playercontrol;
  engine::Handle<weaponselector> inventory;
  engine::Handle<camerarotate> cameracontroller;
  engine::Handle<engine::Animation> myanimation;
  bool canfire = true;
  bool isreloading = false;

  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;

  void onstart();
  void doNormal() { onstart(); }
  void doRetract();
  void reload();

  // Where attacks leave from and go: the middle of the view.
  engine::Vec3 aimOrigin() const;
  engine::Vec3 aimDirection() const;

 protected:
  // After the ready sequence (start loops, restart a cut reload).
  virtual void onReady() {}
  // The weapon is put away or hidden: stop loops and half-done actions.
  virtual void onPutAway() {}
  bool held(std::string_view button) const;
  bool running() const;
  bool clipPlaying() const;
  double now() const;
  void playOn(engine::AudioSource* source, const engine::AssetRef& clip, bool loop = false);
  // The attack sound on the fire source, pitched 0.9 to 1.0.
  void playAttackSound();
  void playClip(const std::string& name, float speed = 1.0f);
  // Spends one round of the clip and hides the visible one; the reserve refills it.
  void spendRound();
  // Tells the inventory the reserve changed.
  void reserveChanged();

 private:
  engine::Routine reloadRoutine();
  void moveModelToward(const engine::Vec3& target, float maxStep);
  engine::GameObject* eye() const;
  bool reserveGiven_ = false;
};

}  // namespace game
