#pragma once
// The platform layer's bridge from SDL's numbers to the input layer's: it includes no SDL
// header itself, so callers without SDL can still see the input layer.
#include "engine/input/input_names.h"
#include "engine/input/keyboard_mouse.h"

namespace engine::input {

// An SDL_Scancode (layout-independent, so W A S D sit under the same fingers on AZERTY).
// Scancodes the game has no key for read Key::Unknown.
Key keyFromSdlScancode(int scancode);
// SDL_BUTTON_LEFT / MIDDLE / RIGHT / X1 / X2; anything else is null.
std::optional<MouseButton> mouseButtonFromSdl(int button);

}  // namespace engine::input
