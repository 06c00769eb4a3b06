// The two look behaviours: sensitivities, wrap and clamp, idle sway, recoil, the start
// facing, and the ladder's line as the Ladder volume reports it.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/player/ladder.h"
#include "player_fixture.h"

namespace player_test {
namespace {

// Exercises turning, pitching and ladder geometry by feeding scripted axis values to a spawned
// player, stepping frames, and comparing the stored angles with the facing the objects really
// take. Stored angles may wrap while the facing may lag behind them, so yaw is compared as the
// shortest gap between two angles. Most tests run one frame after the spawn before touching
// anything, so that the components have started. The ladder tests call the trigger handlers
// directly and read what lands on the player controller.
float yawOf(const engine::GameObject& o) { return engine::toEulerDegrees(o.localRotation()).y; }
// The camera holder's pitch as the look angle reads it: positive up.
float lookUpOf(const engine::GameObject& o) { return -engine::wrapAngle(engine::toEulerDegrees(o.localRotation()).x); }
float angleGap(float a, float b) { return std::abs(engine::deltaAngle(a, b)); }

// Mouse X of 2 at sensitivity 6 gives 12 degrees a frame, so 50 frames make 600, which is the same
// facing as 240. Only a wrap keeps the stored angle inside its limits without stopping the turn.
TEST_F(PlayerTest, YawWrapsPastAFullTurnAndTheBodyKeepsTurning) {
  spawn(kOpen);
  frames(1);
  input.setAxis("Mouse X", 2);  // 12 degrees a frame
  float previousYaw = yawOf(*player);
  for (int i = 0; i < 50; ++i) {
    frames(1);
    ASSERT_GE(body->rotationX, body->minimumX);
    ASSERT_LE(body->rotationX, body->maximumX);
    // Always turning right, never swinging back the long way round.
    const float yaw = yawOf(*player);
    EXPECT_GT(engine::deltaAngle(previousYaw, yaw), 0.0f) << "frame " << i;
    previousYaw = yaw;
  }
  // 600 degrees in all.
  EXPECT_LT(angleGap(body->rotationX, 600.0f), 1e-3f);
  input.setAxis("Mouse X", 0);
  // The stored angle is checked at once, but the body gets a second without input to finish
  // turning, and a looser tolerance.
  seconds(1.0f);
  EXPECT_LT(angleGap(yawOf(*player), 600.0f), 0.1f);
}

// The order shows at 365 with limits of ±70: wrapping first gives 5, while clamping first would
// give 70.
TEST(LookAngles, WrapHappensBeforeTheClamp) {
  EXPECT_FLOAT_EQ(game::playerrotate::ClampAngle(361.0f, -360.0f, 360.0f), 1.0f);
  EXPECT_FLOAT_EQ(game::playerrotate::ClampAngle(-365.0f, -360.0f, 360.0f), -5.0f);
  EXPECT_FLOAT_EQ(game::camerarotate::ClampAngle(365.0f, -70.0f, 70.0f), 5.0f);
  EXPECT_FLOAT_EQ(game::camerarotate::ClampAngle(100.0f, -70.0f, 70.0f), 70.0f);
  EXPECT_FLOAT_EQ(game::camerarotate::ClampAngle(-100.0f, -70.0f, 70.0f), -70.0f);
}

TEST_F(PlayerTest, PitchStaysWithinLimitsAndRecoilAtTheTopIsTakenBack) {
  spawn(kOpen);
  frames(1);
  const float sway = 0.0101f;  // the most one frame's sway can add after the clamp
  // The downward pass starts from the upper limit, so the two passes sweep the whole range.
  for (float push : {100.0f, -100.0f}) {
    input.setAxis("Mouse Y", push);
    for (int i = 0; i < 60; ++i) {
      frames(1);
      ASSERT_LE(look->rotationY, look->maximumY + sway);
      ASSERT_GE(look->rotationY, look->minimumY - sway);
    }
    const float limit = push > 0 ? look->maximumY : look->minimumY;
    EXPECT_NEAR(look->rotationY, limit, sway);
    EXPECT_NEAR(lookUpOf(*camera), limit, 0.1f);
  }
  // Kicked past the top, the next frame's clamp takes it back.
  input.setAxis("Mouse Y", 100);
  // The loop ended at the lower limit, so the view has to be pushed back to the top before the
  // kick.
  frames(2);
  look->dorecoil(30);
  // No frame has run since the kick, so the angle may stand above the limit here. The clamp
  // belongs to the frame update, not to dorecoil.
  EXPECT_GT(look->rotationY, look->maximumY + 5.0f);
  frames(1);
  EXPECT_LE(look->rotationY, look->maximumY + sway);
}

struct AimCase {
  const char* name;
  bool aim;
  float sensitivity;
  bool sways;
};
// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes.
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class AimLookTest : public PlayerTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimLookTest, AimLowersBothSensitivitiesAndStopsTheSway) {
  const AimCase& c = GetParam();
  spawn(kOpen);
  // Held before the first frame, so the aiming sensitivity is already in force when the baselines
  // below are read.
  if (c.aim) input.hold("Aim");
  frames(1);
  const float x0 = body->rotationX, y0 = look->rotationY;
  input.setAxis("Mouse X", 1);
  input.setAxis("Mouse Y", 1);
  frames(1);
  EXPECT_FLOAT_EQ(body->sensitivityX, c.sensitivity);
  EXPECT_FLOAT_EQ(look->sensitivityY, c.sensitivity);
  EXPECT_FLOAT_EQ(body->rotationX - x0, c.sensitivity);
  // Yaw must match exactly, but pitch also picks up one frame of sway, at most 0.01, hence the
  // wider tolerance.
  EXPECT_NEAR(look->rotationY - y0, c.sensitivity, 0.011f);

  // No input for two seconds: only the sway moves the pitch.
  input.setAxis("Mouse X", 0);
  input.setAxis("Mouse Y", 0);
  const float y1 = look->rotationY;
  seconds(2.0f);
  if (c.sways) {
    EXPECT_FLOAT_EQ(look->idleSway, 0.01f);
    // Two seconds are 120 frames, so a sway of at most 0.01 a frame can add up to 1.2 degrees,
    // just inside the upper bound.
    EXPECT_GT(look->rotationY - y1, 0.3f) << "the sway drifts the view by about a degree";
    EXPECT_LT(look->rotationY - y1, 1.5f);
  } else {
    EXPECT_FLOAT_EQ(look->idleSway, 0.0f);
    EXPECT_FLOAT_EQ(look->rotationY, y1);
  }
}

INSTANTIATE_TEST_SUITE_P(Player, AimLookTest,
                         ::testing::Values(AimCase{"Normal", false, 6, true}, AimCase{"Aiming", true, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two yaw checks bracket the four seconds, one at about 3.5 and one at about 4.5. The facing
// then reads 6 + 90 = 96 while rotationX stays 6, so the start facing is added to the look angle
// and not stored in it.
TEST_F(PlayerTest, StartFacingArrivesAfterFourSecondsOnTopOfEarlierLook) {
  spawn(kOpen);
  frames(1);
  // As the wave manager sends it.
  player->broadcastMessage("SetStartAngles", Vec3(0, 90, 0));
  EXPECT_EQ(body->startAngles, Vec3(0, 90, 0));
  input.setAxis("Mouse X", 1);
  frames(1);
  input.setAxis("Mouse X", 0);
  seconds(3.5f);
  EXPECT_LT(angleGap(yawOf(*player), 6.0f), 0.1f) << "before the start facing, turning from the placed facing";
  seconds(1.0f);
  EXPECT_LT(angleGap(yawOf(*player), 96.0f), 0.1f);
  EXPECT_FLOAT_EQ(body->rotationX, 6.0f);
}

// Three held frames go true, false, true, and the fourth goes back to false. A flag that flipped
// once per press would still be true there.
TEST_F(PlayerTest, EscapeFlipsTheCursorFlagEveryFrameItIsHeld) {
  spawn(kOpen);
  frames(1);
  input.holdKey(engine::Key::Escape);
  frames(3);
  EXPECT_TRUE(body->stop);
  EXPECT_TRUE(look->stop);
  frames(1);
  EXPECT_FALSE(body->stop);
  input.releaseKey(engine::Key::Escape);
  frames(3);
  EXPECT_FALSE(body->stop);
  EXPECT_FALSE(look->stop);
}

struct LadderCase {
  const char* name;
  Vec3 bottom, top;
  float climberY;
  Vec3 expectPoint;
};
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class LadderLineTest : public PlayerTest, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(LadderLineTest, ReportsThePointOfTheLineAtTheClimbersHeight) {
  const LadderCase& c = GetParam();
  spawn(Vec3(50, 0, 50));
  engine::GameObject* volume = world.createObject("Ladder");
  // Half a turn points the volume's forward along -Z, so the expected ladderforward is +Z.
  volume->setEulerAngles(Vec3(0, 180, 0));
  engine::GameObject* bottom = world.createObject("Bottom", volume);
  engine::GameObject* top = world.createObject("Top", volume);
  bottom->setPosition(c.bottom);
  top->setPosition(c.top);
  auto* ladder = volume->addComponent<game::Ladder>();
  ladder->ladderBottom = bottom;
  ladder->ladderTop = top;
  // The ladder works out its direction in this frame, so both ends have to be assigned before it.
  frames(1);
  EXPECT_LT(glm::length(ladder->direction - glm::normalize(c.top - c.bottom)), 1e-5f);

  // x and z lie off every line in the table, so the right point can only come from the height. No
  // frame runs afterwards that could move the player.
  player->setPosition(Vec3(-3, c.climberY, 7));
  ladder->onTriggerStay(*capsule);
  EXPECT_TRUE(pc->climbladder);
  EXPECT_LT(glm::length(pc->ladderposition - c.expectPoint), 1e-4f)
      << pc->ladderposition.x << ", " << pc->ladderposition.y << ", " << pc->ladderposition.z;
  EXPECT_LT(glm::length(pc->climbdirection - ladder->direction), 1e-6f);
  EXPECT_LT(glm::length(pc->ladderforward - Vec3(0, 0, 1)), 1e-5f) << "faces against the volume's forward";

  ladder->onTriggerExit(*capsule);
  EXPECT_FALSE(pc->climbladder);
}

// In the raised case a climber at height 3 is (3 - 1) / (5 - 1) = 0.5 of the way up, which gives
// (2, 3, 1). Starting at y = 1 catches a formula that forgets to subtract the bottom's height.
INSTANTIATE_TEST_SUITE_P(
    Player, LadderLineTest,
    ::testing::Values(LadderCase{"Vertical", Vec3(2, 0, 3), Vec3(2, 4, 3), 1.5f, Vec3(2, 1.5f, 3)},
                      LadderCase{"LeaningAlongZ", Vec3(0, 0, 0), Vec3(0, 4, 2), 2.0f, Vec3(0, 2, 1)},
                      LadderCase{"LeaningAlongXRaised", Vec3(1, 1, 1), Vec3(3, 5, 1), 3.0f, Vec3(2, 3, 1)},
                      LadderCase{"LeaningDiagonally", Vec3(0, 0, 0), Vec3(3, 2, 4), 1.0f, Vec3(1.5f, 1, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, LadderIgnoresOthersAndRefusesAFlatLine) {
  spawn(Vec3(50, 0, 50));
  engine::GameObject* volume = world.createObject("Ladder");
  engine::GameObject* bottom = world.createObject("Bottom", volume);
  engine::GameObject* top = world.createObject("Top", volume);
  top->setPosition(Vec3(0, 3, 0));
  auto* ladder = volume->addComponent<game::Ladder>();
  ladder->ladderBottom = bottom;
  ladder->ladderTop = top;
  frames(1);

  player->setTag("Untagged");
  ladder->onTriggerStay(*capsule);
  EXPECT_FALSE(pc->climbladder);
  // The tag is restored so that the flat ladder below is refused for its own shape and not for the
  // tag.
  player->setTag("Player");

  engine::GameObject* flatVolume = world.createObject("FlatLadder");
  engine::GameObject* flatBottom = world.createObject("Bottom", flatVolume);
  engine::GameObject* flatTop = world.createObject("Top", flatVolume);
  // Both ends sit at height 0, so no height can pick out a point on the line.
  flatTop->setPosition(Vec3(3, 0, 0));
  // Capturing starts before the component exists, so the single error expected from its first
  // frame is counted.
  engine::LogCapture log;
  auto* flat = flatVolume->addComponent<game::Ladder>();
  flat->ladderBottom = flatBottom;
  flat->ladderTop = flatTop;
  frames(1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "FlatLadder"), 1);
  flat->onTriggerStay(*capsule);
  EXPECT_FALSE(pc->climbladder);
}

}  // namespace
}  // namespace player_test
