#pragma once
// The settings pages' on/off switches: the menu's green for one that is on, the plain row
// button's grey for one that is off. One place, so the pages keep looking alike.
#include "engine/core/math.h"

namespace game {

inline constexpr engine::Color kSwitchOnColor{0.247f, 0.561f, 0.184f, 1.0f};
inline constexpr engine::Color kSwitchOffColor{1.0f, 1.0f, 1.0f, 0.14f};

}  // namespace game
