#pragma once
// The controls page (templates/menu/controls.json): every rebindable action with its key and
// its pad button. A tapped or pressed cell waits for the next key, mouse button or pad button
// (the world's InputBindings takes that press away from play and the menu), which binds to its
// row: a key or mouse button to the key column, a pad button to the pad column. Escape or the
// pad's start cancels the wait. A control already used by another action moves to this one and
// the other row says it lost it, so one press never drives two actions; two actions sharing a
// control (only a tampered store makes that) have both rows marked. RESET restores the built-in
// controls. Every change is stored and handed to the input at once (game/state/control_bindings.h).
#include <array>
#include <optional>
#include <string>

#include "engine/input/bindings.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class ControlsPage : public engine::Behaviour {
 public:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

  void KeyClicked(int action);
  void PadClicked(int action);
  void ResetClicked();
  void Close();
  // Shows the bindings on every row.
  void Refresh();

  // What a cell shows: "SPACE", "W / UP", "MOUSE L"; "LT", "D-PAD UP"; "NONE" when unbound.
  static std::string keyLabel(const engine::KeyInput& in);
  static std::string keysLabel(const std::array<engine::KeyInput, engine::Bindings::kKeySlots>& keys);
  static std::string padLabel(engine::PadInput p);

  // The line under the rows (a hint while waiting, what a binding changed).
  std::string message() const;
  // The action whose row waits for a press, if any.
  std::optional<engine::Action> waitingFor() const { return waiting_; }

 private:
  struct Cell {
    engine::Handle<engine::ui::Button> button;
    engine::Handle<engine::ui::Image> image;
    engine::Handle<engine::ui::Text> label;
  };
  struct Row {
    Cell key, pad;
  };
  Cell cell(engine::GameObject* row, const char* name);
  engine::InputBindings& bindings();
  void wait(int action, bool pad);
  void stopWaiting();
  void store(const engine::Bindings& b);
  void say(const std::string& text);

  std::array<Row, engine::kActionCount> rows_{};
  engine::Handle<engine::ui::Text> message_;
  std::optional<engine::Action> waiting_;
  bool waitingPad_ = false;
};

}  // namespace game
