/*
 * Runs the rebinding of controls as a small state machine around waiting_ and waitingPad_. A click
 * on a cell goes to wait, which starts a capture in the world's InputBindings; update then polls
 * for the result, edits a copy of the binding table and passes it to store. Refresh repaints the
 * rows from the live table, so it has to follow each change of table or of waiting state. The
 * capture and waiting_ must start and end together, which is why leaving the page goes through
 * stopWaiting.
 */
#include "game/frontend/controls_page.h"

#include <cctype>

#include "engine/input/gamepad.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/control_bindings.h"
#include "game/state/game_configuration.h"

namespace game {

ROTLINE_BEHAVIOUR(ControlsPage) {
  t.method("KeyClicked", &ControlsPage::KeyClicked);
  t.method("PadClicked", &ControlsPage::PadClicked);
  t.method("ResetClicked", &ControlsPage::ResetClicked);
  t.method("Close", &ControlsPage::Close);
  t.method("Refresh", &ControlsPage::Refresh);
}

namespace {

// The row buttons' grey, the focus ring's amber for the cell that waits, red for a shared one.
constexpr engine::Color kCellColor{1.0f, 1.0f, 1.0f, 0.15f};
constexpr engine::Color kFixedCellColor{1.0f, 1.0f, 1.0f, 0.04f};
constexpr engine::Color kWaitingColor{0.79f, 0.54f, 0.10f, 1.0f};
constexpr engine::Color kConflictColor{0.70f, 0.25f, 0.18f, 1.0f};
constexpr engine::Color kTextColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color kUnboundText{1.0f, 0.70f, 0.28f, 1.0f};
constexpr engine::Color kFixedText{1.0f, 1.0f, 1.0f, 0.45f};

std::string upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string label(engine::Action a) { return std::string(engine::actionInfo(a).label); }

}  // namespace

std::string ControlsPage::keyLabel(const engine::KeyInput& in) {
  using engine::Key;
  using engine::MouseButton;
  if (in.kind == engine::KeyInput::Kind::mouse) {
    // There is no default: a button not listed here drops out of the switch and ends as "NONE" at
    // the kind test below.
    switch (in.mouse) {
      case MouseButton::Left:
        return "MOUSE L";
      case MouseButton::Right:
        return "MOUSE R";
      case MouseButton::Middle:
        return "MOUSE M";
      case MouseButton::X1:
        return "MOUSE 4";
      case MouseButton::X2:
        return "MOUSE 5";
    }
  }
  if (in.kind != engine::KeyInput::Kind::key) return "NONE";
  switch (in.key) {
    case Key::LeftShift:
      return "L SHIFT";
    case Key::RightShift:
      return "R SHIFT";
    case Key::LeftCtrl:
      return "L CTRL";
    case Key::RightCtrl:
      return "R CTRL";
    case Key::LeftAlt:
      return "L ALT";
    case Key::RightAlt:
      return "R ALT";
    case Key::Return:
      return "ENTER";
    case Key::LeftBracket:
      return "[";
    case Key::RightBracket:
      return "]";
    case Key::Minus:
      return "-";
    case Key::Equals:
      return "=";
    case Key::Semicolon:
      return ";";
    case Key::Apostrophe:
      return "'";
    case Key::Comma:
      return ",";
    case Key::Period:
      return ".";
    case Key::Slash:
      return "/";
    case Key::Backslash:
      return "\\";
    case Key::Grave:
      return "`";
    default:
      return upper(engine::keyName(in.key));
  }
}

std::string ControlsPage::keysLabel(const std::array<engine::KeyInput, engine::Bindings::kKeySlots>& keys) {
  using engine::Key;
  using engine::KeyInput;
  // Both Shifts read as one key to a player.
  if (keys[0] == KeyInput::of(Key::LeftShift) && keys[1] == KeyInput::of(Key::RightShift)) return "SHIFT";
  // Empty slots are skipped, so a binding held only in the second slot shows without a leading
  // separator. The Shift shortcut above needs left then right; the reverse order reads "R SHIFT /
  // L SHIFT".
  std::string out;
  for (const KeyInput& k : keys) {
    if (k.empty()) continue;
    if (!out.empty()) out += " / ";
    out += keyLabel(k);
  }
  return out.empty() ? "NONE" : out;
}

std::string ControlsPage::padLabel(engine::PadInput p) {
  namespace pad = engine::gamepad;
  switch (p) {
    case pad::kButtonLeftStick:
      return "L STICK";
    case pad::kButtonRightStick:
      return "R STICK";
    case pad::kButtonLeftShoulder:
      return "LB";
    case pad::kButtonRightShoulder:
      return "RB";
    case pad::kButtonDpadUp:
      return "D-PAD UP";
    case pad::kButtonDpadDown:
      return "D-PAD DOWN";
    case pad::kButtonDpadLeft:
      return "D-PAD LEFT";
    case pad::kButtonDpadRight:
      return "D-PAD RIGHT";
    case engine::kPadTriggerLeft:
      return "LT";
    case engine::kPadTriggerRight:
      return "RT";
    case engine::kPadNone:
      return "NONE";
    default: {
      std::string name = upper(engine::padInputName(p));
      // "PADDLE1" reads better as "PADDLE 1".
      if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.insert(name.size() - 1, " ");
      return name;
    }
  }
}

// Accepts a null row and then returns empty handles, which lets awake fill the whole table even
// when rows are absent from the layout.
ControlsPage::Cell ControlsPage::cell(engine::GameObject* row, const char* name) {
  Cell c;
  if (engine::GameObject* o = row ? row->findChild(name) : nullptr) {
    c.button = o->getComponent<engine::ui::Button>();
    c.image = o->getComponent<engine::ui::Image>();
    if (engine::GameObject* l = o->findChild("Label")) c.label = l->getComponent<engine::ui::Text>();
  }
  return c;
}

engine::InputBindings& ControlsPage::bindings() { return world().system<engine::InputBindings>(); }

void ControlsPage::awake() {
  engine::GameObject* box = gameObject().findChild("Box");
  for (std::size_t i = 0; i < engine::kActionCount; ++i) {
    // Row objects are found by the action's name and kept at the action's number, so rows_[i],
    // table.keys[i] and table.pad[i] all speak of the same action.
    engine::GameObject* row = box ? box->findChild(engine::actionInfo(static_cast<engine::Action>(i)).name) : nullptr;
    rows_[i] = {cell(row, "Key"), cell(row, "Pad")};
  }
  if (engine::GameObject* m = box ? box->findChild("Message") : nullptr) message_ = m->getComponent<engine::ui::Text>();
}

void ControlsPage::onEnable() {
  // What the store holds is what plays; showing it also hands it to the input.
  ControlBindings::apply(world());
  // Cleared before Refresh, which announces a stored conflict only when the message line is empty.
  say("");
  Refresh();
}

// A hidden page must not go on capturing the player's next press. After Close this finds nothing
// waiting and does nothing.
void ControlsPage::onDisable() { stopWaiting(); }

void ControlsPage::Refresh() {
  const engine::Bindings& table = bindings().table();
  std::array<bool, engine::kActionCount> keyShared{}, padShared{};
  std::string shared;
  // Each conflict marks both of its rows, in the key or the pad column. Only the first one is put
  // into words, as there is a single message line.
  for (const engine::BindingConflict& c : table.conflicts()) {
    (c.pad ? padShared : keyShared)[engine::index(c.a)] = true;
    (c.pad ? padShared : keyShared)[engine::index(c.b)] = true;
    if (shared.empty())
      shared = label(c.a) + " AND " + label(c.b) + (c.pad ? " SHARE A PAD BUTTON" : " SHARE A KEY") +
               ": PICK A NEW ONE FOR EITHER";
  }
  // Several states can hold at once, so their order decides the look. For the cell colour, waiting
  // beats conflict, which beats fixed; for the text, fixed comes first, and an unbound cell loses
  // its warning colour while it waits.
  const auto show = [](const Cell& c, const std::string& text, bool unbound, bool fixed, bool conflict, bool waits) {
    if (engine::ui::Text* t = c.label.get()) {
      t->text = waits ? "PRESS..." : text;
      t->color = fixed ? kFixedText : (unbound && !waits) ? kUnboundText : kTextColor;
    }
    if (engine::ui::Image* im = c.image.get())
      im->color = waits ? kWaitingColor : conflict ? kConflictColor : fixed ? kFixedCellColor : kCellColor;
    if (engine::ui::Button* b = c.button.get()) b->interactable = !fixed;
  };
  for (std::size_t i = 0; i < engine::kActionCount; ++i) {
    const auto a = static_cast<engine::Action>(i);
    // An empty waiting_ equals no action, so no cell shows as waiting when the page is idle.
    const bool waits = waiting_ == a;
    const bool noKeys = table.keys[i][0].empty() && table.keys[i][1].empty();
    show(rows_[i].key, keysLabel(table.keys[i]), noKeys, false, keyShared[i], waits && !waitingPad_);
    if (engine::actionInfo(a).padBindable)
      show(rows_[i].pad, padLabel(table.pad[i]), table.pad[i] == engine::kPadNone, false, padShared[i],
           waits && waitingPad_);
    else
      show(rows_[i].pad, "L STICK", false, true, false, false);
  }
  // A stored conflict is worth saying while nothing else is being said.
  if (!shared.empty() && message().empty()) say(shared);
}

void ControlsPage::wait(int action, bool pad) {
  GameConfiguration::PlayButtonSound();
  // The number arrives as a plain int from the click, so it is checked before it becomes an Action
  // and indexes tables.
  if (action < 0 || action >= static_cast<int>(engine::kActionCount)) return;
  const auto a = static_cast<engine::Action>(action);
  // The cell that waits, tapped again, stops waiting.
  if (waiting_ == a && waitingPad_ == pad) {
    stopWaiting();
    say("");
    Refresh();
    return;
  }
  // A click on a different cell during a wait lands here too: the wait moves to the new cell and a
  // capture is begun again for it.
  waiting_ = a;
  waitingPad_ = pad;
  bindings().beginCapture();
  // A player on a touch screen has no Escape or start: the line names the tap that ends it.
  say(pad ? "PRESS A PAD BUTTON FOR " + label(a) + " (START OR A SECOND TAP CANCELS)"
          : "PRESS A KEY OR MOUSE BUTTON FOR " + label(a) + " (ESCAPE OR A SECOND TAP CANCELS)");
  Refresh();
}

void ControlsPage::KeyClicked(int action) { wait(action, false); }
void ControlsPage::PadClicked(int action) { wait(action, true); }

void ControlsPage::stopWaiting() {
  // Cancels only when this page is waiting, so calling it at any time leaves a capture begun by
  // someone else alone.
  if (waiting_) bindings().cancelCapture();
  waiting_.reset();
}

void ControlsPage::update() {
  if (!waiting_) return;
  // An empty result has two meanings, told apart by capturing(): still running means keep waiting,
  // ended means the wait is over with nothing to bind.
  const auto got = bindings().takeCaptured();
  if (!got) {
    // Something else ended the wait (another page, a scene change): nothing was pressed.
    if (!bindings().capturing()) {
      waiting_.reset();
      say("");
      Refresh();
    }
    return;
  }
  // Copied before the reset, since the action is still needed below, while Refresh must already
  // see the cell as no longer waiting.
  const engine::Action a = *waiting_;
  waiting_.reset();
  using Kind = engine::InputBindings::Captured::Kind;
  // Edited as a copy; the live table changes in one step, in store, and the early returns below
  // leave it untouched.
  engine::Bindings table = bindings().table();
  std::optional<engine::Action> lost;
  std::string what;
  // The kind of press picks the column, not the cell that was clicked: a pad button pressed while
  // a key cell waits goes to the pad column.
  if (got->kind == Kind::key) {
    lost = table.bindKey(a, got->key);
    what = keyLabel(got->key);
  } else if (got->kind == Kind::pad) {
    // A pad press can arrive while the key cell of such an action waits. It is explained and
    // dropped, with nothing stored.
    if (!engine::actionInfo(a).padBindable) {
      say(label(a) + " IS ON THE LEFT STICK ON A GAMEPAD");
      Refresh();
      return;
    }
    lost = table.bindPad(a, got->pad);
    what = padLabel(got->pad);
  } else {
    // Any other kind of result binds nothing; the hint is cleared and the row gets its old label
    // back.
    say("");
    Refresh();
    return;
  }
  GameConfiguration::PlayButtonSound();
  store(table);
  if (lost) {
    // Looks at the edited table, after the control was taken away. An action with two keys that
    // loses one still has the other, so it is called unbound only when both slots are empty; a pad
    // binding has a single slot.
    const auto& keys = table.keys[engine::index(*lost)];
    const bool nothingLeft = got->kind == Kind::pad ? table.pad[engine::index(*lost)] == engine::kPadNone
                                                    : keys[0].empty() && keys[1].empty();
    say(what + " MOVED FROM " + label(*lost) + " TO " + label(a) +
        (nothingLeft ? ": " + label(*lost) + " IS NOW UNBOUND" : ""));
  } else {
    say(label(a) + ": " + what);
  }
  Refresh();
}

// Both halves are needed: write keeps the bindings in the store, and set makes the running input
// use them now.
void ControlsPage::store(const engine::Bindings& b) {
  ControlBindings::write(b);
  bindings().set(b);
}

void ControlsPage::ResetClicked() {
  GameConfiguration::PlayButtonSound();
  // The wait ends first, so a capture still in progress cannot bind a press on top of the restored
  // defaults.
  stopWaiting();
  ControlBindings::reset();
  ControlBindings::apply(world());
  say("DEFAULT CONTROLS RESTORED");
  Refresh();
}

void ControlsPage::Close() {
  GameConfiguration::PlayButtonSound();
  stopWaiting();
  gameObject().setActive(false);
}

void ControlsPage::say(const std::string& text) {
  if (engine::ui::Text* t = message_.get()) t->text = text;
}

// The text widget itself holds the message. Without one, say does nothing and this is always
// empty.
std::string ControlsPage::message() const {
  const engine::ui::Text* t = message_.get();
  return t ? t->text : "";
}

}  // namespace game
