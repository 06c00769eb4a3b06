/*
 * Runs a hand-held gun from trigger to reload. awake finds the player, cameras and tools, start
 * loads the stats and fixes the clip size, and onstart readies the weapon and can run again after
 * it was hidden. update then works in a fixed order in which the pose step sets canfire, the
 * empty-clip step may withdraw it and the trigger step reads it. Reloads, throws and strikes are
 * routines that wait out an animation and share isreloading, retract and toolAction_ with update.
 * They stop when the weapon is hidden, so onDisable and onstart repair what they left.
 */
#include "game/weapons/generic_shooter.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/haptic_feedback.h"
#include "game/player/player_controller.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_configuration.h"
#include "game/state/weapon_catalogue.h"
#include "game/weapons/camera_shake.h"
#include "game/weapons/projectile.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/throw_grenade.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(genericShooter) {
  t.field("weaponName", &genericShooter::weaponName);
  t.field("withoutPurchaseInit", &genericShooter::withoutPurchaseInit);
  t.field("normalposition", &genericShooter::normalposition);
  t.field("aimposition", &genericShooter::aimposition);
  t.field("retractPos", &genericShooter::retractPos);
  t.field("aimFOV", &genericShooter::aimFOV).range(1, 179);
  t.field("normalFOV", &genericShooter::normalFOV).range(1, 179);
  t.field("weaponnormalFOV", &genericShooter::weaponnormalFOV).range(1, 179);
  t.field("weaponaimFOV", &genericShooter::weaponaimFOV).range(1, 179);
  t.field("speed", &genericShooter::speed).range(0, 1000);
  t.field("myAudioSource", &genericShooter::myAudioSource);
  t.field("fireAudioSource", &genericShooter::fireAudioSource);
  t.field("emptySound", &genericShooter::emptySound);
  t.field("fireSound", &genericShooter::fireSound);
  t.field("readySound", &genericShooter::readySound);
  t.field("reloadSound", &genericShooter::reloadSound);
  t.field("projectilecount", &genericShooter::projectilecount).range(0, 64);
  t.field("inaccuracy", &genericShooter::inaccuracy).range(0, 10);
  t.field("spreadNormal", &genericShooter::spreadNormal).range(0, 10);
  t.field("spreadAim", &genericShooter::spreadAim).range(0, 10);
  t.field("force", &genericShooter::force);
  t.field("damage", &genericShooter::damage);
  t.field("range", &genericShooter::range).range(0, 100000);
  t.field("recoil", &genericShooter::recoil);
  t.field("shotRumble", &genericShooter::shotRumble).range(0, 1);
  t.field("fireAnim", &genericShooter::fireAnim);
  t.field("reloadAnim", &genericShooter::reloadAnim);
  t.field("readyAnim", &genericShooter::readyAnim);
  t.field("hideAnim", &genericShooter::hideAnim);
  t.field("fireAnimSpeed", &genericShooter::fireAnimSpeed).range(0.01, 100);
  t.field("shell", &genericShooter::shell);
  t.field("shellPos", &genericShooter::shellPos);
  t.field("shellejectdelay", &genericShooter::shellejectdelay).range(0, 10);
  t.field("ammo", &genericShooter::ammo);
  t.field("currentammo", &genericShooter::currentammo);
  t.field("clipSize", &genericShooter::clipSize);
  t.field("muzzle", &genericShooter::muzzle);
  t.field("muzzlesmoke", &genericShooter::muzzlesmoke);
  t.field("clipShell", &genericShooter::clipShell);
  t.field("weaponcamera", &genericShooter::weaponcamera);
  t.field("recoilCamera", &genericShooter::recoilCamera);
  t.field("runXrotation", &genericShooter::runXrotation);
  t.field("runYrotation", &genericShooter::runYrotation);
  t.field("runposition", &genericShooter::runposition);
  t.field("grenadethrower", &genericShooter::grenadethrower);
  t.field("meleeweapon", &genericShooter::meleeweapon);
  t.field("rayfirer", &genericShooter::rayfirer);
  t.field("player", &genericShooter::player);
  t.method("InitStats", &genericShooter::InitStats);
  t.method("doNormal", &genericShooter::doNormal);
  t.method("doRetract", &genericShooter::doRetract);
  t.method("fire", &genericShooter::fire);
  t.method("reload", &genericShooter::reload);
}

// The player links come first because the weapon camera is looked up under recoilCamera. The tools
// and the weapon camera are searched for only where the field is empty, so a value set on the
// weapon wins.
void genericShooter::awake() {
  // A weapon template cannot name the player it is put under: the scene's player fills what
  // the scene left empty, and the behaviours follow.
  linkWeaponToPlayer(world(), player, recoilCamera, playercontrol, cameracontroller);
  if (engine::GameObject* origin = rayfirer.get()) {
    weaponfirer = origin->getComponent<raycastfire>();
    // Shots leave the middle of the view whatever pose the model is in: the origin hangs from
    // the weapon holder, not from the model that the aim, run and kick poses move (aimed
    // shots would otherwise leave a hand's width beside the crosshair). The model is at its
    // hip pose when first shown, where the origin sits on the view's centre.
    if (origin != &gameObject() && isUnder(origin, &gameObject())) origin->setParent(gameObject().parent(), true);
  }
  myanimation = gameObject().getComponent<engine::Animation>();
  // The melee tool and the grenade thrower are shared by every weapon: they sit beside the
  // weapons under the weapon holder.
  if (engine::GameObject* holder = gameObject().parent()) {
    if (!meleeweapon) meleeweapon = holder->findChild("MeleeTool");
    if (!grenadethrower) grenadethrower = holder->findChild("GrenadeThrower");
  }
  // The weapon camera sits beside the weapons under the look holder.
  if (!weaponcamera)
    if (engine::GameObject* look = recoilCamera.get())
      if (engine::GameObject* cam = look->findChild("WeaponCamera"))
        weaponcamera = cam->getComponent<engine::render::Camera>();
}

// withoutPurchaseInit keeps the values set on the weapon instead of reading the stored ones. start
// takes clipSize from the currentammo read here, so a stored clip of 0 makes a weapon that update
// treats as dry and mayReload refuses.
void genericShooter::InitStats() {
  if (withoutPurchaseInit) return;
  damage = static_cast<float>(GameConfiguration::GetIntegerGameKeyValue(WeaponCatalogue::damageKey(weaponName)));
  currentammo = GameConfiguration::GetIntegerGameKeyValue(WeaponCatalogue::clipKey(weaponName));
  range = static_cast<float>(GameConfiguration::GetIntegerGameKeyValue(WeaponCatalogue::rangeKey(weaponName)));
}

void genericShooter::start() {
  if (statsAtStart()) InitStats();
  // The rounds loaded at this moment count as a full clip, so this must follow InitStats and come
  // before any shot.
  clipSize = currentammo;
  nextField = normalFOV;
  weaponnextfield = weaponnormalFOV;
  if (engine::Animation* anim = myanimation.get()) anim->stop();
  onstart();
}

engine::render::Camera* genericShooter::mainCamera() const {
  if (engine::GameObject* look = recoilCamera.get())
    if (engine::render::Camera* camera = look->getComponent<engine::render::Camera>()) return camera;
  for (engine::GameObject* tagged : world().findWithTag("MainCamera"))
    if (engine::render::Camera* camera = tagged->getComponent<engine::render::Camera>()) return camera;
  return nullptr;
}

// An empty clip leaves whatever is playing alone. Loop and volume are reset each time because one
// source serves several sounds, such as ready, reload and empty.
void genericShooter::playOn(engine::AudioSource* source, const engine::AssetRef& clip) {
  if (!source || clip.empty()) return;
  source->setClip(clip);
  source->loop = false;
  source->volume = 1.0f;
  source->play();
}

void genericShooter::onstart() {
  if (engine::AudioSource* s = myAudioSource.get()) s->stop();
  if (engine::AudioSource* s = fireAudioSource.get()) s->stop();
  if (!weaponfirer)
    if (engine::GameObject* origin = rayfirer.get()) weaponfirer = origin->getComponent<raycastfire>();
  // The shot is made by weaponfirer, which holds its own copies of these stats. update refreshes
  // the inaccuracy alone, so a change to damage, range, force or projectilecount needs onstart to
  // run again.
  if (raycastfire* firer = weaponfirer.get()) {
    firer->inaccuracy = inaccuracy;
    firer->damage = damage;
    firer->range = range;
    firer->force = force;
    firer->projectilecount = projectilecount;
  }
  // An empty inventory marks the first run, so once the selector is found it is given the starting
  // reserve and later showings do not reset it.
  if (!inventory) {
    if (engine::GameObject* p = player.get()) inventory = p->getComponent<weaponselector>();
    if (weaponselector* inv = inventory.get()) inv->InitCurrentWeaponAmmo(ammo);
  }
  weaponselector* inv = inventory.get();
  if (inv) inv->showAIM(false);
  if (engine::Animation* anim = myanimation.get()) anim->stop();
  if (isreloading) {
    // Hiding the weapon stopped its reload routine halfway: start that reload over rather
    // than stay reloading (and holding the switch and the ladder) for good.
    if (reloadCut_) {
      reloadCut_ = false;
      isreloading = false;
    }
    reload();
    return;
  }
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(true);
  playOn(myAudioSource.get(), readySound);
  if (engine::Animation* anim = myanimation.get(); anim && !readyAnim.empty()) anim->play(readyAnim);
  // Undoes the false left by a throw or strike that was cut off; update gives canfire back by
  // itself but not canaim.
  canaim = canfire = true;
  if (inv) inv->showAIM(true);
}

void genericShooter::onDisable() {
  if (isreloading) reloadCut_ = true;
  // A switch cut a throw or a strike short. Its routine, which would have brought the weapon
  // back, stops with the weapon; without this the weapon stayed put away for the session. A
  // grenade already taken finishes its flight; a strike is simply cut.
  if (toolAction_ != ToolAction::none) {
    retract = false;
    if (toolAction_ == ToolAction::throwing) {
      if (engine::GameObject* t = grenadethrower.get(); t && t->activeSelf()) {
        if (throwgrenade* thrower = t->getComponent<throwgrenade>())
          thrower->putAwayWhenDone();
        else
          t->setActive(false);
      }
    } else if (engine::GameObject* tool = meleeweapon.get()) {
      tool->setActive(false);
    }
    toolAction_ = ToolAction::none;
  }
  // muzzleFlash turns the flash off after 0.05 seconds. If the weapon is hidden within that time
  // the routine stops, and the flash would still be lit at the next showing.
  if (engine::GameObject* flash = muzzle.get()) flash->setActive(false);
}

void genericShooter::doRetract() {
  if (engine::Animation* anim = myanimation.get(); anim && !hideAnim.empty()) anim->play(hideAnim);
}

// Covers buttons and analogue triggers alike: a trigger pulled to 0.05 counts as released, one at
// 0.2 as held.
bool genericShooter::held(std::string_view button) const {
  const engine::Input& input = world().system<engine::Input>();
  return input.getButton(button) || input.getAxis(button) > 0.1f;
}

bool genericShooter::clipPlaying() const {
  const engine::Animation* anim = myanimation.get();
  return anim && anim->isPlaying();
}

// Moves in a straight line by at most maxStep and lands exactly on the target. With 0.5 to go and
// steps of 0.2 the remainder runs 0.3, 0.1, 0. A zero distance takes the first branch, which also
// avoids dividing by zero.
void genericShooter::moveModelToward(const engine::Vec3& target, float maxStep) {
  engine::GameObject& model = gameObject();
  const engine::Vec3 from = model.localPosition();
  const engine::Vec3 delta = target - from;
  const float distance = glm::length(delta);
  if (distance <= maxStep || distance <= 0.0f)
    model.setLocalPosition(target);
  else
    model.setLocalPosition(from + delta / distance * maxStep);
}

void genericShooter::update() {
  const float dt = world().time().deltaTime;
  const engine::Input& input = world().system<engine::Input>();
  weaponselector* inv = inventory.get();
  const playercontroller* pc = playercontrol.get();
  const bool running = pc && pc->running;

  // 1. Reload request.
  if (input.getButton("Reload") && currentammo != clipSize && ammo > 0) reload();
  // 2. Last frame's spread.
  if (raycastfire* firer = weaponfirer.get()) firer->inaccuracy = inaccuracy;
  // 3. Fields of view. The player's field-of-view setting scales the world camera's (its aim
  // zoom keeps the same proportion); the weapon camera draws only the weapon and keeps its own.
  if (engine::render::Camera* camera = mainCamera())
    camera->fieldOfView =
        glm::mix(camera->fieldOfView, nextField * ComfortSettings::fieldOfViewScale(), std::min(1.0f, 2.0f * dt));
  // The blend covers a share of the remaining gap, about 3 percent in a 0.016 second frame, and
  // the cap at 1 stops a frame longer than half a second from overshooting.
  if (engine::render::Camera* camera = weaponcamera.get())
    camera->fieldOfView = glm::mix(camera->fieldOfView, weaponnextfield, std::min(1.0f, 2.0f * dt));
  // 4. The HUD's clip count.
  if (inv) inv->currentammo = currentammo;
  // 5. Grenade.
  if (input.getButton("ThrowGrenade") && !clipPlaying() && !busy() && inv && inv->grenade >= 1 && canfire &&
      world().time().timeSinceLevelLoad() - static_cast<double>(inv->lastGrenade) > 1.0) {
    // The time is kept in the selector, not in the weapon, so changing weapons does not shorten
    // the one-second gap.
    inv->lastGrenade = static_cast<float>(world().time().timeSinceLevelLoad());
    startRoutine(throwRoutine());
  }
  // 6. Melee.
  if (input.getButton("Melee") && !clipPlaying() && !busy() && canfire) startRoutine(meleeRoutine());
  // 7. Pose.
  const float step = speed * dt;
  if (retract) {
    // Held down each frame as long as retract is set; the routine that set it gives both back at
    // its end. The model is put away at twice the usual pace.
    canaim = canfire = false;
    moveModelToward(retractPos, 2.0f * step);
    weaponnextfield = weaponnormalFOV;
    nextField = normalFOV;
  } else if (running) {
    canfire = false;
    moveModelToward(runposition, step);
    wantedrotation = {runXrotation, runYrotation, 0.0f};
    weaponnextfield = weaponnormalFOV;
    nextField = normalFOV;
  } else {
    // Given back here each frame, which is what ends the block after a run. The empty-clip step
    // therefore has to come later, to take it away again from a dry weapon.
    canfire = true;
    wantedrotation = engine::Vec3(0.0f);
    if (wantsAim() && canaim) {
      // Reaches weaponfirer in the next update, so a shot fired in this frame still has the spread
      // of the frame before.
      inaccuracy = spreadAim;
      moveModelToward(aimposition, step);
      weaponnextfield = weaponaimFOV;
      nextField = aimFOV;
    } else {
      inaccuracy = spreadNormal;
      moveModelToward(normalposition, step);
      weaponnextfield = weaponnormalFOV;
      nextField = normalFOV;
    }
  }
  gameObject().setLocalRotation(glm::slerp(gameObject().localRotation(), engine::eulerDegrees(wantedrotation),
                                           std::clamp(3.0f * step, 0.0f, 1.0f)));
  // 8. Empty clip. A clip size of 0 can never be filled: such a weapon is dry too, or it
  // would go on firing into negative counts.
  if (currentammo <= 0) {
    if (ammo <= 0 || clipSize <= 0) {
      canfire = canreload = false;
      engine::AudioSource* source = myAudioSource.get();
      if (held("Fire1") && source && !source->isPlaying() && source->oneShotCount() == 0) playOn(source, emptySound);
    } else {
      // Rounds came back into the reserve (a resupply): the weapon may load again.
      canreload = true;
      // Asked for in each frame while the clip is empty; mayReload turns it down until the playing
      // clip has ended, and again once the reload is under way.
      reload();
    }
  }
  // 9. Trigger.
  if (!isreloading && canfire) {
    if (inv) inv->showAIM(!aiming());
    if (held("Fire1")) fire();
  } else if (inv) {
    inv->showAIM(false);
  }
}

// Pushes the model back along its z axis by 0.01 to 0.05. moveModelToward in update eases it home
// over the next frames, so no separate recovery is needed.
void genericShooter::kickModel() {
  engine::GameObject& model = gameObject();
  engine::Vec3 kicked = model.localPosition();
  // The draw is made with the screen-shake setting off too, so the game's random sequence
  // does not depend on it.
  kicked.z += world().random().range(-0.05f, -0.01f);
  if (ComfortSettings::screenShake()) model.setLocalPosition(kicked);
  HapticFeedback::shot(world(), shotRumble);
}

void genericShooter::shakeShotOrigin() {
  if (CameraShake* shake = world().findObjectOfType<CameraShake>()) shake->startShake(weaponfirer.get());
}

void genericShooter::playFireSound() {
  engine::AudioSource* source = fireAudioSource.get();
  if (!source || fireSound.empty()) return;
  source->pitch = 0.9f + world().random().range(0.0f, 1.0f) * 0.1f;
  source->setClip(fireSound);
  source->loop = false;
  source->play();
}

void genericShooter::discharge() {
  if (raycastfire* firer = weaponfirer.get()) firer->fire();
}

void genericShooter::kickView() {
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
}

// Waiting for the playing clip sets the rate of fire: a fireAnim of 0.5 seconds at fireAnimSpeed 2
// allows about four shots a second. update tests canfire and isreloading before calling, so
// another caller has to do the same.
void genericShooter::fire() {
  if (clipPlaying() || !readyToFire()) return;
  kickModel();
  kickView();
  shakeShotOrigin();
  startRoutine(muzzleFlash());
  discharge();
  playFireSound();
  if (engine::Animation* anim = myanimation.get(); anim && !fireAnim.empty()) anim->play(fireAnim, fireAnimSpeed);
  currentammo -= 1;
  if (ejectsCases()) startRoutine(ejectShell());
  // Turned down if fireAnim is still playing; the empty-clip step in update then asks again until
  // it has ended.
  if (currentammo <= 0) reload();
}

// Takes handles because the flash may be destroyed during the wait, hence the second lookup before
// hiding it. The random roll about z keeps repeated flashes from looking alike.
engine::Routine genericShooter::muzzleFlash(engine::Handle<engine::GameObject> flash,
                                            engine::Handle<engine::render::ParticleEmitter> smoke) {
  if (engine::render::ParticleEmitter* puff = smoke.get()) puff->Emit(1);
  engine::GameObject* shown = flash.get();
  if (!shown) co_return;
  shown->setLocalEulerAngles({0.0f, 0.0f, world().random().range(0.0f, 360.0f)});
  shown->setActive(true);
  co_await engine::wait(0.05f);
  if (engine::GameObject* f = flash.get()) f->setActive(false);
}

engine::Routine genericShooter::ejectShell(engine::Handle<engine::GameObject> from) {
  if (shell.empty()) co_return;
  co_await engine::wait(shellejectdelay);
  // Read after the delay, so the case leaves from where the object is now, not from where it was
  // when the shot was fired.
  engine::GameObject* at = from.get();
  if (!at) co_return;
  engine::GameObject* spent = engine::instantiate(world(), shell, at->position(), at->rotation());
  if (!spent) co_return;
  if (engine::Rigidbody* body = spent->getComponent<engine::Rigidbody>()) {
    body->addRelativeForce({30.0f, 80.0f, 0.0f});
    body->addRelativeTorque({500.0f, 20.0f, 800.0f});
  }
  world().destroy(spent, kShellLifetime);
}

// Locks or frees climbing, switching and aiming along with isreloading. A call with true needs a
// later one with false; if the routine is stopped between the two, reloadCut_ makes onstart reload
// again, and the end of that reload frees them.
void genericShooter::holdForReload(bool hold) {
  if (playercontroller* pc = playercontrol.get()) pc->canclimb = !hold;
  if (weaponselector* inv = inventory.get()) inv->canswitch = !hold;
  canaim = !hold;
  isreloading = hold;
}

bool genericShooter::mayReload() const {
  // A clip size of 0 (no stat keys yet) can take nothing from the reserve: reloading would
  // start again every frame and hold the switch for good, trapping the player on it.
  return !clipPlaying() && canreload && !isreloading && clipSize > 0;
}

// mayReload is tested before anything plays, since reloadAnim itself would make clipPlaying true.
// With no Animation the length is 0, so the waits in both routines are 0 seconds.
void genericShooter::reload() {
  if (!mayReload()) return;
  engine::Animation* anim = myanimation.get();
  const float length = anim ? anim->clipLength(reloadAnim) : 0.0f;
  startRoutine(reloadRoutine(length));
  // The times line up by halves: for a 2 second reloadAnim the clip object is hidden for the first
  // second and comes back as the rounds are moved, and the weapon is released at 2 seconds.
  startRoutine(magazineRoutine(length * 0.5f));
  playOn(myAudioSource.get(), reloadSound);
  if (anim && !reloadAnim.empty()) anim->play(reloadAnim);
}

engine::Routine genericShooter::magazineRoutine(float half) {
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(false);
  co_await engine::wait(half);
  if (engine::GameObject* clip = clipShell.get()) clip->setActive(true);
}

engine::Routine genericShooter::reloadRoutine(float length) {
  holdForReload(true);
  co_await engine::wait(length * 0.5f);
  // The reserve limits what is loaded: an empty clip of size 30 with 20 in reserve ends up with 20
  // loaded and 0 left. A reload cut off before this point has moved no rounds.
  const int taken = std::min(clipSize, ammo);
  currentammo = taken;
  ammo -= taken;
  if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
  co_await engine::wait(length * 0.5f);
  holdForReload(false);
}

// Puts the weapon away for as long as the thrower's own clip lasts. toolAction_ marks the action
// as unfinished, which is how onDisable knows to clean up if the weapon is hidden during the wait.
// Without a thrower, or without an Animation on it, the length stays 0.
engine::Routine genericShooter::throwRoutine() {
  engine::GameObject* thrower = grenadethrower.get();
  toolAction_ = ToolAction::throwing;
  retract = true;
  canfire = false;
  float length = 0.0f;
  if (thrower) {
    thrower->setActive(true);
    thrower->broadcastMessage("throwstuff");
    if (const engine::Animation* anim = thrower->getComponent<engine::Animation>())
      length = anim->clipLength(anim->clip);
  }
  co_await engine::wait(length);
  toolAction_ = ToolAction::none;
  retract = false;
  canaim = canfire = true;
  if (engine::GameObject* t = grenadethrower.get()) t->setActive(false);
}

engine::Routine genericShooter::meleeRoutine() {
  engine::GameObject* tool = meleeweapon.get();
  // The tool is shared between weapons, so it may already be in use. Leaving before toolAction_,
  // canfire and retract are touched means there is nothing to undo.
  if (tool && tool->activeSelf()) co_return;
  toolAction_ = ToolAction::striking;
  canfire = false;
  retract = true;
  float length = 0.0f;
  if (tool) {
    tool->setActive(true);
    tool->broadcastMessage("melee");
    if (const engine::Animation* anim = tool->getComponent<engine::Animation>()) length = anim->clipLength(anim->clip);
  }
  co_await engine::wait(length);
  toolAction_ = ToolAction::none;
  retract = false;
  canaim = canfire = true;
  if (engine::GameObject* t = meleeweapon.get()) t->setActive(false);
}

}  // namespace game
