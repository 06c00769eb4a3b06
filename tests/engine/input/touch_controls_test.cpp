// The on-screen touch controls: floating stick, drag-to-look, buttons, several fingers at
// once, touches the UI claimed, and placement on screens of other shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/scene/world.h"

namespace {

using engine::Input;
using engine::Key;
using engine::TouchControls;
using engine::Vec2;

struct TouchTest : ::testing::Test {
  engine::World world{1};
  Input& input = world.system<Input>();
  TouchControls& touch = input.addSource<TouchControls>();  // the shipped layout file

  TouchTest() { touch.setScreenSize(1280, 720); }
  const engine::TouchControl& ctl(std::string_view name) const {
    const auto* c = touch.control(name);
    if (!c) throw std::runtime_error("no control " + std::string(name));
    return *c;
  }
  float stickRadius() const { return ctl("stick").radius; }
  void tap(std::int64_t id, Vec2 p) {
    touch.touchDown(id, p.x, p.y);
    touch.touchUp(id, p.x, p.y);
  }
};

TEST_F(TouchTest, StickAppearsWhereTheThumbLandsAndResetsOnRelease) {
  const Vec2 rest = ctl("stick").center;
  touch.touchDown(1, 300, 420);
  EXPECT_EQ(ctl("stick").center, Vec2(300, 420));
  EXPECT_TRUE(ctl("stick").pressed);
  world.run(1);
  EXPECT_EQ(input.getAxisRaw("Horizontal"), 0.0f);  // landing is neutral
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);

  touch.touchMove(1, 300, 420 - stickRadius());
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 1.0f);
  EXPECT_EQ(ctl("stick").knob, Vec2(300, 420 - stickRadius()));

  touch.touchUp(1, 300, 420 - stickRadius());
  EXPECT_EQ(ctl("stick").center, rest);
  EXPECT_EQ(ctl("stick").knob, rest);
  EXPECT_FALSE(ctl("stick").pressed);
  world.run(1);
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);

  // The next thumb places it afresh.
  touch.touchDown(2, 150, 600);
  EXPECT_EQ(ctl("stick").center, Vec2(150, 600));
}

TEST_F(TouchTest, StickGivesDirectionAndMagnitudePastTheDeadZone) {
  const float r = stickRadius();
  const float dz = touch.layout().stick->deadZone;
  struct Case {
    Vec2 offset;  // in stick radii, screen axes (y down)
    Vec2 expected;
  };
  const float half = (0.5f - dz) / (1.0f - dz);
  const float diag = 1.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {{0, -1}, {0, 1}},         // up the screen: forward
      {{1, 0}, {1, 0}},          // right
      {{-0.5f, 0}, {-half, 0}},  // half left, rescaled past the dead zone
      {{0, 3}, {0, -1}},         // far past the rim: full back
      {{1, -1}, {diag, diag}},   // diagonal beyond the rim keeps its direction
      {{dz * 0.9f, 0}, {0, 0}},  // inside the dead zone
      {{0, -dz * 0.5f}, {0, 0}},
  };
  for (const auto& c : cases) {
    touch.touchDown(1, 320, 400);
    touch.touchMove(1, 320 + c.offset.x * r, 400 + c.offset.y * r);
    world.run(1);
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset.x << "," << c.offset.y);
    EXPECT_NEAR(input.getAxisRaw("Horizontal"), c.expected.x, 1e-4f);
    EXPECT_NEAR(input.getAxisRaw("Vertical"), c.expected.y, 1e-4f);
    // The knob stays on the rim however far the thumb goes.
    EXPECT_LE(glm::length(ctl("stick").knob - ctl("stick").center), r + 1e-3f);
    touch.touchUp(1, 0, 0);
  }
}

TEST_F(TouchTest, MoveLookAndFireAtOnce) {
  const Vec2 fire = ctl("fire").center;
  touch.touchDown(1, 250, 450);        // move thumb
  touch.touchDown(2, 900, 200);        // look thumb (no button there)
  touch.touchDown(3, fire.x, fire.y);  // fire finger
  touch.touchMove(1, 250, 450 - stickRadius());
  touch.touchMove(2, 940, 200);
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 1.0f);
  EXPECT_GT(input.getAxis("Mouse X"), 0.0f);
  EXPECT_TRUE(input.getButton("Fire1"));
  EXPECT_EQ(touch.fingerCount(), 3);

  // Lifting the look finger leaves moving and firing alone.
  touch.touchUp(2, 940, 200);
  world.run(1);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 1.0f);
  EXPECT_TRUE(input.getButton("Fire1"));
  EXPECT_FALSE(input.getButtonUp("Fire1"));
}

TEST_F(TouchTest, AFingerThatStartsOnFireAlsoLooksButOtherButtonsDoNot) {
  const Vec2 fire = ctl("fire").center;
  touch.touchDown(1, fire.x, fire.y);
  touch.touchMove(1, fire.x - 64, fire.y + 32);  // sliding off the button keeps it held
  world.run(1);
  EXPECT_TRUE(input.getButton("Fire1"));
  const float perPixel = touch.layout().lookPerPixel;
  EXPECT_NEAR(input.getAxis("Mouse X"), -64 * perPixel, 1e-4f);
  EXPECT_NEAR(input.getAxis("Mouse Y"), -32 * perPixel, 1e-4f);  // dragging down looks down
  touch.touchUp(1, fire.x - 64, fire.y + 32);

  const Vec2 jump = ctl("jump").center;
  touch.touchDown(2, jump.x, jump.y);
  touch.touchMove(2, jump.x - 80, jump.y - 40);
  world.run(1);
  EXPECT_TRUE(input.getButton("Jump"));
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.getAxis("Mouse Y"), 0.0f);
}

TEST_F(TouchTest, ATouchTheUiClaimedIsIgnoredForItsWholeLife) {
  const Vec2 fire = ctl("fire").center;
  touch.touchDown(1, fire.x, fire.y, /*overUi*/ true);
  touch.touchDown(2, 200, 450, /*overUi*/ true);
  touch.touchMove(1, fire.x - 100, fire.y);
  touch.touchMove(2, 200, 450 - stickRadius());
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire1"));
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);
  EXPECT_FALSE(ctl("fire").pressed);
  EXPECT_FALSE(ctl("stick").pressed);
  EXPECT_EQ(touch.fingerCount(), 0);

  // A real finger on the same button works, and the claimed finger's up does not lift it.
  touch.touchDown(3, fire.x, fire.y);
  touch.touchUp(1, fire.x, fire.y);
  world.run(1);
  EXPECT_TRUE(input.getButton("Fire1"));
}

TEST_F(TouchTest, LookTurnsTheSameForTheSameShareOfTheScreenAtAnyResolution) {
  // Half the reference width (640) is 30 look units: 90° at sensitivity 3.
  for (Vec2 screen : {Vec2(1280, 720), Vec2(1920, 1080), Vec2(2400, 1080)}) {
    touch.setScreenSize(screen.x, screen.y);
    const float s = screen.y / 720.0f;
    const float x0 = screen.x - 10 * s, y0 = 60 * s;  // top right, clear of the buttons
    touch.touchDown(1, x0, y0);
    // A swipe leftward in several moves (crossing into the move side changes nothing), its
    // last stretch reported only by the up.
    touch.touchMove(1, x0 - 200 * s, y0);
    touch.touchMove(1, x0 - 500 * s, y0 + 10 * s);
    touch.touchUp(1, x0 - 640 * s, y0);
    world.run(1);
    SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
    EXPECT_NEAR(input.getAxis("Mouse X"), -30.0f, 1e-3f);
    EXPECT_NEAR(input.getAxis("Mouse Y"), 0.0f, 1e-3f);
    world.run(1);
    EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);  // look is per frame, not remembered
  }
}

TEST_F(TouchTest, ButtonsStayUnderTheThumbsOnWiderScreens) {
  // 16:9 and 21:9 at two heights: each button keeps its distance from its own edge in
  // reference units, and a touch there presses it.
  const auto& entry = touch.layout();
  for (Vec2 screen : {Vec2(1280, 720), Vec2(1680, 720), Vec2(1920, 1080), Vec2(2520, 1080)}) {
    touch.setScreenSize(screen.x, screen.y);
    const float s = screen.y / 720.0f;
    SCOPED_TRACE(::testing::Message() << screen.x << "x" << screen.y);
    const auto& fire = ctl("fire");
    EXPECT_NEAR((screen.x - fire.center.x) / s, 170.0f, 1e-3f);
    EXPECT_NEAR(fire.center.y / s, 500.0f, 1e-3f);
    EXPECT_NEAR(fire.radius / s, 85.0f, 1e-3f);
    EXPECT_NEAR(ctl("run").center.x / s, 110.0f, 1e-3f);  // left-anchored: from the left edge
    for (std::size_t i = 0; i < entry.buttons.size(); ++i) {
      const auto& c = touch.controls()[i + 1];
      EXPECT_GE(c.center.x - c.radius, 0.0f) << c.name;
      EXPECT_LE(c.center.x + c.radius, screen.x) << c.name;
    }
    touch.touchDown(1, fire.center.x, fire.center.y);
    world.run(1);
    EXPECT_TRUE(input.getButton("Fire1"));
    touch.touchUp(1, fire.center.x, fire.center.y);
    world.run(1);
  }
}

TEST_F(TouchTest, EveryButtonDrivesItsNameAndOnlyThat) {
  struct Case {
    const char* control;
    const char* button;  // or null for a key
    Key key;
  };
  const Case cases[] = {
      {"fire", "Fire1", Key::Unknown},    {"jump", "Jump", Key::Unknown},
      {"crouch", "Crouch", Key::Unknown}, {"reload", "Reload", Key::Unknown},
      {"melee", "Melee", Key::Unknown},   {"throwGrenade", "ThrowGrenade", Key::Unknown},
      {"grenadeCharge", nullptr, Key::K}, {"switchWeapon", nullptr, Key::LeftBracket},
  };
  const char* allButtons[] = {"Jump", "Crouch", "Fire1", "Fire2", "Aim", "Reload", "Melee", "ThrowGrenade"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Vec2 p = ctl(c.control).center;
    touch.touchDown(1, p.x, p.y);
    world.run(1);
    for (const char* b : allButtons) EXPECT_EQ(input.getButton(b), c.button && std::string(b) == c.button) << b;
    EXPECT_EQ(input.getKey(Key::K), c.key == Key::K);
    EXPECT_EQ(input.getKey(Key::LeftBracket), c.key == Key::LeftBracket);
    if (c.key != Key::Unknown) {
      EXPECT_TRUE(input.getKeyDown(c.key));
    }
    touch.touchUp(1, p.x, p.y);
    world.run(1);
    if (c.key != Key::Unknown) {
      EXPECT_TRUE(input.getKeyUp(c.key));
    }
  }
}

TEST_F(TouchTest, AQuickTapStillPressesForOneFrame) {
  tap(1, ctl("switchWeapon").center);
  world.run(1);
  EXPECT_TRUE(input.getKeyDown(Key::LeftBracket));
  world.run(1);
  EXPECT_TRUE(input.getKeyUp(Key::LeftBracket));
  world.run(1);
  EXPECT_FALSE(input.getKey(Key::LeftBracket));
}

TEST_F(TouchTest, AimTogglesAndRunSwitchesOffWhenTheMoveThumbLifts) {
  tap(1, ctl("aim").center);
  world.run(3);
  EXPECT_TRUE(input.getButton("Aim"));
  EXPECT_TRUE(ctl("aim").pressed);
  tap(1, ctl("aim").center);
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Aim"));
  EXPECT_FALSE(ctl("aim").pressed);

  touch.touchDown(2, 300, 520);  // move thumb
  tap(3, ctl("run").center);
  world.run(2);
  EXPECT_TRUE(input.getButton("Fire2"));
  touch.touchUp(2, 300, 520);
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Fire2"));
  EXPECT_FALSE(ctl("run").pressed);
}

TEST_F(TouchTest, ASecondThumbOnTheMoveSideDoesNotTakeTheStick) {
  touch.touchDown(1, 300, 450);
  touch.touchDown(2, 100, 650);
  touch.touchMove(2, 100 + stickRadius(), 650);
  world.run(1);
  EXPECT_EQ(ctl("stick").center, Vec2(300, 450));
  EXPECT_EQ(input.getAxisRaw("Horizontal"), 0.0f);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
}

TEST_F(TouchTest, ALostUpOrAResizeLetsFingersGo) {
  const Vec2 fire = ctl("fire").center;
  touch.touchDown(1, fire.x, fire.y);
  touch.touchDown(1, 900, 100);  // same id again: the fire touch's up never came
  EXPECT_EQ(touch.fingerCount(), 1);
  EXPECT_FALSE(ctl("fire").pressed);
  world.run(2);  // the fire touch was real, so it reads as a tap: held one frame, then up
  EXPECT_TRUE(input.getButtonUp("Fire1"));

  touch.touchDown(2, 300, 450);
  touch.touchMove(2, 300, 450 - stickRadius());
  touch.setScreenSize(2400, 1080);
  EXPECT_EQ(touch.fingerCount(), 0);
  world.run(1);
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);
  // A broken size is refused and the layout kept.
  touch.setScreenSize(0, std::nanf(""));
  EXPECT_EQ(touch.screenSize(), Vec2(2400, 1080));
}

TEST_F(TouchTest, SwitchedOffControlsIgnoreTouches) {
  const Vec2 fire = ctl("fire").center;
  touch.touchDown(1, fire.x, fire.y);
  world.run(1);
  touch.setEnabled(false);
  EXPECT_FALSE(ctl("fire").pressed);
  touch.touchDown(2, fire.x, fire.y);
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Fire1"));
  touch.setEnabled(true);
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire1"));
}

TEST_F(TouchTest, AMirroredLayoutMovesEveryControlAndTheMoveSideToTheOtherEdge) {
  engine::TouchLayout mirrored = touch.layout();
  mirrored.mirror();
  // The plain image: with the HUD's bars kept clear, the pause's image is pulled off the health bar.
  mirrored.keepClear.clear();
  TouchControls left(mirrored);
  left.setScreenSize(1280, 720);
  for (const auto& c : touch.controls()) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(left.control(c.name)->center.x, 1280.0f - c.center.x);
    EXPECT_FLOAT_EQ(left.control(c.name)->center.y, c.center.y);
  }
  // A thumb on the right places the stick; one on the left looks.
  left.touchDown(1, 1000, 520);
  EXPECT_TRUE(left.control("stick")->pressed);
  EXPECT_EQ(left.control("stick")->center, Vec2(1000, 520));
  left.touchDown(2, 500, 200);
  EXPECT_EQ(left.fingerCount(), 2);
  EXPECT_EQ(left.control("stick")->center, Vec2(1000, 520)) << "the second finger did not take the stick";
  EXPECT_TRUE(left.lookZone().contains({500, 200}));
  EXPECT_FALSE(left.stickZone().contains({500, 200}));
  // Mirroring twice is the layout as it was.
  mirrored.mirror();
  TouchControls again(mirrored);
  again.setScreenSize(1280, 720);
  EXPECT_EQ(again.control("fire")->center, ctl("fire").center);
}

TEST_F(TouchTest, AControlPlacedForAWideScreenStaysWholeOnANarrowOne) {
  engine::TouchLayout wide = touch.layout();
  wide.buttons.front().anchor = engine::TouchAnchor::Left;
  wide.buttons.front().position = {1270.0f, 715.0f};  // fine at 21:9, past the edge of 16:9 and 4:3
  for (Vec2 screen : {Vec2(1280, 720), Vec2(1024, 768), Vec2(2520, 1080)}) {
    TouchControls t(wide);
    t.setScreenSize(screen.x, screen.y);
    const engine::TouchControl& fire = *t.control(wide.buttons.front().name);
    SCOPED_TRACE(screen.x);
    EXPECT_LE(fire.center.x + fire.radius, screen.x + 0.01f);
    EXPECT_LE(fire.center.y + fire.radius, screen.y + 0.01f);
    EXPECT_EQ(t.buttonAt(fire.center), &fire);
  }
}

}  // namespace
