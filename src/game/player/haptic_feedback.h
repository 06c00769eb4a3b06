#pragma once
// What the player feels: rumbles for a heavy shot, a blow taken and a blast nearby, sent to
// the world's haptic device (engine/input/haptics.h) while the HAPTICS setting is on. Without
// a device (headless runs, tests, the bot) nothing happens; nothing here touches the game's
// random sequence or its state, so play is the same either way.
namespace engine {
class World;
}

namespace game {

struct HapticFeedback {
  // A blow of this much damage, or more, rumbles at full strength.
  static constexpr float kFullBlow = 80.0f;
  // A blast is felt out to this many times its radius (and at least kMinBlastReach metres).
  static constexpr float kBlastReach = 3.0f;
  static constexpr float kMinBlastReach = 12.0f;

  // `strength` 0..1 is the weapon's `shotRumble`; 0 (light weapons) gives none.
  static void shot(engine::World& world, float strength);
  static void blow(engine::World& world, float damage);
  static void blast(engine::World& world, float distance, float radius);
};

}  // namespace game
