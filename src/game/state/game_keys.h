#pragma once
// Typed access to the preferences store under the game's key names. Every call goes
// straight to the store, so what one part of the game writes the rest sees at once; an
// absent key reads as 0, 0.0 or "null".
#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

namespace game {

// The store the accessors use: the process's current one, or (if none was set up, which
// only happens in tools and tests that forgot) a memory store with a warning.
engine::Prefs& gameStore();

struct GameKeys {
  static int GetIntegerGameKeyValue(std::string_view key);
  static void SetIntegerGameKeyValue(std::string_view key, int value);
  // Adds a signed amount; a result of 0 or less stores 0 (a spend never leaves a debt).
  static void SetVariableIntegerGameKeyValue(std::string_view key, int delta);
  static float GetFloatGameKeyValue(std::string_view key);
  static void SetFloatGameKeyValue(std::string_view key, float value);
  static std::string GetStringGameKeyValue(std::string_view key);
  static void SetStringGameKeyValue(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  // The button click: plays the "ButtonClick" object's sound when "sound" holds 0.
  static void PlayButtonSound();
};

}  // namespace game
