#pragma once
// Angle handling shared by the two look behaviours.
namespace game {

// Wraps an accumulated look angle back by one turn when it has gone past a full turn either
// way, then clamps it to [min, max] (degrees).
float clampLookAngle(float angle, float min, float max);

}  // namespace game
