#pragma once
// The melee tool a firearm shows for a strike: on "melee" it swings one of its attack clips
// with a swing sound and resolves the blow through its raycastfire a moment later.
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace game {

class raycastfire;

class meleeWeapon : public engine::Behaviour {
 public:
  std::vector<std::string> attackAnims;
  engine::AssetRef attackSound;
  float firedelay = 0.2f;
  engine::Handle<engine::AudioSource> myAudioSource;  // empty: the one on this object
  engine::Handle<raycastfire> rayfire;                // empty: the first one below this object

  void awake() override;
  void melee();

 private:
  engine::Routine strike();
  engine::Handle<engine::Animation> animation_;
};

}  // namespace game
