#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "game/state/ads_manager.h"
#include "support/game_world.h"

// The real first scene: the consent gate on a fresh store, driven by taps.
namespace {
struct FirstSceneTest : ::testing::Test {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  void SetUp() override {
    engine::ui::install(world);
    game::AdsManager::Instance = nullptr;
  }
};
}  // namespace

TEST_F(FirstSceneTest, FreshStoreAsksForConsentAndYesOpensTheMenu) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  ASSERT_TRUE(ui.active("AdsManager/ConsentPanel"));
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
  EXPECT_EQ(world.scenes().activeSceneIndex(), 2);
}

TEST_F(FirstSceneTest, PrivacyButtonOpensTheAddressAndNoQuits) {
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/Privacy"));
  ASSERT_EQ(engine::services::openedUrls().size(), 1u);
  EXPECT_EQ(engine::services::openedUrls()[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(ui.tap("AdsManager/ConsentPanel/Card/No"));
  EXPECT_TRUE(engine::services::quitRequested());
  EXPECT_FALSE(game.store().hasKey("ConsentStatus"));
}

TEST_F(FirstSceneTest, StoredConsentSkipsThePanelAndLoadsTheMenuAfterThreeSeconds) {
  game.store().setInt("ConsentStatus", 1);
  ASSERT_TRUE(world.scenes().loadScene(0));
  engine::ui::UiDriver ui(world, {1560, 720});
  ui.step(2);
  EXPECT_FALSE(ui.active("AdsManager/ConsentPanel"));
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
  EXPECT_EQ(paid, 0);
  EXPECT_TRUE(ui.tap("AdsManager/AdOverlay/Close"));
  ui.step(1);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(ui.active("AdsManager/AdOverlay"));
}
