#pragma once
// First-person movement and health of the player: walking, running, crouching, jumping under
// its own gravity and climbing ladders through the capsule controller; the hit points with
// their HUD label and bar, the movement, jump, landing and hurt sounds, the pain flash, and
// the start of the HUD's mission-failed routine when the hit points run out. Zombies hurt
// the player only through ApplyDamage1.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "game/player/hit.h"

namespace game {

class playerrotate;

class playercontroller : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Slider> healthSlider;
  std::vector<std::string> claws;  // pain-flash pictures (sprite names), one drawn per hit
  bool respondstoInput = true;
  engine::Handle<engine::GameObject> mycamera;
  engine::Handle<engine::GameObject> reference;  // made at creation: the yaw-only frame of movement
  bool gameFailCalled = false;
  // Runs the session's outcome once the hit points run out; the session HUD sets it, so the
  // player needs nothing of the layers above it.
  std::function<void(playercontroller&)> onHitPointsGone;
  float jumpHeight = 2.0f;
  float jumpinterval = 1.5f;
  float nextjump = 1.2f;
  float hitpoints = 1000.0f;
  double protectedUntil = -1.0;  // game time before which blows do nothing
  engine::Handle<engine::ui::Text> healthtext;
  std::vector<engine::AssetRef> hurtsounds;  // slot 0 holds the one played last
  engine::Handle<engine::ui::Image> painflashtexture;
  engine::Handle<engine::GameObject> recoilCamera;
  float gravity = 20.0f;
  float speed = 0.0f;
  float normalspeed = 4.0f;
  float runspeed = 8.0f;
  float crouchspeed = 1.0f;
  float crouchHeight = 1.0f;
  bool crouching = false;
  float normalHeight = 2.0f;
  float camerahighposition = 1.75f;
  float cameralowposition = 0.9f;
  float cameranewpositionY = 0.0f;
  engine::Vec3 cameranewposition{0.0f};
  float cameranextposition = 0.0f;
  float dampTime = 2.0f;
  engine::Vec3 forward{0.0f, 0.0f, 1.0f};
  engine::Vec3 moveDirection{0.0f};
  engine::Vec3 right{1.0f, 0.0f, 0.0f};
  engine::Vec3 localvelocity{0.0f};
  bool climbladder = false;
  engine::Vec3 ladderposition{0.0f};
  engine::Vec3 ladderforward{0.0f, 0.0f, 1.0f};
  engine::Vec3 climbdirection{0.0f, 1.0f, 0.0f};
  float climbspeed = 2.0f;
  bool canclimb = true;
  engine::Vec3 addVector{0.0f};
  bool running = false;
  bool canrun = true;
  engine::Handle<engine::AudioSource> myAudioSource;   // movement loops and the jump
  engine::Handle<engine::AudioSource> myAudioSource2;  // hurt, landing and leave-ground sounds
  engine::AssetRef walkloop, runloop, crouchloop, climbloop;
  engine::AssetRef jumpclip, landclip;
  engine::Vec3 targetDirection{0.0f};
  bool canrun2 = true;
  engine::Vec3 targetVelocity{0.0f};
  bool prevGrounded = false;
  engine::Handle<engine::GameObject> weaponroot;
  engine::Handle<engine::Animator> weaponanimator;
  engine::Handle<engine::GameObject> head;
  engine::Handle<engine::Animator> headanimator;
  engine::LayerMask mask = engine::kDefaultRaycastLayers;  // what blocks standing up or crouching
  engine::Handle<engine::CharacterController> controller;
  engine::Handle<playerrotate> rotatescript;
  float nextcheck = 0.0f;
  float maxHP = 0.0f;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Toggles crouching when nothing in `mask` is within reach overhead.
  void crouchcheck();
  // The one way zombies hurt the player: the amount comes off unchanged; a boss's blow also
  // kicks the view up.
  void ApplyDamage1(const Hit& hit);
  // No blow lands until `seconds` of game time from now (a paid revive's second chance).
  void protectFor(float seconds);
  bool isProtected() const;

  // How far above the player's origin crouchcheck looks for a ceiling.
  static constexpr float kHeadroom = 2.2f;

 private:
  void ladderFrame(float v);
  void groundFrame(float h, float v);
  void movementSound();
  void deathCheck();
  void cameraHeight();
  void animate();
  void applyHeadBob();
  void contactSounds();
  void updateHud();
  void playHurtSound();

  engine::Vec3 headRestPosition_{0.0f};
  engine::Quat headRestRotation_{1, 0, 0, 0};
};

// The HUD label of a hit-point value: rounded to the nearest whole number (halves to even),
// then " %".
std::string healthLabel(float hitpoints);

}  // namespace game
