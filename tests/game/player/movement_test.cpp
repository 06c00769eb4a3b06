// Movement on the headless loop: jumping, running, crouching, ladders and the footstep loops.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace player_test {
namespace {

// Drives the player controller through scripted buttons and axes on fixed frames, then checks
// position, state flags, capsule size and audio against what each input should cause. A test
// spawns the player first, since that fills the pointers it reads, and usually lands and waits
// until jumping is allowed again before it acts. Tables of cases cover running, crouching and
// footsteps, while jumping, climbing and the takeoff and landing sounds are followed frame by
// frame. This first test records each change of the grounded state and measures the wait between a
// landing and the next takeoff.
TEST_F(PlayerTest, HeldJumpTakesOffOnceEveryIntervalCountedFromLanding) {
  spawn(kOpen);
  input.hold("Jump");
  std::vector<double> takeoffs, landings;
  // Starting as airborne makes the drop from the spawn height count as the first landing, which
  // the first jump is measured against.
  bool wasGrounded = false;
  for (int i = 0; i < 60 * 8; ++i) {
    frames(1);
    const bool grounded = capsule->isGrounded();
    if (wasGrounded && !grounded) takeoffs.push_back(now());
    if (!wasGrounded && grounded) landings.push_back(now());
    wasGrounded = grounded;
  }
  // Four jumps need 4 x 1.5 = 6 seconds of waiting, which leaves 2 of the 8 for the spawn drop and
  // three flights.
  ASSERT_GE(takeoffs.size(), 4u) << "holding Jump should keep jumping";
  // The first jump waits for the initial nextjump (1.2 s) and for 1.5 s after the spawn's landing.
  ASSERT_FALSE(landings.empty());
  constexpr double kClockNoise = 1e-4;  // game time is a sum of float frame times
  EXPECT_GE(takeoffs[0], landings[0] + pc->jumpinterval - kClockNoise);
  for (std::size_t k = 1; k < takeoffs.size(); ++k) {
    // The landing just before this takeoff.
    double landed = -1;
    // Landings are in time order, so the last one that passes the test is the nearest before this
    // takeoff.
    for (double l : landings)
      if (l < takeoffs[k]) landed = l;
    // Fails if no landing was seen between two takeoffs, which would make the wait below
    // meaningless.
    ASSERT_GT(landed, takeoffs[k - 1]);
    const double wait = takeoffs[k] - landed;
    EXPECT_GE(wait, pc->jumpinterval - kClockNoise) << "jump " << k << " came early";
    // A jump can only start on a frame, so it may come up to one frame after the interval ends.
    // The other half frame is slack.
    EXPECT_LE(wait, pc->jumpinterval + 1.5 * kFrame) << "jump " << k << " came late";
  }
}

struct RunCase {
  const char* name;
  float vertical, horizontal;
  bool crouched, respondsToInput;
  bool expectRunning;
  float expectSpeed;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunTest : public PlayerTest, public ::testing::WithParamInterface<RunCase> {};

// Running needs Fire2, forward input and a standing player together. Speed is taken from the
// distance covered on the ground, so the flag and the real motion are checked separately.
TEST_P(RunTest, Fire2RunsOnlyMovingForwardAndStanding) {
  const RunCase& c = GetParam();
  spawn(kOpen);
  pc->respondstoInput = c.respondsToInput;
  land();
  if (c.crouched) {
    tap("Crouch");
    frames(1);
    ASSERT_TRUE(pc->crouching);
  }
  input.hold("Fire2");
  input.setAxis("Vertical", c.vertical);
  input.setAxis("Horizontal", c.horizontal);
  // The first half second lets the pace settle, and only the second half is measured.
  seconds(0.5f);
  const Vec3 from = player->position();
  seconds(0.5f);
  const float measured = glm::length(flat(player->position() - from)) / 0.5f;
  EXPECT_EQ(pc->running, c.expectRunning);
  // The fixed 0.02 keeps a usable tolerance when the expected speed is 0. At 8 the margin is 0.42.
  EXPECT_NEAR(measured, c.expectSpeed, 0.05f * c.expectSpeed + 0.02f);
}

// Forward and sideways together still give 8, not 8 x 1.41, and a deflection of -0.3 still gives
// the full 4, so the input sets the direction but not the pace.
INSTANTIATE_TEST_SUITE_P(Player, RunTest,
                         ::testing::Values(RunCase{"Forward", 1, 0, false, true, true, 8},
                                           RunCase{"ForwardAndSideways", 1, 1, false, true, true, 8},
                                           RunCase{"Backward", -1, 0, false, true, false, 4},
                                           RunCase{"Sideways", 0, 1, false, true, false, 4},
                                           RunCase{"HalfDeflectionStillFullSpeed", -0.3f, 0, false, true, false, 4},
                                           RunCase{"CrouchedForward", 1, 0, true, true, false, 1},
                                           RunCase{"InputIgnored", 1, 0, false, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CrouchCase {
  const char* name;
  Vec3 at;
  bool crouchFirst;
  float backIntoCrawlSpace;  // seconds of walking backward after crouching
  bool jump;                 // act with a jump instead of a Crouch press
  bool expectCrouched;
};

void PrintTo(const CrouchCase& c, std::ostream* os) { *os << c.name; }

class CrouchTest : public PlayerTest, public ::testing::WithParamInterface<CrouchCase> {};

// Both a Crouch press and a jump can change the stance, and both are refused without headroom. The
// capsule, camera height and the run and climb permissions must all agree with the final stance.
TEST_P(CrouchTest, CrouchTogglesOnlyWithHeadroom) {
  const CrouchCase& c = GetParam();
  spawn(c.at);
  land();
  if (c.crouchFirst) {
    tap("Crouch");
    frames(1);
    ASSERT_TRUE(pc->crouching);
  }
  if (c.backIntoCrawlSpace > 0) {
    input.setAxis("Vertical", -1);
    // From z = -3, 4.5 seconds at the crouched pace of about 1 unit a second end near -7.5, past
    // the -6.5 needed.
    seconds(c.backIntoCrawlSpace);
    input.setAxis("Vertical", 0);
    ASSERT_LT(player->position().z, -6.5f) << "did not get under the crawl space";
  }
  seconds(2.0f);  // past nextjump, settled
  ASSERT_TRUE(capsule->isGrounded());
  const float groundY = player->position().y;
  if (c.jump) {
    input.press("Jump");
    frames(2);
    // Without this, a jump that never happened would pass the cases that expect the player to stay
    // crouched.
    EXPECT_GT(player->position().y, groundY + 0.01f) << "the jump itself must happen";
    EXPECT_EQ(pc->crouching, c.expectCrouched) << "decided in the jump frame";
  } else {
    tap("Crouch");
  }
  // Gives a jump time to land and the camera time to reach its new height before the exact checks.
  seconds(2.0f);
  EXPECT_EQ(pc->crouching, c.expectCrouched);
  EXPECT_FLOAT_EQ(capsule->height, c.expectCrouched ? pc->crouchHeight : pc->normalHeight);
  // A centre at half the height keeps the capsule's bottom at the player's feet in either stance.
  EXPECT_FLOAT_EQ(capsule->center.y, capsule->height * 0.5f);
  EXPECT_NEAR(camera->localPosition().y, c.expectCrouched ? pc->cameralowposition : pc->camerahighposition, 0.01f);
  EXPECT_EQ(pc->canrun, !c.expectCrouched);
  EXPECT_EQ(pc->canclimb, !c.expectCrouched);
}

// The overhang case starts standing and must stay standing, so the headroom rule also blocks
// crouching down, not just getting up.
INSTANTIATE_TEST_SUITE_P(
    Player, CrouchTest,
    ::testing::Values(CrouchCase{"CrouchesInTheOpen", kOpen, false, 0, false, true},
                      CrouchCase{"StandsUpInTheOpen", kOpen, true, 0, false, false},
                      CrouchCase{"NoCrouchUnderOverhang", kUnderOverhang, false, 0, false, false},
                      CrouchCase{"NoStandingInCrawlSpace", kBesideCrawlSpace, true, 4.5f, false, true},
                      CrouchCase{"JumpStandsUpInTheOpen", kOpen, true, 0, true, false},
                      CrouchCase{"JumpStaysCrouchedInCrawlSpace", kBesideCrawlSpace, true, 4.5f, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ClimbingFollowsTheLadderLineAndIgnoresSidewaysInput) {
  spawn(kBeforeLadder);
  land();
  seconds(1.6f);  // past nextjump
  input.setAxis("Vertical", 1);
  for (int i = 0; i < 60 && !pc->climbladder; ++i) frames(1);
  ASSERT_TRUE(pc->climbladder) << "walking into the ladder volume";
  frames(10);  // up against the block
  // climbladder may already be set at the foot. Climbing takes that flag and being off the ground
  // together.
  EXPECT_FALSE(pc->climbladder && !capsule->isGrounded()) << "standing at the foot is not climbing";

  // Leave the ground with the stick pushed forward and to the right, and the view turning.
  input.setAxis("Horizontal", 1);
  input.setAxis("Mouse X", 1);
  input.press("Jump");
  // These frames get the player off the ground first, so the rise below measures climbing only.
  frames(3);
  const float startY = player->position().y;
  seconds(1.0f);
  EXPECT_TRUE(body->climbing);
  EXPECT_NEAR(player->position().y - startY, pc->climbspeed * 1.0f, 0.15f);
  EXPECT_NEAR(player->position().x, 10.0f, 0.1f) << "sideways input moved the climber";
  EXPECT_NEAR(player->position().z, 9.4f, 0.1f) << "not held on the ladder line";
  // Mouse X of 1 would add 6 degrees a frame, so a yaw still at 0 shows that turning is locked
  // during the climb.
  EXPECT_FLOAT_EQ(body->rotationX, 0.0f);
  EXPECT_GT(glm::dot(player->forward(), Vec3(0, 0, 1)), 0.995f) << "the climber faces the ladder";
  ASSERT_NE(pc->myAudioSource.get(), nullptr);
  EXPECT_EQ(pc->myAudioSource->clip.name, "step_ladder");
  EXPECT_TRUE(pc->myAudioSource->isPlaying());

  // Off the top onto the block, running: the footstep loop follows the new speed instead of
  // carrying the climb loop on.
  input.setAxis("Horizontal", 0);
  input.setAxis("Mouse X", 0);
  input.hold("Fire2");
  // Leaving the volume is not enough, because the player may still be in the air above the block.
  // The loop waits for both, for at most four seconds.
  for (int i = 0; i < 60 * 4 && (pc->climbladder || !capsule->isGrounded()); ++i) frames(1);
  EXPECT_FALSE(pc->climbladder);
  ASSERT_TRUE(capsule->isGrounded());
  EXPECT_NEAR(player->position().y, 4.0f, 0.15f) << "on top of the block";
  // One more frame lets the body's climbing flag and the footstep loop react to the landing.
  frames(1);
  EXPECT_FALSE(body->climbing);
  EXPECT_TRUE(pc->running);
  EXPECT_EQ(pc->myAudioSource->clip.name, "step_run");
  EXPECT_TRUE(pc->myAudioSource->isPlaying());
  input.release("Fire2");
  input.setAxis("Vertical", 0);
  frames(1);

  // The body keeps facing the ladder's way and turns on from there.
  input.setAxis("Mouse X", 15);  // 90 degrees at the default sensitivity
  frames(1);
  input.setAxis("Mouse X", 0);
  seconds(1.0f);
  // A quarter turn right from the ladder's +Z ends at +X. Any yaw gathered during the climb would
  // show up here as an offset.
  EXPECT_GT(glm::dot(player->forward(), Vec3(1, 0, 0)), 0.99f);
}

struct LoopCase {
  const char* name;
  float vertical;
  bool run, crouched;
  const char* clip;  // null: the loop is silent
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class FootstepTest : public PlayerTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(FootstepTest, FootstepLoopFollowsTheSpeed) {
  const LoopCase& c = GetParam();
  spawn(kOpen);
  land();
  if (c.crouched) tap("Crouch");
  // Start at a walk, then change pace: the loop must switch with it.
  input.setAxis("Vertical", 1);
  seconds(0.3f);
  if (c.run) input.hold("Fire2");
  input.setAxis("Vertical", c.vertical);
  seconds(0.5f);
  engine::AudioSource& loop = *pc->myAudioSource;
  if (c.clip) {
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_TRUE(loop.loop);
    EXPECT_EQ(loop.clip.name, c.clip);
  } else {
    EXPECT_FALSE(loop.isPlaying());
  }
}

// Fire2 stays held in RunThenBackOff, but backward movement never runs, so the loop has to fall
// back to the walking clip.
INSTANTIATE_TEST_SUITE_P(Player, FootstepTest,
                         ::testing::Values(LoopCase{"Walk", 1, false, false, "step_walk"},
                                           LoopCase{"Run", 1, true, false, "step_run"},
                                           LoopCase{"RunThenBackOff", -1, true, false, "step_walk"},
                                           LoopCase{"Crouched", 1, false, true, "step_crouch"},
                                           LoopCase{"StandingStill", 0, false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, TakeoffAndLandingSounds) {
  spawn(kOpen);
  land();
  // Waits out the jump interval after landing, otherwise the press below would be ignored.
  seconds(2.0f);
  engine::AudioSource& loop = *pc->myAudioSource;
  engine::AudioSource& voice = *pc->myAudioSource2;
  // The spawn's own landing may already have played sounds, so only the increase from here on is
  // compared.
  const int loopShots = loop.oneShotCount(), voiceShots = voice.oneShotCount();
  input.press("Jump");
  frames(1);
  EXPECT_FALSE(capsule->isGrounded());
  EXPECT_EQ(loop.oneShotCount(), loopShots + 1) << "the jump sound";
  EXPECT_EQ(voice.oneShotCount(), voiceShots + 1) << "the leave-ground sound";
  int beforeLanding = voice.oneShotCount();
  for (int i = 0; i < 60 && !capsule->isGrounded(); ++i) {
    // Read again before every frame, so the comparison after the loop covers the landing frame
    // alone and not sounds from the flight.
    beforeLanding = voice.oneShotCount();
    frames(1);
  }
  ASSERT_TRUE(capsule->isGrounded());
  EXPECT_GT(voice.oneShotCount(), beforeLanding) << "the landing sound";
  // The loop stops on the landing frame, so now() is still the landing time that the 0.8 seconds
  // count from.
  EXPECT_NEAR(pc->nextcheck, now() + 0.8, 1e-3);
}

}  // namespace
}  // namespace player_test
