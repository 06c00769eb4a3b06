/*
 * Takes a weapon through being shown, held and hidden. awake() links it to the player; onstart()
 * plays the ready sequence and, the first time, hands the reserve to the inventory. From then on
 * update() posts the clip count, moves the pose, sets canfire and asks for reloads, and
 * reloadRoutine() moves rounds from ammo to currentammo. The inventory holds its own copy of the
 * reserve, so a reload ends by reporting the new figure through reserveChanged().
 */
#include "game/weapons/special_weapon.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(specialWeapon) {
  t.field("weaponName", &specialWeapon::weaponName);
  t.field("normalposition", &specialWeapon::normalposition);
  t.field("runposition", &specialWeapon::runposition);
  t.field("runXrotation", &specialWeapon::runXrotation);
  t.field("runYrotation", &specialWeapon::runYrotation);
  t.field("speed", &specialWeapon::speed).range(0, 1000);
  t.field("myAudioSource", &specialWeapon::myAudioSource);
  t.field("fireAudioSource", &specialWeapon::fireAudioSource);
  t.field("readySound", &specialWeapon::readySound);
  t.field("attackSound", &specialWeapon::attackSound);
  t.field("reloadSound", &specialWeapon::reloadSound);
  t.field("readyAnim", &specialWeapon::readyAnim);
  t.field("hideAnim", &specialWeapon::hideAnim);
  t.field("attackAnim", &specialWeapon::attackAnim);
  t.field("reloadAnim", &specialWeapon::reloadAnim);
  t.field("ammo", &specialWeapon::ammo).range(-1, 100000);
  t.field("currentammo", &specialWeapon::currentammo).range(0, 100000);
  t.field("clipSize", &specialWeapon::clipSize).range(0, 100000);
  t.field("reloadTime", &specialWeapon::reloadTime).range(0, 60);
  t.field("clipShell", &specialWeapon::clipShell);
  t.field("player", &specialWeapon::player);
  t.field("recoilCamera", &specialWeapon::recoilCamera);
  t.method("doNormal", &specialWeapon::doNormal);
  t.method("doRetract", &specialWeapon::doRetract);
  t.method("reload", &specialWeapon::reload);
}

void specialWeapon::awake() {
  // A weapon template cannot name the player it is put under: the scene's player fills what
  // the scene left empty, and the behaviours follow.
  linkWeaponToPlayer(world(), player, recoilCamera, playercontrol, cameracontroller);
  myanimation = gameObject().getComponent<engine::Animation>();
}

// Both start() and the "doNormal" message end in onstart(), so it can run twice on a first show;
// reserveGiven_ keeps the reserve from being added twice.
void specialWeapon::start() { onstart(); }

void specialWeapon::onstart() {
  if (engine::AudioSource* s = myAudioSource.get()) s->stop();
  if (engine::AudioSource* s = fireAudioSource.get()) s->stop();
  // Linked here rather than in awake(): SurvivalResupply() takes a set inventory as the sign that
  // the weapon has already handed over its reserve.
  if (!inventory)
    if (engine::GameObject* p = player.get()) inventory = p->getComponent<weaponselector>();
  // The reserve goes to the carried slot once, the first time the weapon comes up. A weapon
  // without one marks the slot -1 (no ammunition text) whatever the slot started with.
  if (weaponselector* inv = inventory.get(); inv && !reserveGiven_) {
    reserveGiven_ = true;
    if (ammo < 0) {
      // The first call adds nothing but sizes the inventory's list if it is still empty; the
      // second overwrites the slot, where another add would only shift it.
      inv->InitCurrentWeaponAmmo(0);
      inv->UpdateCurrentWeaponAmmo(-1);
    } else {
      inv->InitCurrentWeaponAmmo(ammo);
    }
  }
  if (engine::Animation* anim = myanimation.get()) anim->stop();
  // doRetract() and a cut reload leave the round hidden, so it is shown again here unless the
  // weapon has a clip and that clip is empty.
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(clipSize == 0 || currentammo > 0);
  playOn(myAudioSource.get(), readySound);
  playClip(readyAnim);
  canfire = true;
  if (weaponselector* inv = inventory.get()) inv->showAIM(true);
  onReady();
}

void specialWeapon::doRetract() {
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(false);
  playClip(hideAnim);
  onPutAway();
}

void specialWeapon::onDisable() {
  // Hiding stops the routines: a reload cut short starts over when the weapon comes back.
  isreloading = false;
  onPutAway();
}

bool specialWeapon::held(std::string_view button) const {
  const engine::Input& input = world().system<engine::Input>();
  return input.getButton(button) || input.getAxis(button) > 0.1f;
}

bool specialWeapon::running() const {
  const playercontroller* pc = playercontrol.get();
  return pc && pc->running;
}

bool specialWeapon::clipPlaying() const {
  const engine::Animation* anim = myanimation.get();
  return anim && anim->isPlaying();
}

double specialWeapon::now() const { return world().time().time; }

void specialWeapon::playOn(engine::AudioSource* source, const engine::AssetRef& clip, bool loop) {
  if (!source || clip.empty()) return;
  source->setClip(clip);
  source->loop = loop;
  source->volume = 1.0f;
  source->play();
}

void specialWeapon::playAttackSound() {
  engine::AudioSource* source = fireAudioSource.get();
  if (!source || attackSound.empty()) return;
  source->pitch = 0.9f + world().random().range(0.0f, 1.0f) * 0.1f;
  playOn(source, attackSound);
}

void specialWeapon::playClip(const std::string& name, float clipSpeed) {
  if (engine::Animation* anim = myanimation.get(); anim && !name.empty()) anim->play(name, clipSpeed);
}

// Never null: without a recoil camera the weapon's own object stands in, so aimOrigin() and
// aimDirection() can use the result unchecked.
engine::GameObject* specialWeapon::eye() const {
  if (engine::GameObject* look = recoilCamera.get()) return look;
  return &gameObject();
}

engine::Vec3 specialWeapon::aimOrigin() const { return eye()->position(); }
engine::Vec3 specialWeapon::aimDirection() const { return eye()->forward(); }

void specialWeapon::spendRound() {
  currentammo = std::max(0, currentammo - 1);
  if (engine::GameObject* clip = clipShell.get(); clip && currentammo == 0) clip->setActive(false);
}

void specialWeapon::reserveChanged() {
  if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
}

// Goes straight toward the target by at most maxStep and lands on it once within reach: 1.0 away
// with a step of 0.25 leaves 0.75, and 0.2 away ends exactly there.
void specialWeapon::moveModelToward(const engine::Vec3& target, float maxStep) {
  engine::GameObject& model = gameObject();
  const engine::Vec3 from = model.localPosition();
  const engine::Vec3 delta = target - from;
  const float distance = glm::length(delta);
  if (distance <= maxStep || distance <= 0.0f)
    model.setLocalPosition(target);
  else
    model.setLocalPosition(from + delta / distance * maxStep);
}

void specialWeapon::reload() {
  // These refusals let update() ask every frame while the clip is empty: with no reserve (0 or -1)
  // or a reload under way, nothing starts.
  if (isreloading || clipSize <= 0 || currentammo >= clipSize || ammo <= 0) return;
  startRoutine(reloadRoutine());
}

engine::Routine specialWeapon::reloadRoutine() {
  isreloading = true;
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(false);
  playOn(myAudioSource.get(), reloadSound);
  if (engine::Animation* anim = myanimation.get(); anim && !reloadAnim.empty()) {
    // The clip is stretched to the weapon's own reload time.
    const float length = anim->clipLength(reloadAnim);
    // A 2 s clip with a reloadTime of 4 plays at 0.5; a zero length or time plays at normal speed.
    anim->play(reloadAnim, length > 0.0f && reloadTime > 0.0f ? length / reloadTime : 1.0f);
  }
  co_await engine::wait(reloadTime);
  // Counted only after the wait, so a reload cut short costs nothing. With clipSize 8, 3 rounds
  // left and 4 in reserve, 4 are taken: the clip holds 7 and the reserve 0.
  const int taken = std::min(clipSize - currentammo, ammo);
  currentammo += taken;
  ammo -= taken;
  reserveChanged();
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(currentammo > 0);
  isreloading = false;
}

void specialWeapon::update() {
  const float dt = world().time().deltaTime;
  weaponselector* inv = inventory.get();
  const bool run = running();

  if (clipSize > 0 && !isreloading) {
    const engine::Input& input = world().system<engine::Input>();
    if ((currentammo <= 0 && !clipPlaying()) || input.getButton("Reload")) reload();
  }
  if (inv) inv->currentammo = currentammo;

  const float step = speed * dt;
  engine::Vec3 wanted(0.0f);
  if (run) {
    canfire = false;
    moveModelToward(runposition, step);
    wanted = {runXrotation, runYrotation, 0.0f};
  } else {
    canfire = true;
    moveModelToward(normalposition, step);
  }
  // Covers 3 * step of the remaining turn each frame, so it slows as it nears the pose: speed 1 at
  // 0.02 s gives 6 percent. The clamp keeps a long frame from turning past it.
  gameObject().setLocalRotation(
      glm::slerp(gameObject().localRotation(), engine::eulerDegrees(wanted), std::clamp(3.0f * step, 0.0f, 1.0f)));
  if (inv) inv->showAIM(canfire && !isreloading);
}

}  // namespace game
