#pragma once
// The names game code reads input by: virtual axes, virtual buttons and keyboard keys.
// Game code asks by the string names ("Fire1", "Mouse X"); the enums are what sources and
// data files resolve those names to once, so the per-frame path compares no strings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Axis : std::uint8_t { Horizontal, Vertical, MouseX, MouseY };
constexpr std::size_t kAxisCount = 4;

enum class Button : std::uint8_t { Jump, Crouch, Fire1, Fire2, Aim, Reload, Melee, ThrowGrenade };
constexpr std::size_t kButtonCount = 8;

// Keys a hardware keyboard can report; touch and gamepad buttons emulate a few of them
// (Escape, K, LeftBracket). Names in data files are the enumerator names, with digits as
// "0".."9".
// clang-format off
enum class Key : std::uint8_t {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Return, Tab, Backspace,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  Up, Down, Left, Right,
  LeftBracket, RightBracket, Minus, Equals, Semicolon, Apostrophe, Comma, Period, Slash, Backslash, Grave,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on
constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// Walking a menu's buttons (the focus): the arrows and Return of a keyboard, the d-pad, the
// left stick, A and B of a gamepad. Back is the pad's B; a keyboard's Escape is itself.
enum class UiNav : std::uint8_t { Up, Down, Left, Right, Submit, Back };
constexpr std::size_t kUiNavCount = 6;

// "Horizontal", "Vertical", "Mouse X", "Mouse Y".
std::string_view axisName(Axis axis);
std::optional<Axis> axisFromName(std::string_view name);

std::string_view buttonName(Button button);
std::optional<Button> buttonFromName(std::string_view name);

std::string_view keyName(Key key);
// Unknown (and "Unknown") read as nullopt.
std::optional<Key> keyFromName(std::string_view name);

constexpr std::size_t index(Axis a) { return static_cast<std::size_t>(a); }
constexpr std::size_t index(Button b) { return static_cast<std::size_t>(b); }
constexpr std::size_t index(Key k) { return static_cast<std::size_t>(k); }
constexpr std::size_t index(UiNav n) { return static_cast<std::size_t>(n); }

}  // namespace engine
