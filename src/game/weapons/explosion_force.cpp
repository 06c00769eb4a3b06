/*
 * Runs an explosion once, from start: it schedules the object's own removal, plays a sound and
 * then does the blast. The blast makes two passes with the same centre and radius, first the
 * shared blast function that throws bodies and deals zombieDamage, then a "Damage" message to the
 * objects gathered beforehand. Both leave out source, so whoever spawns the effect must set it
 * before start runs.
 */
#include "game/weapons/explosion_force.h"

#include <string>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/player/haptic_feedback.h"
#include "game/weapons/projectile.h"

namespace game {

ROTLINE_BEHAVIOUR(explosionForce) {
  t.field("radius", &explosionForce::radius).range(0, 1000);
  t.field("power", &explosionForce::power).range(0, 1000000);
  t.field("waitTime", &explosionForce::waitTime).range(0, 600);
  t.field("damage", &explosionForce::damage).range(0, 1000000);
  t.field("myaudio", &explosionForce::myaudio);
  t.field("explodeSounds", &explosionForce::explodeSounds);
  t.field("myrotation", &explosionForce::myrotation);
  t.field("zombieDamage", &explosionForce::zombieDamage).range(0, 1000000);
}

void explosionForce::start() {
  engine::GameObject& self = gameObject();
  self.setRotation(engine::eulerDegrees(myrotation));
  // The removal is delayed by waitTime, which leaves the sound that long to play out, 5 seconds by
  // default.
  world().destroy(&self, waitTime);
  if (!myaudio) myaudio = self.getComponent<engine::AudioSource>();
  playSound();
  blast();
}

void explosionForce::playSound() {
  engine::AudioSource* audio = myaudio.get();
  if (!audio || explodeSounds.empty()) return;
  std::size_t pick = 0;
  if (explodeSounds.size() < 2) {
    engine::log::warn("explosion", "\"" + gameObject().name() + "\" has one explosion sound; it needs two to vary");
  } else {
    pick = static_cast<std::size_t>(world().random().range(1, static_cast<int>(explodeSounds.size())));
  }
  // Gives a pitch between 0.9 and 1.0; a draw of 0.5 gives 0.95.
  audio->pitch = 0.9f + world().random().range(0.0f, 1.0f) * 0.1f;
  audio->loop = false;
  audio->setClip(explodeSounds[pick]);
  audio->play();
  // The one just played waits in slot 0, where the next pick never looks.
  std::swap(explodeSounds[0], explodeSounds[pick]);
}

void explosionForce::blast() {
  const engine::Vec3 at = gameObject().position();
  const engine::GameObject* maker = source.get();
  // Gathered first: a barrel answering "Damage" may be removed, a zombie may turn to a ragdoll.
  std::vector<engine::Handle<engine::GameObject>> reached;
  // An object is listed once for each of its colliders returned here, so one with two gets the
  // message twice, 300 in total at the default damage of 150.
  for (engine::Collider* c : engine::physics(world()).overlapSphere(at, radius))
    if (c && !(maker && isUnder(&c->gameObject(), maker))) reached.emplace_back(&c->gameObject());
  // The game:: is needed: inside this class a plain blast would name the member function.
  game::blast(world(),
              {.centre = at, .radius = radius, .power = power, .lift = kLift, .damage = zombieDamage, .spare = maker});
  for (const auto& r : reached)
    if (engine::GameObject* o = r.get(); o && o->alive()) o->sendMessageUpwards("Damage", damage);
  if (const PlayerParts player = findPlayer(world()))
    HapticFeedback::blast(world(), glm::length(player.object->position() - at), radius);
}

}  // namespace game
