/*
 * Turns input, ladder contacts and blows into capsule motion, hit points, sound, animation and HUD
 * values. Each update picks the ladder or the ground routine to fill moveDirection, then makes a
 * single controller move with it; contact sounds and the HUD follow that move. Ladder data and
 * damage arrive between updates through public fields and ApplyDamage1, and take effect at the
 * next update. The velocity used for sounds, running and animation is read before the move, so it
 * describes the motion already made.
 */
#include "game/player/player_controller.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/render_scene.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/haptic_feedback.h"
#include "game/player/player_rotate.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_configuration.h"

namespace game {

ROTLINE_BEHAVIOUR(playercontroller) {
  t.field("healthSlider", &playercontroller::healthSlider);
  t.field("claws", &playercontroller::claws);
  t.field("respondstoInput", &playercontroller::respondstoInput);
  t.field("mycamera", &playercontroller::mycamera);
  t.field("jumpHeight", &playercontroller::jumpHeight).range(0, 100);
  t.field("jumpinterval", &playercontroller::jumpinterval).range(0, 60);
  t.field("nextjump", &playercontroller::nextjump).range(0, 3600);
  t.field("hitpoints", &playercontroller::hitpoints);
  t.field("healthtext", &playercontroller::healthtext);
  t.field("hurtsounds", &playercontroller::hurtsounds);
  t.field("painflashtexture", &playercontroller::painflashtexture);
  t.field("recoilCamera", &playercontroller::recoilCamera);
  t.field("gravity", &playercontroller::gravity).range(0, 1000);
  t.field("normalspeed", &playercontroller::normalspeed).range(0, 100);
  t.field("runspeed", &playercontroller::runspeed).range(0, 100);
  t.field("crouchspeed", &playercontroller::crouchspeed).range(0, 100);
  t.field("crouchHeight", &playercontroller::crouchHeight).range(0.1, 10);
  t.field("crouching", &playercontroller::crouching);
  t.field("normalHeight", &playercontroller::normalHeight).range(0.1, 10);
  t.field("camerahighposition", &playercontroller::camerahighposition).range(-10, 10);
  t.field("cameralowposition", &playercontroller::cameralowposition).range(-10, 10);
  t.field("dampTime", &playercontroller::dampTime).range(0, 60);
  t.field("climbspeed", &playercontroller::climbspeed).range(0, 100);
  t.field("myAudioSource", &playercontroller::myAudioSource);
  t.field("myAudioSource2", &playercontroller::myAudioSource2);
  t.field("walkloop", &playercontroller::walkloop);
  t.field("runloop", &playercontroller::runloop);
  t.field("crouchloop", &playercontroller::crouchloop);
  t.field("climbloop", &playercontroller::climbloop);
  t.field("jumpclip", &playercontroller::jumpclip);
  t.field("landclip", &playercontroller::landclip);
  t.field("weaponroot", &playercontroller::weaponroot);
  t.field("head", &playercontroller::head);
  t.field("mask", &playercontroller::mask);
  t.method("crouchcheck", &playercontroller::crouchcheck);
}

namespace {

constexpr const char* kTag = "player";

// Zero stays zero rather than becoming not-a-number.
engine::Vec3 normalisedOrZero(const engine::Vec3& v) {
  const float len = glm::length(v);
  return len > 1.0e-5f ? v / len : engine::Vec3(0.0f);
}

}  // namespace

std::string healthLabel(float hitpoints) {
  const double x = hitpoints;
  const double low = std::floor(x);
  const double frac = x - low;
  double rounded = low;
  // The half case looks at the whole part: 2.5 stays at 2 because 2 is even, while 3.5 goes up to
  // 4.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(low, 2.0) != 0.0)) rounded = low + 1.0;
  rounded += 0.0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", rounded);
  return std::string(buf) + " %";
}

void playercontroller::awake() {
  reference = world().createObject(gameObject().name() + " movement frame");
  if (weaponroot) weaponanimator = weaponroot->getComponent<engine::Animator>();
  if (head) {
    headanimator = head->getComponent<engine::Animator>();
    // The rest pose is taken here so that applyHeadBob has a place to return the head to once its
    // animator is switched off.
    headRestPosition_ = head->localPosition();
    headRestRotation_ = head->localRotation();
  }
  controller = gameObject().getComponent<engine::CharacterController>();
  rotatescript = gameObject().getComponent<playerrotate>();
  if (!controller)
    engine::log::error(kTag, "playercontroller on \"" + gameObject().path() +
                                 "\" has no CharacterController on its object: the player cannot move");
}

void playercontroller::start() {
  // The stored value replaces whatever hitpoints the scene gave, and maxHP keeps it as the full
  // mark of the health bar. A stored zero or less makes the first update's deathCheck fire.
  const int stored = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameHealthKey);
  if (stored <= 0)
    engine::log::warn(kTag, std::string("stored \"") + GameConfiguration::gameHealthKey + "\" is " +
                                std::to_string(stored) + ": the player starts with no hit points");
  hitpoints = static_cast<float>(stored);
  maxHP = hitpoints;
  // ladderFrame and movementSound both divide by speed before groundFrame has had a chance to set
  // it.
  speed = normalspeed;
  // Only grounded frames choose a new target, so without this a player who starts in the air would
  // have the camera sink toward height zero.
  cameranextposition = camerahighposition;
  if (painflashtexture) painflashtexture->gameObject().setActive(false);
}

// The movement frame is a separate object made in awake, and nothing else in this class removes
// it.
void playercontroller::onDestroy() {
  if (reference) world().destroy(reference.get());
}

void playercontroller::update() {
  auto& input = world().system<engine::Input>();

  // The movement frame follows the look camera's yaw only.
  const engine::GameObject* yawSource = mycamera ? mycamera.get() : &gameObject();
  // Pitch is dropped because a forward vector tilted at the floor would push into the ground and
  // lose part of its horizontal length.
  const engine::Quat yaw = engine::eulerDegrees({0.0f, engine::toEulerDegrees(yawSource->rotation()).y, 0.0f});
  if (reference) {
    reference->setRotation(yaw);
    forward = reference->forward();
  } else {
    forward = yaw * engine::Vec3(0, 0, 1);
  }
  // A quarter turn of forward on the ground plane: (0, 0, 1) gives (1, 0, 0).
  right = engine::Vec3(forward.z, 0.0f, -forward.x);

  const float h = input.getAxisRaw(engine::Axis::Horizontal);
  const float v = input.getAxisRaw(engine::Axis::Vertical);
  // Without a capsule nothing can move, but blows still count, so the death check and the HUD keep
  // running.
  if (!controller) {
    deathCheck();
    updateHud();
    return;
  }
  localvelocity = gameObject().inverseTransformDirection(controller->velocity());

  // Standing on the ground inside the volume is still walking; the ladder takes over once the feet
  // are off it. canclimb keeps the value of the last grounded frame, so someone who left the
  // ground crouching does not climb.
  if (climbladder && !controller->isGrounded() && canclimb)
    ladderFrame(v);
  else
    groundFrame(h, v);

  deathCheck();
  cameraHeight();
  animate();
  controller->move(moveDirection * time().deltaTime);
  contactSounds();
  updateHud();
}

// On a ladder: up and down along its line, pulled onto it; the stick's sideways push is ignored.
void playercontroller::ladderFrame(float v) {
  crouching = false;
  if (myAudioSource) {
    // speed is left over from the last groundFrame, so the threshold follows it: 0.4 after walking
    // at 4, 0.8 after running at 8.
    if (glm::length(localvelocity) / speed >= 0.1f) {
      myAudioSource->setClip(climbloop);
      if (!myAudioSource->isPlaying()) {
        myAudioSource->loop = true;
        myAudioSource->play();
      }
    } else {
      myAudioSource->stop();
    }
  }
  const engine::Vec3 toLine = ladderposition - gameObject().position();
  const float distance = glm::length(toLine);
  // The pull has unit length at any distance. Inside 0.05 it drops to zero, since a full-strength
  // pull there would overshoot the line and swing back.
  addVector = distance > 0.05f ? toLine / distance : engine::Vec3(0.0f);
  if (rotatescript) {
    rotatescript->climbing = true;
    rotatescript->ladderforward = ladderforward;
  }
  // Climb and pull are unit vectors added together, so the sum can be as long as 2. The result
  // replaces all of moveDirection: no fall speed builds up on the ladder, and leaving it in the
  // air starts from the last climbing speed.
  targetDirection = normalisedOrZero(v * climbdirection) + addVector;
  moveDirection = targetDirection * climbspeed;
}

// Also runs in the air, where the stick still steers but crouching and jumping are not read.
void playercontroller::groundFrame(float h, float v) {
  auto& input = world().system<engine::Input>();
  const double now = time().time;
  if (rotatescript) rotatescript->climbing = false;
  // Any deflection of the stick moves at full speed.
  targetDirection = normalisedOrZero(v * forward + h * right);
  targetVelocity = targetDirection;

  if (controller->isGrounded()) {
    if (input.getButtonDown(engine::Button::Crouch)) crouchcheck();
    const float height = crouching ? crouchHeight : normalHeight;
    controller->height = height;
    // A centre at half the height keeps the capsule's bottom at the object's origin, so crouching
    // from 2 to 1 lowers the top and leaves the feet in place.
    controller->center = engine::Vec3(0.0f, height * 0.5f, 0.0f);
    canrun = canrun2 = canclimb = !crouching;
    cameranextposition = crouching ? cameralowposition : camerahighposition;

    // The button is read as held, so keeping it down jumps again as soon as nextjump has passed.
    if (input.getButton(engine::Button::Jump) && now > nextjump) {
      // The value is used as an upward speed: 2 against a gravity of 20 is spent after 0.1
      // seconds.
      moveDirection.y = jumpHeight;
      nextjump = static_cast<float>(now + jumpinterval);
      if (myAudioSource) myAudioSource->playOneShot(jumpclip);
      if (weaponanimator) weaponanimator->setBool("jump", true);
      if (headanimator) headanimator->setBool("jump", true);
      // A crouched jump stands the player up if there is headroom; the capsule itself changes size
      // only at the next grounded frame.
      if (crouching) crouchcheck();
    } else {
      if (weaponanimator) weaponanimator->setBool("jump", false);
      if (headanimator) headanimator->setBool("jump", false);
    }
    movementSound();
    // moveDirection.y keeps its last airborne value, which holds the capsule on the ground.
  } else {
    moveDirection.y -= gravity * time().deltaTime;
    // A jump is accepted only jumpinterval seconds after landing.
    nextjump = static_cast<float>(now + jumpinterval);
    if (myAudioSource) myAudioSource->pause();
  }

  // localvelocity comes from motion already made, so a run starts only after walking has reached
  // 0.5 forward, and never while going backwards or purely sideways.
  const bool run = input.getButton(engine::Button::Fire2) && canrun && canrun2 && localvelocity.z > 0.5f;
  speed = run ? runspeed : (crouching ? crouchspeed : normalspeed);
  running = run;

  // Only horizontal motion is held back here; jumps and gravity above still apply.
  if (respondstoInput) {
    targetVelocity *= speed;
    moveDirection.x = targetVelocity.x;
    moveDirection.z = targetVelocity.z;
  } else {
    moveDirection.x = 0.0f;
    moveDirection.z = 0.0f;
  }
}

// The footstep loop that goes with the current speed. The loop is switched whatever played
// before, so a climb loop left from a ladder never carries on under running or crouching.
void playercontroller::movementSound() {
  if (!myAudioSource) return;
  engine::AudioSource& source = *myAudioSource;
  if (glm::length(localvelocity) / speed < 0.1f) {
    source.pause();
    return;
  }
  // Exact comparison works because speed is always a copy of one of these fields. When two are
  // equal, the earlier branch wins.
  if (speed == runspeed)
    source.setClip(runloop);
  else if (speed == crouchspeed)
    source.setClip(crouchloop);
  else
    source.setClip(walkloop);
  if (!source.isPlaying()) {
    source.loop = true;
    source.play();
  }
}

void playercontroller::deathCheck() {
  // The flag is set before the callback runs, so the outcome is reported once even though
  // hitpoints stay at or below zero on later frames. Nothing in this class clears it.
  if (hitpoints > 0.0f || gameFailCalled) return;
  gameFailCalled = true;
  if (onHitPointsGone)
    onHitPointsGone(*this);
  else
    engine::log::warn(kTag, "the player's hit points ran out, but there is no session HUD to fail the mission");
}

void playercontroller::cameraHeight() {
  engine::GameObject* cam = nullptr;
  if (auto* scene = world().findSystem<engine::render::RenderScene>())
    if (engine::render::Camera* main = scene->mainCamera()) cam = &main->gameObject();
  if (!cam) cam = mycamera.get();
  if (!cam) return;
  const engine::Vec3 p = cam->localPosition();
  // Each frame covers a share of the remaining gap: at 60 frames a second about 0.067 of it, so a
  // crouch from 1.75 to 0.9 first drops the camera by about 0.057 and then ever more slowly.
  cameranewpositionY = engine::lerp(p.y, cameranextposition, time().deltaTime * 4.0f);
  cameranewposition = engine::Vec3(p.x, cameranewpositionY, p.z);
  cam->setLocalPosition(cameranewposition);
}

void playercontroller::animate() {
  const bool grounded = controller->isGrounded();
  const float moving = glm::length(localvelocity);
  for (engine::Animator* a : {weaponanimator.get(), headanimator.get()}) {
    if (!a) continue;
    a->setBool("grounded", grounded);
    a->setFloat("speed", moving, dampTime, 0.1f);
  }
  applyHeadBob();
}

// With head bob switched off the head holder stops animating and rests where the scene put it.
void playercontroller::applyHeadBob() {
  engine::Animator* a = headanimator.get();
  if (!a) return;
  const bool bob = ComfortSettings::headBob();
  // Acts only when the setting changes. Switching the animator off would leave the head wherever
  // the bob had carried it, hence the return to the rest pose.
  if (a->enabled() == bob) return;
  a->setEnabled(bob);
  if (!bob)
    if (engine::GameObject* h = head.get()) {
      h->setLocalPosition(headRestPosition_);
      h->setLocalRotation(headRestRotation_);
    }
}

void playercontroller::contactSounds() {
  const bool grounded = controller->isGrounded();
  const double now = time().time;
  if (!prevGrounded && grounded) {
    const bool loopSilent = !myAudioSource || !myAudioSource->isPlaying();
    if (myAudioSource2 && loopSilent && now > nextcheck) myAudioSource2->playOneShot(landclip);
    // Renewed on silent landings as well: after one at 10.0 seconds, another at 10.5 makes no
    // sound and moves the limit to 11.3.
    nextcheck = static_cast<float>(now + 0.8);
  } else if (prevGrounded && !grounded) {
    if (myAudioSource2) myAudioSource2->playOneShot(jumpclip);
  }
  prevGrounded = grounded;
}

// Below zero the HUD keeps its last values.
void playercontroller::updateHud() {
  if (!(hitpoints >= 0.0f)) return;
  if (healthtext) healthtext->text = healthLabel(hitpoints);
  if (!healthSlider) return;
  // maxHP is zero when the stored health was zero, and the division would then give not-a-number.
  healthSlider->setValue(maxHP != 0.0f ? hitpoints / maxHP : 0.0f);
  if (healthSlider->value() < 0.2f)
    if (engine::GameObject* fill = healthSlider->fillRect.get())
      if (auto* image = fill->getComponent<engine::ui::Image>()) image->color = engine::Color{1, 0, 0, 1};
}

void playercontroller::crouchcheck() {
  engine::RaycastHit hit;
  // The ray is the same for going down and for standing up. A blocked ray leaves the state alone,
  // which keeps the capsule from growing into a low ceiling.
  const bool blocked =
      engine::physics(world()).raycast(gameObject().position(), engine::Vec3(0, 1, 0), kHeadroom, hit, mask);
  if (!blocked) crouching = !crouching;
}

// Each call overwrites the last, so a shorter one made later ends the protection sooner.
void playercontroller::protectFor(float seconds) { protectedUntil = time().time + static_cast<double>(seconds); }

bool playercontroller::isProtected() const { return time().time < protectedUntil; }

void playercontroller::ApplyDamage1(const Hit& hit) {
  const float damage = hit.amount;
  // One such value would stay in hitpoints for good: not-a-number fails deathCheck's test for
  // being above zero and would count as a death.
  if (!std::isfinite(damage)) {
    engine::log::warn(kTag, "ApplyDamage1 ignored a damage that is not a number");
    return;
  }
  // Tested before any effect, so a blocked blow gives no kick, sound, rumble or flash.
  if (isProtected()) return;
  if (hit.kind == HitKind::bossBlow && recoilCamera) recoilCamera->sendMessage("dorecoil", damage / 7.0f);
  const bool loopSilent = !myAudioSource || !myAudioSource->isPlaying();
  // Judged before the subtraction, so the blow that empties the hit points is still heard. A
  // playing movement loop suppresses it.
  if (loopSilent && hitpoints >= 0.0f) playHurtSound();
  // The result may go below zero; the failure itself waits for deathCheck in the next update.
  hitpoints -= damage;
  HapticFeedback::blow(world(), damage);
  if (painflashtexture) {
    if (!claws.empty())
      painflashtexture->sprite = claws[static_cast<std::size_t>(random().range(0, static_cast<int>(claws.size())))];
    painflashtexture->gameObject().setActive(true);
  }
}

// Never the same hurt sound twice in a row: slot 0 holds the last one and is never drawn.
void playercontroller::playHurtSound() {
  if (!myAudioSource2 || hurtsounds.empty()) return;
  const int n = static_cast<int>(hurtsounds.size());
  // A single sound has no other slot to draw from, so it repeats. With A, B, C and a draw of 2, C
  // plays and the list becomes C, B, A.
  const std::size_t i = n == 1 ? 0 : static_cast<std::size_t>(random().range(1, n));
  const engine::AssetRef clip = hurtsounds[i];
  myAudioSource2->setClip(clip);
  myAudioSource2->pitch = 0.9f + random().range(0.0f, 1.0f) * 0.1f;
  myAudioSource2->play();
  hurtsounds[i] = hurtsounds[0];
  hurtsounds[0] = clip;
}

}  // namespace game
