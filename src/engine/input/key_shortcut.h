#pragma once
// A key for an on-screen button: pressing it clicks the button on the same object, as a tap
// would, when the button could take a tap. While a modal panel shows, only the buttons in it
// answer their keys, so one Escape opens the pause panel and the next one closes it.
// Gamepad buttons reach shortcuts through the keys they emulate (docs/input.md).
#include <string>
#include <vector>

#include "engine/input/input_names.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/system.h"

namespace engine {

class KeyShortcut : public Behaviour {
 public:
  std::string key;  // a key name as in data files: "Escape", "H"

  void onEnable() override;
  void onDisable() override;
};

// Clicks the buttons whose keys went down this frame, right after the input is latched.
class ShortcutSystem final : public System {
 public:
  explicit ShortcutSystem(World& world) : world_(world) {}
  int order() const override { return -900; }
  void beginFrame() override;

  void add(KeyShortcut* s) { shortcuts_.push_back(s); }
  void remove(KeyShortcut* s) { std::erase(shortcuts_, s); }

 private:
  World& world_;
  std::vector<KeyShortcut*> shortcuts_;
};

}  // namespace engine
