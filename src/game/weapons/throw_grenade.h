#pragma once
// The grenade-throw tool a firearm shows while the player throws: on "throwstuff" it takes a
// grenade from the inventory, plays the throw and lets the grenade go along the view partway
// through it.
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class Animation;
class AudioSource;
}  // namespace engine

namespace game {

class weaponselector;

class throwgrenade : public engine::Behaviour {
 public:
  float throwforce = 200.0f;
  float ejectdelay = 1.0f;  // into the throw, when the grenade leaves the hand
  engine::TemplateRef projectile;
  engine::AssetRef throwSound;
  engine::Handle<engine::AudioSource> myAudioSource;
  engine::Handle<engine::GameObject> player;
  engine::Handle<weaponselector> inventory;
  engine::Handle<engine::Animation> myanimation;

  void awake() override;
  void throwstuff();
  // The weapon that showed the tool was put away mid-throw: the throw goes on, and the tool
  // hides itself once its clip has run.
  void putAwayWhenDone();

 private:
  engine::Routine throwRoutine();
  engine::Routine putAway();
};

}  // namespace game
