#pragma once
// The player's key and gamepad bindings in the preferences store: one string key per action
// for its keyboard keys or mouse buttons ("controlKeysJump" = "Space", "controlKeysMoveForward"
// = "W Up", "None" for unbound) and one for its pad control ("controlPadJump" = "A"). An absent
// key reads as the built-in binding; a value that names no key, a reserved one (Escape, start)
// or too many is logged by key and reads as the built-in binding too.
#include <string>

#include "engine/input/bindings.h"

namespace engine {
class World;
}

namespace game {

struct ControlBindings {
  static constexpr const char* keysKeyPrefix = "controlKeys";
  static constexpr const char* padKeyPrefix = "controlPad";
  static std::string keysKey(engine::Action a);
  static std::string padKey(engine::Action a);

  static engine::Bindings read();
  // Stores every action's binding.
  static void write(const engine::Bindings& bindings);
  // Stores the built-in bindings.
  static void reset();
  // read(), handed to the world's input (its keyboard and gamepad read it from the next frame).
  static void apply(engine::World& world);
};

}  // namespace game
