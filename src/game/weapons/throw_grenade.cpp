/*
 * Spends a grenade, plays the throw and launches the projectile after a delay. throwstuff() finds
 * the player's inventory on first use, refuses when a clip is playing or no grenade is left, and
 * leaves the launch to throwRoutine(). putAwayWhenDone() hides the object only after its clip
 * ends.
 */
#include "game/weapons/throw_grenade.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(throwgrenade) {
  t.field("throwforce", &throwgrenade::throwforce).range(0, 100000);
  t.field("ejectdelay", &throwgrenade::ejectdelay).range(0, 60);
  t.field("projectile", &throwgrenade::projectile);
  t.field("throwSound", &throwgrenade::throwSound);
  t.field("myAudioSource", &throwgrenade::myAudioSource);
  t.field("player", &throwgrenade::player);
  t.field("inventory", &throwgrenade::inventory);
  t.field("myanimation", &throwgrenade::myanimation);
  t.method("throwstuff", &throwgrenade::throwstuff);
}

void throwgrenade::awake() {
  if (!myAudioSource) myAudioSource = gameObject().getComponent<engine::AudioSource>();
  if (!myanimation) myanimation = gameObject().getComponent<engine::Animation>();
}

void throwgrenade::throwstuff() {
  if (!player) player = findPlayer(world()).object;
  if (!inventory)
    if (engine::GameObject* p = player.get()) inventory = p->getComponent<weaponselector>();
  weaponselector* inv = inventory.get();
  if (!inv) {
    engine::log::warn("weapons", "grenade thrower \"" + gameObject().name() + "\" finds no player inventory");
    return;
  }
  engine::Animation* anim = myanimation.get();
  if ((anim && anim->isPlaying()) || inv->grenade < 1) return;
  inv->grenade -= 1;
  startRoutine(throwRoutine());
  if (engine::AudioSource* audio = myAudioSource.get(); audio && !throwSound.empty()) {
    audio->pitch = 0.9f + world().random().range(0.0f, 1.0f) * 0.1f;
    audio->loop = false;
    audio->setClip(throwSound);
    audio->play();
  }
  if (anim) anim->play("throwAnim");
}

engine::Routine throwgrenade::throwRoutine() {
  co_await engine::wait(ejectdelay);
  if (projectile.empty()) co_return;
  engine::GameObject& self = gameObject();
  // The pose is read after the wait, so the grenade goes where the tool points at release, not
  // where it pointed when the throw began.
  engine::GameObject* thrown = engine::instantiate(world(), projectile, self.position(), self.rotation());
  if (!thrown) co_return;
  // The force is in the grenade's own axes: a throwforce of 200 gives 50 along y and 200 along z,
  // a lob of about 14 degrees.
  if (engine::Rigidbody* body = thrown->getComponent<engine::Rigidbody>())
    body->addRelativeForce({0.0f, throwforce * 0.25f, throwforce});
}

void throwgrenade::putAwayWhenDone() { startRoutine(putAway()); }

engine::Routine throwgrenade::putAway() {
  // The copied handle is tested on each check, so an animation component that goes away ends the
  // wait.
  engine::Handle<engine::Animation> anim = myanimation;
  co_await engine::waitUntil([anim] { return !anim || !anim->isPlaying(); });
  // Hiding stops the object's routines, so doing it earlier could lose a throw still waiting in
  // throwRoutine().
  gameObject().setActive(false);
}

}  // namespace game
