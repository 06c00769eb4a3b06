/*
 * Loads the real scenes and answers the consent card through UI taps, checking what each answer
 * stores, which scene follows and what stays frozen until then. Each test sets its store keys
 * first, loads a scene, then steps two frames or more before it looks at the UI. Scene 0 is the
 * first scene, 1 the menu and 2 a mission, and where Yes leads depends on which of them is loaded.
 * The last test follows a rewarded advert from its countdown to the payment.
 */
#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "game/player/player_controller.h"
#include "game/session/wave_manager.h"
#include "game/state/ads_manager.h"
#include "support/game_world.h"

// The real first scene: the consent gate on a fresh store, driven by taps.
namespace {
struct FirstSceneTest : ::testing::Test {
  testing_support::GameWorld game;
  // Bound from game, so game has to stay declared above it.
  engine::World& world = game.world();
  void SetUp() override {
    engine::ui::install(world);
    game::AdsManager::Instance = nullptr;
    // An absent key is what makes the card appear, so each test starts unanswered and those that
    // need consent write it themselves.
    game.store().deleteKey("ConsentStatus");
  }
};
}  // namespace

TEST_F(FirstSceneTest, FreshStoreAsksForConsentAndYesOpensTheMenu) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  ASSERT_TRUE(ui.active("AdsManager/ConsentPanel"));
  // Longer than the three seconds after which the menu loads when consent is stored.
  game.runSeconds(5.0f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 0) << "no menu without consent";
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/Yes"));
  ui.step(2);
  EXPECT_EQ(game.store().getInt("ConsentStatus"), 1);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(FirstSceneTest, ConsentGivenOverAMissionEnteredDirectlyLeavesThePlayerInIt) {
  ASSERT_TRUE(game.loadScene(2));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  ASSERT_TRUE(ui.active("AdsManager/ConsentPanel"));
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/Yes"));
  ui.step(2);
  EXPECT_EQ(game.store().getInt("ConsentStatus"), 1);
  EXPECT_FALSE(ui.active("AdsManager/ConsentPanel"));
  // From scene 0 the same tap leads to scene 1; here the mission must stay loaded.
  EXPECT_EQ(world.scenes().activeSceneIndex(), 2);
}

// A mission entered straight away on a fresh store waits for the answer: no time passes, the
// controls move nothing, no wave starts and no advert shows until Yes.
TEST_F(FirstSceneTest, NothingPlaysBehindTheConsentCard) {
  game.store().setInt("LevelType", 0);
  game.store().setInt("playerLevel", 1);
  ASSERT_TRUE(game.loadScene(2));
  auto& script = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  ASSERT_TRUE(ui.active("AdsManager/ConsentPanel"));
  auto* pc = world.findObjectOfType<game::playercontroller>();
  ASSERT_NE(pc, nullptr);
  const engine::Vec3 start = pc->gameObject().position();
  // Taken once the card is up. runSeconds keeps stepping frames while game time stands still, so
  // the later comparison can be exact.
  const double t0 = world.time().time;
  script.setAxis("Vertical", 1.0f);
  script.hold("Fire1");
  script.holdKey(engine::Key::K);
  game.runSeconds(20.0f);
  EXPECT_EQ(world.time().time, t0) << "game time ran behind the card";
  EXPECT_LT(glm::length(pc->gameObject().position() - start), 0.01f);
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f);
  EXPECT_EQ(world.findObjectOfType<game::WaveManager>(), nullptr) << "the waves woke";
  ASSERT_NE(game::AdsManager::Instance.get(), nullptr);
  EXPECT_EQ(game::AdsManager::Instance->simulated()->interstitialsShown(), 0);

  // Lets go of fire and the key as well as the axis before the tap. Only the axis is pushed again,
  // so the movement measured below comes from it alone.
  script.releaseAll();
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/Yes"));
  script.setAxis("Vertical", 1.0f);
  game.runSeconds(2.0f);
  // Two seconds are run but only 1.5 required, which leaves half a second for the tap to be
  // handled and time to restart.
  EXPECT_GT(world.time().time, t0 + 1.5);
  EXPECT_GT(glm::length(pc->gameObject().position() - start), 0.5f) << "the player cannot move after answering";
}

TEST_F(FirstSceneTest, PrivacyButtonOpensTheAddressAndNoQuits) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/Privacy"));
  ASSERT_EQ(engine::services::openedUrls().size(), 1u);
  // rfind with position 0 matches only at the start, so this checks the scheme and leaves the
  // scene free to configure the rest.
  EXPECT_EQ(engine::services::openedUrls()[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/No"));
  EXPECT_TRUE(engine::services::quitRequested());
  // Refusing stores nothing, so the question stays open and the card would show again on the next
  // start.
  EXPECT_FALSE(game.store().hasKey("ConsentStatus"));
}

TEST_F(FirstSceneTest, StoredConsentSkipsThePanelAndLoadsTheMenuAfterThreeSeconds) {
  game.store().setInt("ConsentStatus", 1);
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  EXPECT_FALSE(ui.active("AdsManager/ConsentPanel"));
  // Two frames plus 2.8 seconds stay under the three-second delay; the further 0.4 brings the
  // total to about 3.2 and passes it.
  game.runSeconds(2.8f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 0);
  game.runSeconds(0.4f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(FirstSceneTest, RewardedAdvertCountsDownAndPaysOnlyThroughItsCloseControl) {
  game.store().setInt("ConsentStatus", 1);
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  game.runSeconds(1.0f);  // the first video loads
  auto* ads = game::AdsManager::Instance.get();
  ASSERT_TRUE(ads->HasRewardedVideo());
  int paid = 0;
  ads->ShowRewardedVideo([&] { ++paid; });
  ui.step(2);
  EXPECT_TRUE(ui.active("AdsManager/AdOverlay"));
  EXPECT_EQ(ui.text("AdsManager/AdOverlay/Countdown").rfind("Reward in ", 0), 0u);
  world.time().timeScale = 0.0f;  // a paused game still plays its advert
  game.runSeconds(5.2f);
  EXPECT_EQ(ui.text("AdsManager/AdOverlay/Countdown"), "Reward earned");
  // Earning and paying are separate steps: the countdown has finished, yet the callback waits
  // until Close is tapped and a frame has run.
  EXPECT_EQ(paid, 0);
  EXPECT_TRUE(ui.tap("AdsManager/AdOverlay/Close"));
  ui.step(1);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(ui.active("AdsManager/AdOverlay"));
}
