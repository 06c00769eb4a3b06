#include "game/player/haptic_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/input/haptics.h"
#include "engine/scene/world.h"
#include "game/state/comfort_settings.h"

namespace game {
namespace {

// The slow motor carries the weight, the fast one the crack; stronger lasts longer.
void rumble(engine::World& world, float strength, float highShare, float seconds) {
  if (!(strength > 0.0f) || !ComfortSettings::haptics()) return;
  // Looked up, never made: a world without a device (headless) gains nothing from a rumble.
  engine::HapticsSystem* haptics = world.findSystem<engine::HapticsSystem>();
  if (!haptics || !haptics->device()) return;
  strength = std::min(strength, 1.0f);
  haptics->rumble(strength, strength * highShare, seconds);
}

}  // namespace

void HapticFeedback::shot(engine::World& world, float strength) {
  rumble(world, strength, 0.6f, 0.08f + 0.14f * std::clamp(strength, 0.0f, 1.0f));
}

void HapticFeedback::blow(engine::World& world, float damage) {
  const float strength = std::isfinite(damage) ? std::clamp(damage / kFullBlow, 0.0f, 1.0f) : 0.0f;
  rumble(world, strength, 0.9f, 0.12f + 0.18f * strength);
}

void HapticFeedback::blast(engine::World& world, float distance, float radius) {
  if (!std::isfinite(distance) || !std::isfinite(radius)) return;
  const float reach = std::max(kMinBlastReach, kBlastReach * radius);
  const float strength = std::clamp(1.0f - distance / reach, 0.0f, 1.0f);
  rumble(world, strength, 0.4f, 0.15f + 0.35f * strength);
}

}  // namespace game
