#pragma once
// The rebindable controls: which keyboard keys or mouse buttons, and which gamepad button,
// drive each action the player can rebind. The keyboard and gamepad sources read the table
// of their world's InputBindings every frame, so a change applies from the next frame on.
// The defaults are the game's built-in layout (docs/input.md, Rebinding).
//
// Some actions are keys of their own that the game reads through getKey (the weapon switch
// is LeftBracket, the grenade charge K, the shield H): those keys reach the game only through
// their action's binding, so once the switch is moved to Q, [ does nothing.
//
// Fixed, never rebindable: Escape and the pad's start (pause, back, cancel), the mouse look
// and wheel, the sticks, and the menu focus keys of the pad (d-pad, A, B in menus).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_names.h"
#include "engine/scene/system.h"

namespace engine {

class World;

// SDL's mouse button numbers, so the platform can pass them through.
enum class MouseButton : std::uint8_t { Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

// clang-format off
enum class Action : std::uint8_t {
  MoveForward, MoveBack, MoveLeft, MoveRight,
  Fire, Aim, Run, Jump, Crouch, Reload, Melee, ThrowGrenade, NextWeapon, GrenadeCharge, Shield,
  Count
};
// clang-format on
constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Count);
constexpr std::size_t index(Action a) { return static_cast<std::size_t>(a); }

// What one keyboard slot of an action holds: nothing, a key, or a mouse button.
struct KeyInput {
  enum class Kind : std::uint8_t { none, key, mouse };
  Kind kind = Kind::none;
  Key key = Key::Unknown;
  MouseButton mouse = MouseButton::Left;

  static KeyInput of(Key k) { return k == Key::Unknown || k == Key::Count ? KeyInput{} : KeyInput{Kind::key, k}; }
  static KeyInput of(MouseButton m) { return {Kind::mouse, Key::Unknown, m}; }
  bool empty() const { return kind == Kind::none; }
  bool operator==(const KeyInput&) const = default;
};

// A gamepad control an action can be bound to: SDL's button ids (engine::gamepad::kButton...)
// and the two triggers below; kPadNone is unbound.
using PadInput = int;
constexpr PadInput kPadNone = -1;
constexpr PadInput kPadTriggerLeft = 21;  // after SDL's buttons
constexpr PadInput kPadTriggerRight = 22;
constexpr int kPadInputCount = 23;

// What an action drives in the input frame.
struct ActionInfo {
  enum class Drives : std::uint8_t { button, axis, key };
  std::string_view name;   // as stored: "MoveForward", "Jump"
  std::string_view label;  // as shown: "MOVE FORWARD"
  Drives drives;
  Button button = Button::Jump;  // Drives::button
  Axis axis = Axis::Vertical;    // Drives::axis ...
  float sign = 1.0f;             // ... and which way
  Key key = Key::Unknown;        // Drives::key
  bool padBindable = true;       // movement is the left stick's, not a button's
};

const ActionInfo& actionInfo(Action a);
std::optional<Action> actionFromName(std::string_view name);
// Whether the game reads this key only through an action (K, LeftBracket, H).
bool isActionKey(Key k);

// Names as stored: key names ("Space", "LeftBracket"), "MouseLeft", "MouseRight", "MouseMiddle",
// "MouseX1", "MouseX2"; "None" for an empty slot.
std::string keyInputName(KeyInput in);
std::optional<KeyInput> keyInputFromName(std::string_view name);
// "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftBumper",
// "RightBumper", "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Misc", "Paddle1".."Paddle4",
// "Touchpad", "LeftTrigger", "RightTrigger"; "None" for unbound.
std::string_view padInputName(PadInput p);
std::optional<PadInput> padInputFromName(std::string_view name);

// Controls that keep their fixed meaning and are never bound: Escape, and the pad's start
// and guide.
bool isReserved(KeyInput in);
bool isReservedPad(PadInput p);

// Two actions on one control: the store can hold that (a tampered value); the controls page
// never makes it, so the player sees it marked.
struct BindingConflict {
  Action a, b;
  bool pad;  // on the gamepad (else on the keyboard)
};

struct Bindings {
  static constexpr std::size_t kKeySlots = 2;
  std::array<std::array<KeyInput, kKeySlots>, kActionCount> keys{};
  std::array<PadInput, kActionCount> pad{};

  // W / Up, S / Down, A / Left, D / Right, left mouse, right mouse, Shift, Space, C, R, V, G,
  // [, K, H; right and left trigger, left stick click, A, B, X, left and right bumper, Y,
  // d-pad up and down.
  static const Bindings& defaults();

  bool heldBy(Action a, KeyInput in) const;
  std::optional<Action> actionOf(KeyInput in) const;
  std::optional<Action> actionOfPad(PadInput p) const;
  // Makes `in` the action's only key. The action that held it before loses it, and is
  // returned (so the caller can say so); a reserved key changes nothing and returns nullopt.
  std::optional<Action> bindKey(Action a, KeyInput in);
  std::optional<Action> bindPad(Action a, PadInput p);
  std::vector<BindingConflict> conflicts() const;
  bool operator==(const Bindings&) const = default;
};

// The world's bindings, which its keyboard and gamepad sources read (setBindings on each),
// and the capture of the next press for the controls page.
class InputBindings final : public System {
 public:
  explicit InputBindings(World&) {}

  const Bindings& table() const { return table_; }
  void set(const Bindings& b) { table_ = b; }

  // What a capture ended with.
  struct Captured {
    enum class Kind : std::uint8_t { cancelled, key, pad };
    Kind kind = Kind::cancelled;
    KeyInput key;
    PadInput pad = kPadNone;
  };
  // From now on the next key, mouse button or pad button pressed is taken for the page and
  // never reaches play or the menu; Escape or the pad's start cancels.
  void beginCapture();
  void cancelCapture();
  bool capturing() const { return capturing_; }
  // The sources offer each press here first; true when it was taken by the capture.
  bool offerKey(KeyInput in);
  bool offerPad(PadInput p);
  // The press that ended the last capture, once.
  std::optional<Captured> takeCaptured();
  // A capture never outlives the page that asked for it: the next scene plays every press.
  void sceneUnloading() override {
    capturing_ = false;
    captured_.reset();
  }

 private:
  Bindings table_ = Bindings::defaults();
  bool capturing_ = false;
  std::optional<Captured> captured_;
};

}  // namespace engine
