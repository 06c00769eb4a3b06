/*
 * Plays two-motor rumble on the current pad, or at a single strength on the haptic device that the
 * constructor opens on Android.
 */
#include "engine/platform/sdl_haptics.h"

#include <algorithm>

namespace engine::platform {

SdlHaptics::SdlHaptics() {
#ifdef __ANDROID__
  // A phone's vibrator is SDL's first haptic device; desktops rumble through pads only.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
    device_ = SDL_HapticOpen(0);
    if (device_ && SDL_HapticRumbleInit(device_) != 0) {
      SDL_HapticClose(device_);
      device_ = nullptr;
    }
  }
#endif
}

SdlHaptics::~SdlHaptics() {
  if (device_) SDL_HapticClose(device_);
}

void SdlHaptics::rumble(float low, float high, float seconds) {
  const auto ms = static_cast<Uint32>(seconds * 1000.0f);
  if (pad_) {
    SDL_GameControllerRumble(pad_, static_cast<Uint16>(low * 65535.0f), static_cast<Uint16>(high * 65535.0f), ms);
    return;
  }
  // This device takes one strength, so the stronger motor wins: low 0.3 and high 0.7 play at 0.7.
  if (device_) SDL_HapticRumblePlay(device_, std::max(low, high), ms);
}

}  // namespace engine::platform
