/*
 * Holds the fixed table of actions, the stored names of keys and pad controls, the default layout,
 * and the rules for changing a binding. Bindings is a plain value: bindKey and bindPad edit one
 * copy, take the control away from other actions and report who lost it. InputBindings holds the
 * table in use and a one-shot capture, which runs from beginCapture through offerKey or offerPad
 * to takeCaptured. A capture only reports the press; binding it and storing the table with set()
 * is left to the caller.
 */
#include "engine/input/bindings.h"

#include "engine/input/gamepad.h"

namespace engine {
namespace {

using D = ActionInfo::Drives;

// Rows must stay in the order of the Action enum, because actionInfo() indexes by it. Fields that
// a row's Drives kind does not use hold fillers, such as Button::Jump in the axis and key rows.
constexpr std::array<ActionInfo, kActionCount> kActions = {{
    {"MoveForward", "MOVE FORWARD", D::axis, Button::Jump, Axis::Vertical, 1.0f, Key::Unknown, false},
    {"MoveBack", "MOVE BACK", D::axis, Button::Jump, Axis::Vertical, -1.0f, Key::Unknown, false},
    {"MoveLeft", "MOVE LEFT", D::axis, Button::Jump, Axis::Horizontal, -1.0f, Key::Unknown, false},
    {"MoveRight", "MOVE RIGHT", D::axis, Button::Jump, Axis::Horizontal, 1.0f, Key::Unknown, false},
    {"Fire", "FIRE", D::button, Button::Fire1},
    {"Aim", "AIM", D::button, Button::Aim},
    {"Run", "RUN", D::button, Button::Fire2},
    {"Jump", "JUMP", D::button, Button::Jump},
    {"Crouch", "CROUCH", D::button, Button::Crouch},
    {"Reload", "RELOAD", D::button, Button::Reload},
    {"Melee", "MELEE", D::button, Button::Melee},
    {"ThrowGrenade", "THROW GRENADE", D::button, Button::ThrowGrenade},
    {"NextWeapon", "NEXT WEAPON", D::key, Button::Jump, Axis::Vertical, 1.0f, Key::LeftBracket},
    {"GrenadeCharge", "GRENADE CHARGE", D::key, Button::Jump, Axis::Vertical, 1.0f, Key::K},
    {"Shield", "SHIELD", D::key, Button::Jump, Axis::Vertical, 1.0f, Key::H},
}};

// Indexed by PadInput, so the order must follow the button ids, with the two triggers last. The
// asserts below check a button in the middle, the last trigger, and that the triggers start right
// after the buttons.
constexpr std::array<std::string_view, kPadInputCount> kPadNames = {
    "A",          "B",          "X",           "Y",       "Back",     "Guide",       "Start",       "LeftStick",
    "RightStick", "LeftBumper", "RightBumper", "DpadUp",  "DpadDown", "DpadLeft",    "DpadRight",   "Misc",
    "Paddle1",    "Paddle2",    "Paddle3",     "Paddle4", "Touchpad", "LeftTrigger", "RightTrigger"};
static_assert(kPadNames[gamepad::kButtonLeftShoulder] == "LeftBumper" && kPadNames[kPadTriggerRight] == "RightTrigger");
static_assert(kPadTriggerLeft == gamepad::kButtonCount);

constexpr std::pair<MouseButton, std::string_view> kMouseNames[] = {{MouseButton::Left, "MouseLeft"},
                                                                    {MouseButton::Middle, "MouseMiddle"},
                                                                    {MouseButton::Right, "MouseRight"},
                                                                    {MouseButton::X1, "MouseX1"},
                                                                    {MouseButton::X2, "MouseX2"}};

Bindings makeDefaults() {
  Bindings b;
  // A value-initialised pad array holds 0, which is a real control ("A"), so unbound has to be
  // written explicitly.
  b.pad.fill(kPadNone);
  const auto set = [&](Action a, KeyInput k0, KeyInput k1, PadInput p) {
    b.keys[index(a)] = {k0, k1};
    b.pad[index(a)] = p;
  };
  using K = KeyInput;
  set(Action::MoveForward, K::of(Key::W), K::of(Key::Up), kPadNone);
  set(Action::MoveBack, K::of(Key::S), K::of(Key::Down), kPadNone);
  set(Action::MoveLeft, K::of(Key::A), K::of(Key::Left), kPadNone);
  set(Action::MoveRight, K::of(Key::D), K::of(Key::Right), kPadNone);
  set(Action::Fire, K::of(MouseButton::Left), {}, kPadTriggerRight);
  set(Action::Aim, K::of(MouseButton::Right), {}, kPadTriggerLeft);
  set(Action::Run, K::of(Key::LeftShift), K::of(Key::RightShift), gamepad::kButtonLeftStick);
  set(Action::Jump, K::of(Key::Space), {}, gamepad::kButtonA);
  set(Action::Crouch, K::of(Key::C), {}, gamepad::kButtonB);
  set(Action::Reload, K::of(Key::R), {}, gamepad::kButtonX);
  set(Action::Melee, K::of(Key::V), {}, gamepad::kButtonLeftShoulder);
  set(Action::ThrowGrenade, K::of(Key::G), {}, gamepad::kButtonRightShoulder);
  set(Action::NextWeapon, K::of(Key::LeftBracket), {}, gamepad::kButtonY);
  set(Action::GrenadeCharge, K::of(Key::K), {}, gamepad::kButtonDpadUp);
  set(Action::Shield, K::of(Key::H), {}, gamepad::kButtonDpadDown);
  return b;
}

}  // namespace

// An out-of-range action, Count included, gets the first row, MoveForward.
const ActionInfo& actionInfo(Action a) { return kActions[index(a) < kActionCount ? index(a) : 0]; }

std::optional<Action> actionFromName(std::string_view name) {
  for (std::size_t i = 0; i < kActionCount; ++i)
    if (kActions[i].name == name) return static_cast<Action>(i);
  return std::nullopt;
}

// Looks at the fixed table, not the current bindings: with NextWeapon moved to Q, LeftBracket
// still answers true and Q false.
bool isActionKey(Key k) {
  for (const auto& a : kActions)
    if (a.drives == D::key && a.key == k) return true;
  return false;
}

std::string keyInputName(KeyInput in) {
  switch (in.kind) {
    case KeyInput::Kind::key:
      return std::string(keyName(in.key));
    case KeyInput::Kind::mouse:
      for (const auto& [m, name] : kMouseNames)
        if (m == in.mouse) return std::string(name);
      // A mouse button number outside the table has no stored name and reads as an empty slot.
      return "None";
    case KeyInput::Kind::none:
      break;
  }
  return "None";
}

std::optional<KeyInput> keyInputFromName(std::string_view name) {
  // An empty slot is a valid result, distinct from the nullopt returned for an unknown name.
  if (name == "None") return KeyInput{};
  for (const auto& [m, n] : kMouseNames)
    if (n == name) return KeyInput::of(m);
  if (auto k = keyFromName(name)) return KeyInput::of(*k);
  return std::nullopt;
}

std::string_view padInputName(PadInput p) {
  return p >= 0 && p < kPadInputCount ? kPadNames[static_cast<std::size_t>(p)] : "None";
}

std::optional<PadInput> padInputFromName(std::string_view name) {
  if (name == "None") return kPadNone;
  for (std::size_t i = 0; i < kPadNames.size(); ++i)
    if (kPadNames[i] == name) return static_cast<PadInput>(i);
  return std::nullopt;
}

bool isReserved(KeyInput in) { return in.kind == KeyInput::Kind::key && in.key == Key::Escape; }
bool isReservedPad(PadInput p) { return p == gamepad::kButtonStart || p == gamepad::kButtonGuide; }

const Bindings& Bindings::defaults() {
  static const Bindings kDefaults = makeDefaults();
  return kDefaults;
}

bool Bindings::heldBy(Action a, KeyInput in) const {
  // An empty input is held by no action. Without this, conflicts() would pair up actions merely
  // because both have a free second slot.
  if (in.empty() || index(a) >= kActionCount) return false;
  // Equality compares all fields, including the unused one, so inputs should be built with
  // KeyInput::of, which leaves that field at its default.
  for (const KeyInput& k : keys[index(a)])
    if (k == in) return true;
  return false;
}

// When several actions share the input, the first in enum order wins.
std::optional<Action> Bindings::actionOf(KeyInput in) const {
  for (std::size_t a = 0; a < kActionCount; ++a)
    if (heldBy(static_cast<Action>(a), in)) return static_cast<Action>(a);
  return std::nullopt;
}

std::optional<Action> Bindings::actionOfPad(PadInput p) const {
  if (p == kPadNone) return std::nullopt;
  for (std::size_t a = 0; a < kActionCount; ++a)
    if (pad[a] == p) return static_cast<Action>(a);
  return std::nullopt;
}

// Binding R to Jump in the default layout empties Reload's slot, leaves Jump with R alone (Space
// is dropped) and returns Reload. A nullopt result means either that the request was refused or
// that no other action held the input.
std::optional<Action> Bindings::bindKey(Action a, KeyInput in) {
  if (index(a) >= kActionCount || in.empty() || isReserved(in)) return std::nullopt;
  std::optional<Action> lost;
  for (std::size_t other = 0; other < kActionCount; ++other) {
    // The action's own slots are overwritten below; skipping them keeps it from being reported as
    // its own loser.
    if (other == index(a)) continue;
    // Only the matching slot is emptied, so MoveBack keeps Down when S goes elsewhere. If several
    // actions held the input, all lose it and the last one is returned.
    for (KeyInput& k : keys[other])
      if (k == in) {
        k = {};
        lost = static_cast<Action>(other);
      }
  }
  keys[index(a)] = {in, KeyInput{}};
  return lost;
}

std::optional<Action> Bindings::bindPad(Action a, PadInput p) {
  // kPadNone fails the range check, so this cannot be used to unbind an action. The movement
  // actions are refused through padBindable.
  if (index(a) >= kActionCount || !actionInfo(a).padBindable || p < 0 || p >= kPadInputCount || isReservedPad(p))
    return std::nullopt;
  std::optional<Action> lost;
  for (std::size_t other = 0; other < kActionCount; ++other)
    if (other != index(a) && pad[other] == p) {
      pad[other] = kPadNone;
      lost = static_cast<Action>(other);
    }
  // The action's former control is left without an owner: moving Jump to X in the default layout
  // unbinds Reload and frees A.
  pad[index(a)] = p;
  return lost;
}

std::vector<BindingConflict> Bindings::conflicts() const {
  std::vector<BindingConflict> out;
  for (std::size_t a = 0; a < kActionCount; ++a)
    for (std::size_t b = a + 1; b < kActionCount; ++b) {
      const auto A = static_cast<Action>(a), B = static_cast<Action>(b);
      bool keyShared = false;
      for (const KeyInput& k : keys[a]) keyShared = keyShared || heldBy(B, k);
      if (keyShared) out.push_back({A, B, false});
      if (pad[a] != kPadNone && pad[a] == pad[b]) out.push_back({A, B, true});
    }
  return out;
}

void InputBindings::beginCapture() {
  capturing_ = true;
  // Clears a result nobody collected, so that it cannot pass for the outcome of this capture.
  captured_.reset();
}

// Leaves no result to collect, unlike Escape, which ends the capture with a Captured of kind
// cancelled.
void InputBindings::cancelCapture() { capturing_ = false; }

bool InputBindings::offerKey(KeyInput in) {
  if (!capturing_ || in.empty()) return false;
  // Ending the capture here means one press is taken and the next goes through as usual.
  capturing_ = false;
  // A reserved key still returns true, so the Escape that cancels is consumed as well.
  captured_ = isReserved(in) ? Captured{} : Captured{Captured::Kind::key, in};
  return true;
}

bool InputBindings::offerPad(PadInput p) {
  if (!capturing_ || p < 0 || p >= kPadInputCount) return false;
  capturing_ = false;
  // Start and guide both end the capture as cancelled, the default kind of Captured.
  captured_ = isReservedPad(p) ? Captured{} : Captured{Captured::Kind::pad, {}, p};
  return true;
}

std::optional<InputBindings::Captured> InputBindings::takeCaptured() {
  auto out = captured_;
  // The reset makes a second call return nullopt, so one press is not handled twice.
  captured_.reset();
  return out;
}

}  // namespace engine
