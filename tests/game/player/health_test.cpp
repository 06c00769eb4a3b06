// Hit points, the HUD they drive, hurt sounds, the pain flash and the failure routine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "player_fixture.h"

namespace player_test {

// Stands in for the vertical look to see what a boss hit sends it.
class RecoilProbe : public engine::Behaviour {
 public:
  // Holds each kick in the order it came, so a test can check both how many were sent and how
  // strong they were.
  std::vector<float> received;
  void dorecoil(float v) { received.push_back(v); }
};
// Registers the method under its name, so a call sent by name can find it on the probe.
ROTLINE_BEHAVIOUR(RecoilProbe) { t.method("dorecoil", &RecoilProbe::dorecoil); }

namespace {

const engine::Color kRed{1, 0, 0, 1};

// One hit on a fresh player: `stored` is the health the player starts with, and `text`, `bar` and
// `red` are what the HUD must show one frame after `damage` lands.
struct HudCase {
  const char* name;
  int stored;
  float damage;
  const char* text;
  float bar;
  bool red;
};
// gtest finds this overload by argument type and prints the case name in failures instead of the
// struct's raw bytes.
void PrintTo(const HudCase& c, std::ostream* os) { *os << c.name; }

class HudTest : public PlayerTest, public ::testing::WithParamInterface<HudCase> {};

// The label shows the hit points themselves followed by a percent sign, while the bar shows their
// share of the maximum. With 250 stored and a hit of 25 the label reads "225 %" and the bar stands
// at 225 / 250 = 0.9.
TEST_P(HudTest, LabelAndBarFollowTheHitPoints) {
  const HudCase& c = GetParam();
  spawn(kOpen, c.stored);
  frames(1);
  EXPECT_FLOAT_EQ(pc->maxHP, static_cast<float>(c.stored));
  EXPECT_EQ(healthText->text, std::to_string(c.stored) + " %");
  EXPECT_FLOAT_EQ(healthBar->value(), 1.0f);

  pc->ApplyDamage1(blow(c.damage));
  frames(1);
  EXPECT_EQ(healthText->text, c.text);
  EXPECT_NEAR(healthBar->value(), c.bar, 1e-5f);
  EXPECT_EQ(healthFill->color == kRed, c.red);

  // A revive refills the bar but leaves the fill as it was.
  pc->hitpoints = pc->maxHP;
  frames(1);
  EXPECT_FLOAT_EQ(healthBar->value(), 1.0f);
  EXPECT_EQ(healthFill->color == kRed, c.red);
}

// The red cases pin a strict limit: 20 of 100 is exactly one fifth and stays plain, 19 turns red.
// The fractional cases pin the label's rounding: 98.5 becomes 98 and 99.5 becomes 100, each the
// even neighbour, while the bar keeps the unrounded 0.985 and 0.995.
INSTANTIATE_TEST_SUITE_P(Player, HudTest,
                         ::testing::Values(HudCase{"HitForFive", 100, 5, "95 %", 0.95f, false},
                                           HudCase{"AtOneFifthNotYetRed", 100, 80, "20 %", 0.2f, false},
                                           HudCase{"BelowOneFifthRed", 100, 81, "19 %", 0.19f, true},
                                           HudCase{"HalfRoundsDownToEven", 100, 1.5f, "98 %", 0.985f, false},
                                           HudCase{"HalfRoundsUpToEven", 100, 0.5f, "100 %", 0.995f, false},
                                           HudCase{"AboveHalfRoundsUp", 100, 0.4f, "100 %", 0.996f, false},
                                           HudCase{"DownToZero", 100, 100, "0 %", 0.0f, true},
                                           HudCase{"UpgradedHealth", 250, 25, "225 %", 0.9f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rounding every half upward would turn 2.5 into 3; here 2.5 gives 2 and 3.5 gives 4.
TEST(HealthLabel, RoundsHalvesToEven) {
  EXPECT_EQ(game::healthLabel(100.0f), "100 %");
  EXPECT_EQ(game::healthLabel(2.5f), "2 %");
  EXPECT_EQ(game::healthLabel(3.5f), "4 %");
  EXPECT_EQ(game::healthLabel(0.2f), "0 %");
  EXPECT_EQ(game::healthLabel(10000.0f), "10000 %");
}

TEST_F(PlayerTest, FailureStartsOncePerLifeAndTheHudKeepsItsLastValues) {
  spawn(kOpen, 3);
  frames(1);
  EXPECT_EQ(healthText->text, "3 %");

  pc->ApplyDamage1(blow(5));
  // A full second spans many frames with the hit points below zero, so a failure call repeated
  // each frame would push the count past one.
  seconds(1.0f);
  EXPECT_FLOAT_EQ(pc->hitpoints, -2.0f);
  // 3 - 5 leaves -2, and below zero the HUD is no longer updated: label and bar stay as they were
  // before the hit.
  EXPECT_EQ(healthText->text, "3 %");
  EXPECT_FLOAT_EQ(healthBar->value(), 1.0f);
  EXPECT_TRUE(pc->gameFailCalled);
  EXPECT_EQ(hud->missionFailedCalls, 1);

  // Below zero: damage still counts and the flash still shows, the hurt sound stays silent.
  painFlash->gameObject().setActive(false);
  // Silences what the first hit may have started, so a playing voice afterwards could only come
  // from the second hit.
  pc->myAudioSource2->stop();
  pc->ApplyDamage1(blow(10));
  seconds(1.0f);
  EXPECT_FLOAT_EQ(pc->hitpoints, -12.0f);
  EXPECT_TRUE(painFlash->gameObject().activeSelf());
  EXPECT_FALSE(pc->myAudioSource2->isPlaying());
  EXPECT_EQ(healthText->text, "3 %");
  EXPECT_EQ(hud->missionFailedCalls, 1);

  // A revive, then a second death.
  pc->hitpoints = 100;
  // Clearing the flag along with restoring the hit points arms the failure routine for the next
  // death.
  pc->gameFailCalled = false;
  frames(1);
  EXPECT_EQ(healthText->text, "100 %");
  EXPECT_EQ(hud->missionFailedCalls, 1);
  // Lands on exactly zero, which already counts as death but, unlike a negative value, is still
  // drawn as "0 %".
  pc->ApplyDamage1(blow(100));
  seconds(0.5f);
  EXPECT_EQ(healthText->text, "0 %");
  EXPECT_EQ(hud->missionFailedCalls, 2);
}

TEST_F(PlayerTest, FailureWithoutASessionHudIsLoggedNotFatal) {
  spawn(kOpen, 1);
  world.destroy(&hud->gameObject());
  frames(1);
  engine::LogCapture log;
  pc->ApplyDamage1(blow(5));
  frames(2);
  EXPECT_TRUE(pc->gameFailCalled);
  // Two frames pass after the death, yet the warning comes once: the flag is set even though no
  // HUD was there to call.
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "no session HUD"), 1);
}

struct BossCase {
  const char* name;
  float damage;
  bool boss;
  bool expectKick;
};
void PrintTo(const BossCase& c, std::ostream* os) { *os << c.name; }

class BossHitTest : public PlayerTest, public ::testing::WithParamInterface<BossCase> {};

TEST_P(BossHitTest, BossHitsKickTheViewUpBySeventhOfTheDamage) {
  const BossCase& c = GetParam();
  spawn(kOpen);
  // The probe sits beside the real vertical look, and one hit reaches both: the probe records the
  // raw kick and the look turns it into pitch.
  auto* probe = camera->addComponent<RecoilProbe>();
  frames(1);
  const float before = look->rotationY;
  pc->ApplyDamage1(blow(c.damage, c.boss));
  if (c.expectKick) {
    ASSERT_EQ(probe->received.size(), 1u);
    // A hit of 70 sends 70 / 7 = 10, a hit of 14 sends 2.
    EXPECT_FLOAT_EQ(probe->received[0], c.damage / 7.0f);
    // At 1/60 s per frame a hit of 70 raises the pitch by 10 x 20 / 60 degrees.
    EXPECT_NEAR(look->rotationY - before, c.damage / 7.0f * 20.0f * kFrame, 1e-4f);
  } else {
    EXPECT_TRUE(probe->received.empty());
    EXPECT_FLOAT_EQ(look->rotationY, before);
  }
  // The boss flag affects only the kick; the health lost is the same either way.
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f - c.damage);
}

INSTANTIATE_TEST_SUITE_P(Player, BossHitTest,
                         ::testing::Values(BossCase{"Boss70", 70, true, true}, BossCase{"Boss14", 14, true, true},
                                           BossCase{"Ordinary70", 70, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, QuickHitsNeverRepeatTheLastHurtSound) {
  spawn(kOpen);
  land();
  pc->hurtsounds = {engine::AssetRef{"hurt_1"}, engine::AssetRef{"hurt_2"}, engine::AssetRef{"zombie_attack"}};
  ASSERT_FALSE(pc->myAudioSource->isPlaying()) << "standing still, the footstep loop is silent";
  std::string last;
  std::set<std::string> heard;
  for (int i = 0; i < 30; ++i) {
    // Thirty hits of 0.1 cost about 3 points, so the player stays well above zero, where hurt
    // sounds still play.
    pc->ApplyDamage1(blow(0.1f));
    engine::AudioSource& voice = *pc->myAudioSource2;
    ASSERT_TRUE(voice.isPlaying());
    EXPECT_NE(voice.clip.name, last) << "hit " << i;
    EXPECT_GE(voice.pitch, 0.9f);
    EXPECT_LE(voice.pitch, 1.0f);
    // The clip just played has to stand at the front of the list, so the list's order itself
    // records which sound came last.
    EXPECT_EQ(pc->hurtsounds[0].name, voice.clip.name);
    last = voice.clip.name;
    heard.insert(last);
    frames(1);
  }
  EXPECT_EQ(heard.size(), 3u);
}

// With two clips, ruling out the last one leaves a single choice. Which comes first is left open,
// so both orders pass.
TEST_F(PlayerTest, TwoHurtSoundsAlternate) {
  spawn(kOpen);
  land();
  pc->ApplyDamage1(blow(1));
  const std::string first = pc->myAudioSource2->clip.name;
  frames(1);
  pc->ApplyDamage1(blow(1));
  const std::string second = pc->myAudioSource2->clip.name;
  EXPECT_NE(first, second);
  EXPECT_TRUE((first == "hurt_1" && second == "hurt_2") || (first == "hurt_2" && second == "hurt_1"));
}

// The footstep loop mutes only the hurt voice; the damage still counts.
TEST_F(PlayerTest, NoHurtSoundWhileTheFootstepLoopPlays) {
  spawn(kOpen);
  land();
  input.setAxis("Vertical", 1);
  seconds(0.5f);
  ASSERT_TRUE(pc->myAudioSource->isPlaying());
  pc->ApplyDamage1(blow(5));
  EXPECT_FALSE(pc->myAudioSource2->isPlaying());
  EXPECT_FLOAT_EQ(pc->hitpoints, 95.0f);
}

// A single clip has no alternative and may repeat. With no clips and no claw sprites the hit still
// costs health and shows the flash: two hits of 1 leave 98.
TEST_F(PlayerTest, ShortHurtSoundListsAreSafe) {
  spawn(kOpen);
  land();
  pc->hurtsounds = {engine::AssetRef{"hurt_2"}};
  pc->ApplyDamage1(blow(1));
  EXPECT_EQ(pc->myAudioSource2->clip.name, "hurt_2");
  EXPECT_TRUE(pc->myAudioSource2->isPlaying());
  pc->myAudioSource2->stop();
  pc->hurtsounds.clear();
  pc->claws.clear();
  pc->ApplyDamage1(blow(1));
  EXPECT_FALSE(pc->myAudioSource2->isPlaying());
  EXPECT_TRUE(painFlash->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(pc->hitpoints, 98.0f);
}

TEST_F(PlayerTest, PainFlashHiddenAtStartShownOnEachHit) {
  spawn(kOpen);
  painFlash->sprite = "";
  frames(1);
  EXPECT_FALSE(painFlash->gameObject().activeSelf());
  pc->ApplyDamage1(blow(5));
  // Checked without a frame in between: the hit itself switches the flash on.
  EXPECT_TRUE(painFlash->gameObject().activeSelf());
  ASSERT_FALSE(pc->claws.empty());
  EXPECT_EQ(painFlash->sprite, pc->claws.front());
}

// A NaN in the hit points would make every later comparison false, so death would never be
// noticed. Both values must be turned away before they touch health or label, with one warning
// each.
TEST_F(PlayerTest, DamageThatIsNotANumberIsRefused) {
  spawn(kOpen);
  frames(1);
  engine::LogCapture log;
  pc->ApplyDamage1(blow(std::numeric_limits<float>::quiet_NaN(), true));
  pc->ApplyDamage1(blow(std::numeric_limits<float>::infinity()));
  frames(1);
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f);
  EXPECT_EQ(healthText->text, "100 %");
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "not a number"), 2);
}

}  // namespace
}  // namespace player_test
