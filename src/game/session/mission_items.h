#pragma once
// One environment of the gameplay scene, as set in scene data.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace game {

struct MissionItems {
  engine::Handle<engine::GameObject> spawnParentObj;  // root; inactive until chosen
  engine::Handle<engine::GameObject> player_spawn_point;
  std::vector<engine::Handle<engine::GameObject>> zombie_spawnPoints;
  engine::Vec3 startRotAngles{0.0f};          // initial look angles (degrees)
  engine::Handle<engine::GameObject> barrel;  // the environment's explosive barrel

  template <class F>
  static void describe(F& f) {
    f.field("spawnParentObj", &MissionItems::spawnParentObj);
    f.field("player_spawn_point", &MissionItems::player_spawn_point);
    f.field("zombie_spawnPoints", &MissionItems::zombie_spawnPoints);
    f.field("startRotAngles", &MissionItems::startRotAngles);
    f.field("barrel", &MissionItems::barrel);
  }
};

}  // namespace game
