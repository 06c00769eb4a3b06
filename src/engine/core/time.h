#pragma once
// Game clock. Game time advances by real frame time times the time scale; at scale 0 it
// stands still, and so does everything that waits on it.
namespace engine {

struct Time {
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;   // physics step length, in game seconds
  float maximumDeltaTime = 0.1f;  // a long hitch is clamped so physics does not spiral

  // Read-only for behaviours; the world advances them.
  double time = 0.0;               // game time since the world started
  double unscaledTime = 0.0;       // real time since the world started
  double levelLoadTime = 0.0;      // game time at the last scene load
  float deltaTime = 0.0f;          // game time of this frame
  float unscaledDeltaTime = 0.0f;  // real time of this frame
  long long frameCount = 0;

  double timeSinceLevelLoad() const { return time - levelLoadTime; }
};

}  // namespace engine
