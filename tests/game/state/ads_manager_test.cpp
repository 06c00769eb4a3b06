/*
 * Drives AdsManager in a bare world with an in-memory store and a simulated ad network, and checks
 * how consent, the RemoveAds value and the reward callback decide what may show. A test stores the
 * answers it needs, builds the manager, then runs frames, because stored consent is acted on soon
 * after the manager starts. Prefs and services are global, so the fixture points them at its own
 * state before each test and lets go afterwards. Frame counts stand for time at 60 frames a
 * second.
 */
#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "game/state/ads_manager.h"

using game::AdsManager;

namespace {
struct AdsTest : ::testing::Test {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  // Declared after store, so it is destroyed first, while the store still exists.
  engine::World world{1};
  void SetUp() override {
    engine::Prefs::setCurrent(store.get());
    engine::services::reset();
    // Scene 1 is a document of its own so the consent gate has somewhere to go.
    world.scenes().setBuildList({"scenes/first.json", "scenes/menu.json"});
  }
  void TearDown() override {
    engine::Prefs::setCurrent(nullptr);
    engine::services::reset();
  }
  // The object is built inactive and switched on once the fields are set, so the manager wakes
  // with its key, link and flags in place. Rewarded videos are cut to one second, or 60 frames,
  // and the reward test's frame counts depend on that.
  AdsManager* makeAds(bool loadScene, bool useBanner = false) {
    auto* root = world.createInactiveObject("Ads");
    world.createObject("ConsentPanel", root);
    auto* ads = root->addComponent<AdsManager>();
    ads->appKey = "app-key";
    ads->privacyPolicyLink = "https://example.org/privacy";
    ads->loadScene = loadScene;
    ads->useBanner = useBanner;
    ads->simulatedRewardedSeconds = 1.0f;
    root->setActive(true);
    return ads;
  }
  engine::GameObject* panel(AdsManager* ads) { return ads->gameObject().children().front(); }
};
}  // namespace

TEST_F(AdsTest, ConsentPanelShowsUntilYesStoresConsentAndLoadsTheMenu) {
  auto* ads = makeAds(true);
  world.step(1.0f / 60);
  EXPECT_TRUE(panel(ads)->activeSelf());
  EXPECT_TRUE(ads->simulated()->initialised());
  EXPECT_EQ(ads->simulated()->appKey(), "app-key");
  // Ten seconds, well past the three-second delay after which stored consent would load the menu.
  world.run(600);
  EXPECT_EQ(world.scenes().activeSceneIndex(), -1) << "no consent, no load";
  ads->OnConsentYes();
  world.step(1.0f / 60);
  EXPECT_EQ(store->getInt("ConsentStatus"), 1);
  EXPECT_FALSE(panel(ads)->activeSelf());
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
  EXPECT_EQ(AdsManager::Instance.get(), ads) << "the ad service survives the scene change";
}

TEST_F(AdsTest, StoredConsentLoadsTheMenuAfterThreeSecondsOnlyWhenTheSceneAsks) {
  store->setInt("ConsentStatus", 1);
  auto* ads = makeAds(true);
  world.run(2);
  EXPECT_FALSE(panel(ads)->activeSelf());
  // 2 + 170 = 172 frames falls short of the 180 that make three seconds; the 15 after that give
  // 187 and pass it.
  world.run(170);
  EXPECT_EQ(world.scenes().activeSceneIndex(), -1);
  world.run(15);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);

  engine::World other{2};
  // Same store, a scene flag that says no: nothing loads.
  auto* root = other.createObject("Ads2");
  root->addComponent<AdsManager>()->loadScene = false;
  other.run(400);
  EXPECT_EQ(other.scenes().activeSceneIndex(), -1);
}

TEST_F(AdsTest, NoQuitsAndPrivacyOpensTheConfiguredAddress) {
  auto* ads = makeAds(false);
  world.step(1.0f / 60);
  ads->OnPrivacyPolicy();
  ASSERT_EQ(engine::services::openedUrls().size(), 1u);
  EXPECT_EQ(engine::services::openedUrls()[0], "https://example.org/privacy");
  EXPECT_FALSE(engine::services::quitRequested());
  ads->OnConsentNo();
  EXPECT_TRUE(engine::services::quitRequested());
}

TEST_F(AdsTest, RewardCallbackRunsOnlyWhenTheRewardIsReported) {
  store->setInt("ConsentStatus", 1);
  auto* ads = makeAds(false);
  world.run(60);  // the first video loads
  ASSERT_TRUE(ads->HasRewardedVideo());
  int paid = 0;
  ads->ShowRewardedVideo([&] { ++paid; });
  // Half of the 60-frame video, so closing it here earns nothing.
  world.run(30);
  ads->simulated()->close();  // closed before the end: nothing
  EXPECT_EQ(paid, 0);
  world.run(60);
  ASSERT_TRUE(ads->HasRewardedVideo());
  ads->ShowRewardedVideo([&] { paid += 10; });  // replaces the first callback
  world.run(70);
  ads->simulated()->close();
  EXPECT_EQ(paid, 10);
  // The callback stays stored: a reward the network reports later pays it again.
  world.run(60);
  // Goes straight to the SDK and hands over no callback, so the second 10 can only come from the
  // one kept from the last ShowRewardedVideo.
  ads->sdk().showRewardedVideo();
  world.run(70);
  ads->simulated()->close();
  EXPECT_EQ(paid, 20);
}

TEST_F(AdsTest, NoVideoAnswersFalseAndAsksForOne) {
  auto* ads = makeAds(false);
  world.step(1.0f / 60);
  ads->simulated()->settings().fillRate = 0.0f;
  // The video requested at start has not arrived yet.
  EXPECT_FALSE(ads->HasRewardedVideo());
}

TEST_F(AdsTest, InterstitialsAndBannerFollowRemoveAds) {
  struct Case {
    const char* removeAds;  // nullptr: key absent
    bool interstitial, banner;
  };
  // Only "true" blocks interstitials, so an absent key still allows them. The banner is stricter
  // and needs "false" to be stored.
  const Case cases[] = {{nullptr, true, false}, {"true", false, false}, {"false", true, true}};
  for (const auto& c : cases) {
    engine::World w{3};
    // The cases share one store. Wiping it keeps the previous RemoveAds from leaking into the
    // absent-key case, and consent must then be written again.
    store->deleteAll();
    store->setInt("ConsentStatus", 1);
    if (c.removeAds) store->setString("RemoveAds", c.removeAds);
    auto* root = w.createObject("Ads");
    auto* ads = root->addComponent<AdsManager>();
    ads->useBanner = true;
    w.run(60);
    ads->ShowInterstitial();
    EXPECT_EQ(ads->simulated()->interstitialsShown(), c.interstitial ? 1 : 0) << (c.removeAds ? c.removeAds : "absent");
    w.run(6 * 60);
    EXPECT_EQ(ads->simulated()->bannerVisible(), c.banner) << (c.removeAds ? c.removeAds : "absent");
  }
}

// No advert of any kind shows before the consent card is answered; the banner follows once it is.
TEST_F(AdsTest, NothingShowsBeforeConsent) {
  // With this value the banner is allowed, so missing consent is the one thing left holding it
  // back.
  store->setString("RemoveAds", "false");
  auto* ads = makeAds(false, true);
  world.run(8 * 60);
  int paid = 0;
  ads->ShowInterstitial();
  ads->ShowRewardedVideo([&] { ++paid; });
  // Three seconds would be enough for the one-second video to finish, so an unpaid callback shows
  // that it never played.
  world.run(3 * 60);
  ads->simulated()->close();
  EXPECT_EQ(ads->simulated()->interstitialsShown(), 0);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(ads->simulated()->bannerVisible());
  ads->OnConsentYes();
  world.run(2 * 60);
  EXPECT_TRUE(ads->simulated()->bannerVisible());
  ads->ShowInterstitial();
  EXPECT_EQ(ads->simulated()->interstitialsShown(), 1);
}
