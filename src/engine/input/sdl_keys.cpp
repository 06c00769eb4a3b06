// Only SDL's constants are used here, so the input layer needs SDL's headers but not its
// library.
#include "engine/input/sdl_keys.h"

#include <SDL_gamecontroller.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include "engine/input/gamepad.h"

namespace engine::input {
namespace {

// The gamepad source takes SDL's ids as plain ints; these keep its constants honest.
static_assert(gamepad::kAxisLeftX == SDL_CONTROLLER_AXIS_LEFTX && gamepad::kAxisLeftY == SDL_CONTROLLER_AXIS_LEFTY);
static_assert(gamepad::kAxisRightX == SDL_CONTROLLER_AXIS_RIGHTX && gamepad::kAxisRightY == SDL_CONTROLLER_AXIS_RIGHTY);
static_assert(gamepad::kAxisTriggerLeft == SDL_CONTROLLER_AXIS_TRIGGERLEFT);
static_assert(gamepad::kAxisTriggerRight == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
// The counts are compared too, so SDL headers with a further axis stop the build here until the
// gamepad constants match again.
static_assert(gamepad::kAxisCount == SDL_CONTROLLER_AXIS_MAX);
static_assert(gamepad::kButtonA == SDL_CONTROLLER_BUTTON_A && gamepad::kButtonB == SDL_CONTROLLER_BUTTON_B);
static_assert(gamepad::kButtonX == SDL_CONTROLLER_BUTTON_X && gamepad::kButtonY == SDL_CONTROLLER_BUTTON_Y);
static_assert(gamepad::kButtonBack == SDL_CONTROLLER_BUTTON_BACK &&
              gamepad::kButtonGuide == SDL_CONTROLLER_BUTTON_GUIDE);
static_assert(gamepad::kButtonStart == SDL_CONTROLLER_BUTTON_START);
static_assert(gamepad::kButtonLeftStick == SDL_CONTROLLER_BUTTON_LEFTSTICK);
static_assert(gamepad::kButtonRightStick == SDL_CONTROLLER_BUTTON_RIGHTSTICK);
static_assert(gamepad::kButtonLeftShoulder == SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
static_assert(gamepad::kButtonRightShoulder == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
static_assert(gamepad::kButtonDpadUp == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(gamepad::kButtonDpadDown == SDL_CONTROLLER_BUTTON_DPAD_DOWN);
static_assert(gamepad::kButtonDpadLeft == SDL_CONTROLLER_BUTTON_DPAD_LEFT);
static_assert(gamepad::kButtonDpadRight == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(gamepad::kButtonCount == SDL_CONTROLLER_BUTTON_MAX);

// mouseButtonFromSdl() casts SDL's number straight to MouseButton, and these five equalities are
// what make that cast correct.
static_assert(static_cast<int>(MouseButton::Left) == SDL_BUTTON_LEFT);
static_assert(static_cast<int>(MouseButton::Middle) == SDL_BUTTON_MIDDLE);
static_assert(static_cast<int>(MouseButton::Right) == SDL_BUTTON_RIGHT);
static_assert(static_cast<int>(MouseButton::X1) == SDL_BUTTON_X1);
static_assert(static_cast<int>(MouseButton::X2) == SDL_BUTTON_X2);

// Letters and digits run in the same order in both enums.
static_assert(SDL_SCANCODE_Z - SDL_SCANCODE_A == static_cast<int>(Key::Z) - static_cast<int>(Key::A));
// Only the distance between the two ends is compared, so the order of the names in between has to
// be kept by hand when Key is edited.
static_assert(SDL_SCANCODE_9 - SDL_SCANCODE_1 == static_cast<int>(Key::Num9) - static_cast<int>(Key::Num1));
static_assert(SDL_SCANCODE_F12 - SDL_SCANCODE_F1 == static_cast<int>(Key::F12) - static_cast<int>(Key::F1));

// The result is meaningful only inside the runs checked above, so callers test the range before
// they call it. For example, SDL numbers A as 4 and D as 7, so D gives Key::A + 3, which is
// Key::D.
Key offset(Key first, int by) { return static_cast<Key>(static_cast<int>(first) + by); }

}  // namespace

// Tries the three contiguous runs first and leaves single keys to the switch. The argument is a
// plain int, so any number may come in; one that matches nothing ends in the default case.
Key keyFromSdlScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return offset(Key::A, scancode - SDL_SCANCODE_A);
  // SDL puts 0 after 9, as the keyboard row does.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return offset(Key::Num1, scancode - SDL_SCANCODE_1);
  // SDL's codes for F13 and up lie outside this run and have no case below, so they read
  // Key::Unknown.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return offset(Key::F1, scancode - SDL_SCANCODE_F1);
  switch (scancode) {
    // Zero needs a case of its own, because the digit run stops at 9 and no assertion ties the
    // place of Key::Num0 to the other digits.
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    // Android's back button arrives as AC_BACK; it means what Escape means on a desktop.
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;
    case SDL_SCANCODE_RETURN:
      return Key::Return;
    // Both Enter keys become one Key, so code after this point cannot tell them apart, and letting
    // go of one counts as a release even while the other is still down.
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    // Left and right modifiers stay separate keys, so whoever wants either Shift has to test both.
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightCtrl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_LEFTBRACKET:
      return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return Key::RightBracket;
    case SDL_SCANCODE_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
      return Key::Equals;
    case SDL_SCANCODE_SEMICOLON:
      return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return Key::Apostrophe;
    case SDL_SCANCODE_COMMA:
      return Key::Comma;
    case SDL_SCANCODE_PERIOD:
      return Key::Period;
    case SDL_SCANCODE_SLASH:
      return Key::Slash;
    case SDL_SCANCODE_BACKSLASH:
      return Key::Backslash;
    case SDL_SCANCODE_GRAVE:
      return Key::Grave;
    // KeyboardMouse::keyDown() ignores this value, so a caller can pass the result on without
    // checking it.
    default:
      return Key::Unknown;
  }
}

std::optional<MouseButton> mouseButtonFromSdl(int button) {
  // The range is tested before the cast, since an int outside it would give a MouseButton with no
  // name. SDL numbers these buttons 1 to 5, so 3 gives Right, while 0 and 6 give null.
  if (button >= SDL_BUTTON_LEFT && button <= SDL_BUTTON_X2) return static_cast<MouseButton>(button);
  return std::nullopt;
}

}  // namespace engine::input
