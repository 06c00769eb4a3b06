#pragma once
// Plays the click of the active object named "ButtonClick" in the current world, if any.
namespace game {
void playButtonClick();
}
