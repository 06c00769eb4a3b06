#pragma once
// A reload that puts the rounds in one at a time (a revolver's cylinder, a shell-fed
// shotgun): an opening clip, one clip per round that is missing and that the reserve holds,
// and a closing clip, with the weapon's reload hold (no aiming, switching or ladder) kept
// from the first clip to the end of the last. It moves on from the weapon's update in the
// frame a stage's clip ends: a routine would wake a frame later and leave a frame with no
// clip playing, in which a melee strike or a throw could start halfway through.
#include <functional>
#include <string>

#include "engine/scene/field_traits.h"

namespace game {

class genericShooter;

class RoundReload {
 public:
  enum class Stage { Idle, Opening, Loading, Closing };
  struct Clips {
    std::string open, round, close;
    engine::AssetRef openSound, roundSound, closeSound;
  };

  Stage stage() const { return stage_; }
  bool active() const { return stage_ != Stage::Idle; }
  // Starts when a round is missing and the reserve holds one; false when there is nothing to
  // load.
  bool begin(genericShooter& gun, const Clips& clips);
  // Called before the weapon's frame logic. `another`, when given, may stop the loading
  // early (it is asked after each round goes in). Returns the stage under way.
  Stage advance(genericShooter& gun, const Clips& clips, const std::function<bool()>& another = {});
  // The weapon was hidden halfway: the hold is given back at once and isreloading stays set,
  // so the weapon starts the reload over (for what is still missing) when it comes back.
  void cut(genericShooter& gun);

 private:
  void beginStage(genericShooter& gun, Stage stage, const std::string& clip, const engine::AssetRef& sound);

  Stage stage_ = Stage::Idle;
  std::string clip_;
};

}  // namespace game
