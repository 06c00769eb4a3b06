/*
 * Filters rumble requests before they reach the device, if one is set.
 */
#include "engine/input/haptics.h"

#include <algorithm>
#include <cmath>

namespace engine {

void HapticsSystem::rumble(float low, float high, float seconds) {
  if (!device_) return;
  const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  low = unit(low);
  high = unit(high);
  // A NaN duration would pass the < test, so it needs the isfinite check.
  if (!std::isfinite(seconds) || seconds < 0.01f || std::max(low, high) < 0.01f) return;
  device_->rumble(low, high, std::min(seconds, 2.0f));
}

}  // namespace engine
