#pragma once
// The plain firearm: turns the buttons into firing, aiming, reloading, melee strikes and
// grenade throws; moves the model between its hip, aim, run and put-away poses; zooms both
// cameras when aiming; plays the weapon's clips and sounds; flashes the muzzle, ejects
// shells and kicks the view up. Shots are resolved by the raycastfire on `rayfirer`; the
// stats come from the store's per-weapon keys under `weaponName`, unless
// `withoutPurchaseInit` keeps the template's own (the inventory sets both from the weapon
// catalogue).
#include <string>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/render/particles.h"
#include "engine/render/render_scene.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace game {

class raycastfire;
class playercontroller;
class weaponselector;
class camerarotate;
class RoundReload;

class genericShooter : public engine::Behaviour {
  friend class RoundReload;  // a reload that loads round by round works the weapon's clips

 public:
  std::string weaponName;
  bool withoutPurchaseInit = false;
  engine::Vec3 normalposition{0.0f}, aimposition{0.0f}, retractPos{0.0f};
  float aimFOV = 45.0f;
  float normalFOV = 65.0f;
  float weaponnormalFOV = 32.0f;
  float weaponaimFOV = 20.0f;
  float speed = 1.0f;
  engine::Handle<engine::AudioSource> myAudioSource, fireAudioSource;
  engine::AssetRef emptySound, fireSound, readySound, reloadSound;
  int projectilecount = 1;
  float inaccuracy = 0.02f;
  float spreadNormal = 0.08f;
  float spreadAim = 0.02f;
  float force = 500.0f;
  float damage = 50.0f;
  float range = 100.0f;
  float recoil = 0.0f;
  // How hard the pad or phone rumbles on each shot, 0 to 1: 0 (light weapons) gives none.
  float shotRumble = 0.0f;
  std::string fireAnim, reloadAnim, readyAnim, hideAnim;
  float fireAnimSpeed = 1.1f;
  engine::TemplateRef shell;
  engine::Handle<engine::GameObject> shellPos;
  float shellejectdelay = 0.0f;
  int ammo = 400;
  int currentammo = 20;
  int clipSize = 20;
  engine::Handle<engine::GameObject> muzzle;
  engine::Handle<engine::render::ParticleEmitter> muzzlesmoke;
  engine::Handle<engine::GameObject> clipShell;
  engine::Handle<engine::render::Camera> weaponcamera;
  engine::Handle<engine::GameObject> recoilCamera;
  float runXrotation = 20.0f;
  float runYrotation = 0.0f;
  engine::Vec3 runposition{0.0f};
  float nextField = 65.0f;
  float weaponnextfield = 32.0f;
  engine::Vec3 wantedrotation{0.0f};
  bool canaim = true, canfire = true, canreload = true;
  bool retract = false;
  bool isreloading = false;
  engine::Handle<engine::GameObject> grenadethrower, meleeweapon;
  engine::Handle<engine::GameObject> rayfirer, player;
  engine::Handle<raycastfire> weaponfirer;
  engine::Handle<playercontroller> playercontrol;
  engine::Handle<weaponselector> inventory;
  engine::Handle<camerarotate> cameracontroller;
  engine::Handle<engine::Animation> myanimation;

  // How long a spent shell lies about before it is cleared.
  static constexpr float kShellLifetime = 4.0f;

  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;

  virtual void InitStats();
  void onstart();
  void doNormal() { onstart(); }
  void doRetract();
  virtual void fire();
  virtual void reload();

  // The world camera the aim zooms: the one on the look holder, else the one tagged
  // "MainCamera".
  engine::render::Camera* mainCamera() const;
  bool aiming() const { return weaponnextfield == weaponaimFOV; }

 protected:
  // Whether start loads the stats (a firearm that loads them at creation says no).
  virtual bool statsAtStart() const { return true; }
  // Whether the aim pose is wanted this frame; firearms that use "Aim" for something else
  // (spinning barrels, a guard stance) answer false and read the button themselves.
  virtual bool wantsAim() const { return held("Aim"); }
  // A button held, or its axis above 0.1 (touch sticks report axes).
  bool held(std::string_view button) const;
  bool clipPlaying() const;
  // Between two clips of one action (the fire clip and the pump or bolt that follows) no
  // clip plays for a frame; a firearm with such an action answers true for its whole length
  // so that no melee strike or throw starts in that gap.
  virtual bool busy() const { return false; }
  void kickModel();
  // The steps of a shot that firearm kinds tell apart: whether it may go now, the shot itself
  // (every projectile by default), the view kick, and whether a case flies out.
  virtual bool readyToFire() const { return true; }
  virtual void discharge();
  virtual void kickView();
  virtual bool ejectsCases() const { return true; }
  // Starts the scene's shot-origin shake on this weapon's origin.
  void shakeShotOrigin();
  // Whether a reload may start now: no clip playing, allowed, not already under way, and a
  // clip to fill (a clip size of 0 could take nothing from the reserve).
  bool mayReload() const;
  // A reload under way: no aiming, no switching, no ladder; all given back at its end.
  void holdForReload(bool hold);
  engine::Routine muzzleFlash() { return muzzleFlash(muzzle, muzzlesmoke); }
  engine::Routine muzzleFlash(engine::Handle<engine::GameObject> flash,
                              engine::Handle<engine::render::ParticleEmitter> smoke);
  engine::Routine ejectShell() { return ejectShell(shellPos); }
  engine::Routine ejectShell(engine::Handle<engine::GameObject> at);
  void playOn(engine::AudioSource* source, const engine::AssetRef& clip);
  void playFireSound();

  // The clip/reserve exchange of a reload, with switching and climbing held off meanwhile,
  // and the magazine hidden for its first half.
  engine::Routine reloadRoutine(float length);
  engine::Routine magazineRoutine(float length);

 private:
  engine::Routine throwRoutine();
  engine::Routine meleeRoutine();
  void moveModelToward(const engine::Vec3& target, float maxStep);

  bool reloadCut_ = false;  // the weapon was hidden with its reload routine under way
  enum class ToolAction { none, throwing, striking };
  ToolAction toolAction_ = ToolAction::none;  // the grenade thrower or melee tool is out for this weapon
  bool reloadHoldsClimb_ = false;
};

}  // namespace game
