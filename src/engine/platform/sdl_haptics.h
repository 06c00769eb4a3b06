#pragma once
// Rumble through SDL: on the gamepad in use (SDL_GameControllerRumble) when there is one,
// else on a phone's own haptic device when it has one; on a desktop without a pad, nothing.
#include <SDL.h>

#include "engine/input/haptics.h"

namespace engine::platform {

class SdlHaptics final : public Haptics {
 public:
  SdlHaptics();
  ~SdlHaptics() override;
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;

  // The pad the player last used (nullptr when it is gone); the caller owns it.
  void usePad(SDL_GameController* pad) { pad_ = pad; }
  SDL_GameController* pad() const { return pad_; }
  void rumble(float low, float high, float seconds) override;

 private:
  SDL_GameController* pad_ = nullptr;
  SDL_Haptic* device_ = nullptr;
};

}  // namespace engine::platform
