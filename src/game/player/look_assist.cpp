/*
 * Runs the hook at most once per frame and hands later callers the cached result.
 */
#include "game/player/look_assist.h"

#include "engine/scene/world.h"

namespace game {

LookAssist LookAssistHook::current() {
  const long long frame = world_.time().frameCount;
  if (frame != frame_) {
    frame_ = frame;
    cached_ = compute ? compute() : LookAssist{};
  }
  return cached_;
}

}  // namespace game
