// Gyro aiming as a source, and which kind of device moved the look.
#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/input/gamepad.h"
#include "engine/input/gyro.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/world.h"
#include "engine/ui/modal.h"

namespace {

using engine::Axis;
using engine::InputDevice;

struct GyroTest : ::testing::Test {
  engine::World world{1};
  engine::Input& input = world.system<engine::Input>();
  engine::Gyro& gyro = input.addSource<engine::Gyro>();
  static constexpr float kDt = 1.0f / 60.0f;
  // The look units one frame at `radPerSecond` gives at sensitivity 1.
  static float units(float radPerSecond) {
    return radPerSecond * kDt * engine::kRadToDeg * engine::Gyro::kUnitsPerDegree;
  }
};

TEST_F(GyroTest, OffUntilSwitchedOnThenAddsTheTurnToTheLookAxes) {
  EXPECT_FALSE(gyro.enabled()) << "off by default";
  gyro.rate(1.0f, 0.5f);
  world.run(1, kDt);
  EXPECT_FLOAT_EQ(input.getAxis(Axis::MouseX), 0.0f);

  gyro.setEnabled(true);
  struct Case {
    float yaw, pitch, sensitivity;
    bool invert;
  };
  for (const Case c : {Case{1.0f, 0.5f, 1.0f, false}, Case{-2.0f, 0.0f, 2.5f, false}, Case{0.0f, 0.8f, 1.0f, true},
                       Case{0.01f, -0.01f, 1.0f, false}}) {
    gyro.sensitivity = c.sensitivity;
    gyro.invertY = c.invert;
    gyro.rate(c.yaw, c.pitch);
    world.run(1, kDt);
    const float yaw = std::abs(c.yaw) > gyro.restRate ? units(c.yaw) * c.sensitivity : 0.0f;
    const float pitch = std::abs(c.pitch) > gyro.restRate ? units(c.pitch) * c.sensitivity * (c.invert ? -1 : 1) : 0.0f;
    EXPECT_NEAR(input.getAxis(Axis::MouseX), yaw, 1e-6f) << c.yaw;
    EXPECT_NEAR(input.getAxis(Axis::MouseY), pitch, 1e-6f) << c.pitch;
  }
  // A reading holds until the next: a steady turn adds every frame.
  gyro.sensitivity = 1.0f;
  gyro.rate(1.0f, 0.0f);
  world.run(1, kDt);
  world.run(1, kDt);
  EXPECT_NEAR(input.getAxis(Axis::MouseX), units(1.0f), 1e-6f);
  // Switched off, it lets go: switched on again it waits for a new reading.
  gyro.setEnabled(false);
  gyro.setEnabled(true);
  world.run(1, kDt);
  EXPECT_FLOAT_EQ(input.getAxis(Axis::MouseX), 0.0f);
}

TEST_F(GyroTest, IgnoredWhileAModalPanelShows) {
  gyro.setEnabled(true);
  engine::GameObject* pause = world.createObject("Pause");
  pause->addComponent<engine::ui::Modal>();
  world.run(1, kDt);
  ASSERT_TRUE(engine::ui::modalShown(world));
  gyro.rate(2.0f, 2.0f);
  world.run(1, kDt);
  EXPECT_FLOAT_EQ(input.getAxis(Axis::MouseX), 0.0f);
  EXPECT_FLOAT_EQ(input.getAxis(Axis::MouseY), 0.0f);
  EXPECT_FALSE(input.lookMovedBy(InputDevice::gyro));
  pause->setActive(false);
  world.run(1, kDt);
  EXPECT_NEAR(input.getAxis(Axis::MouseX), units(2.0f), 1e-6f);
}

TEST_F(GyroTest, TheLookKnowsWhichKindOfDeviceMovedIt) {
  auto& mouse = input.addSource<engine::KeyboardMouse>();
  auto& pad = input.addSource<engine::Gamepad>();
  auto& script = input.addSource<engine::ScriptedInput>();
  world.run(1, kDt);
  EXPECT_EQ(input.lastLookDevice(), InputDevice::other) << "nothing has moved it";

  pad.axis(engine::gamepad::kAxisRightX, 1.0f);
  world.run(1, kDt);
  EXPECT_TRUE(input.lookMovedBy(InputDevice::gamepad));
  EXPECT_FALSE(input.lookMovedBy(InputDevice::mouse));
  EXPECT_EQ(input.lastLookDevice(), InputDevice::gamepad);
  // The stick held and the mouse moved in the same frame: the mouse counts.
  mouse.mouseMotion(5.0f, 0.0f);
  world.run(1, kDt);
  EXPECT_TRUE(input.lookMovedBy(InputDevice::gamepad));
  EXPECT_TRUE(input.lookMovedBy(InputDevice::mouse));
  EXPECT_EQ(input.lastLookDevice(), InputDevice::mouse);
  // Let go of everything: the last kind stays, nothing moved it this frame.
  pad.axis(engine::gamepad::kAxisRightX, 0.0f);
  world.run(1, kDt);
  EXPECT_FALSE(input.lookMovedBy(InputDevice::mouse));
  EXPECT_EQ(input.lastLookDevice(), InputDevice::mouse);
  // Movement alone is not look.
  script.setAxis(Axis::Horizontal, 1.0f);
  world.run(1, kDt);
  EXPECT_EQ(input.lastLookDevice(), InputDevice::mouse);
  script.setAxis(Axis::MouseX, 0.3f);
  world.run(1, kDt);
  EXPECT_EQ(input.lastLookDevice(), InputDevice::script);
}

}  // namespace
