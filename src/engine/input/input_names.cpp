/*
 * Translates between the input enums and their text through three tables whose positions equal the
 * enumerator values. Enum to name is a direct index; name to enum scans the table from the front.
 * Tables and enums must change together, since a name in the wrong slot resolves to another
 * enumerator.
 */
#include "engine/input/input_names.h"

#include <array>

namespace engine {
namespace {

constexpr std::array<std::string_view, kAxisCount> kAxisNames = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};

constexpr std::array<std::string_view, kButtonCount> kButtonNames = {"Jump", "Crouch", "Fire1", "Fire2",
                                                                     "Aim",  "Reload", "Melee", "ThrowGrenade"};

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Unknown",   "A",       "B",         "C",          "D",     "E",         "F",         "G",           "H",
    "I",         "J",       "K",         "L",          "M",     "N",         "O",         "P",           "Q",
    "R",         "S",       "T",         "U",          "V",     "W",         "X",         "Y",           "Z",
    "0",         "1",       "2",         "3",          "4",     "5",         "6",         "7",           "8",
    "9",         "Space",   "Escape",    "Return",     "Tab",   "Backspace", "LeftShift", "RightShift",  "LeftCtrl",
    "RightCtrl", "LeftAlt", "RightAlt",  "Up",         "Down",  "Left",      "Right",     "LeftBracket", "RightBracket",
    "Minus",     "Equals",  "Semicolon", "Apostrophe", "Comma", "Period",    "Slash",     "Backslash",   "Grave",
    "F1",        "F2",      "F3",        "F4",         "F5",    "F6",        "F7",        "F8",          "F9",
    "F10",       "F11",     "F12"};
// A short initialiser list would leave trailing names empty without a word from the compiler.
static_assert(kKeyNames.back() == "F12" && kKeyNames[index(Key::LeftBracket)] == "LeftBracket");

// E cannot be deduced from the arguments, so callers spell it out, while N comes from the table.
// The match is exact and case-sensitive: "Mouse Y" is found at index 3 and gives Axis::MouseY,
// "mouse y" gives nullopt.
template <class E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

std::string_view axisName(Axis axis) { return kAxisNames[index(axis)]; }
std::optional<Axis> axisFromName(std::string_view name) { return lookUp<Axis>(kAxisNames, name); }

std::string_view buttonName(Button button) { return kButtonNames[index(button)]; }
std::optional<Button> buttonFromName(std::string_view name) { return lookUp<Button>(kButtonNames, name); }

// Key::Count has an index one past the table's end, so the bound check answers "Unknown" instead
// of reading there.
std::string_view keyName(Key key) { return index(key) < kKeyCount ? kKeyNames[index(key)] : "Unknown"; }
std::optional<Key> keyFromName(std::string_view name) {
  auto k = lookUp<Key>(kKeyNames, name);
  // Slot 0 of the table holds "Unknown", so the lookup succeeds for that text and the result is
  // turned into nullopt here.
  if (k && *k == Key::Unknown) return std::nullopt;
  return k;
}

}  // namespace engine
