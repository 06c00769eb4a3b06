// The main menu on the real menu scene: the prompt at each menu start (rating request, daily
// bonus, starter pack), the packs paid by a rewarded video, the confirmation popups with the
// addresses they open and the quit, and the buttons that lead to other screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/ui_input.h"
#include "game/frontend/ui_main.h"
#include "menu_fixture.h"

namespace {

using game::UIScreenType;
using menu_test::GC;
using menu_test::MenuTest;

constexpr const char* kTitle = "UIRoot/Popup/Frame/Header/Title";
constexpr const char* kText = "UIRoot/Popup/Description";
constexpr const char* kYes = "UIRoot/Popup/Buttons/Button1";
constexpr const char* kNo = "UIRoot/Popup/Buttons/Button2";
// The same button as kYes: the first button reads "Yes" in a question and "OK" in a notice.
constexpr const char* kOk = "UIRoot/Popup/Buttons/Button1";

// Each test calls openMenu() itself, because what the store holds at the menu's start decides
// which prompt appears.
class MainMenuTest : public MenuTest {
 protected:
  // Opened addresses and the quit request belong to the process, not to the world, so they are
  // cleared on both sides of a test. Otherwise one test's address or quit would show up in the
  // next.
  void SetUp() override { engine::services::reset(); }
  void TearDown() override {
    engine::services::clearQuitRequest();
    engine::services::reset();
  }
  // Looked up on each call, since reopenMenu() loads the scene again and a pointer kept from
  // before would be stale.
  game::UIMain* main() const { return world.findObjectOfType<game::UIMain>(); }
  bool popupOpen() const { return menu->popup && menu->popup->isOpen(); }
  bool offerShown(const char* panel) const { return ui->active(std::string("UIRoot/") + panel); }
  bool anyOfferShown() const { return offerShown("StarterPack") || offerShown("KillerPack") || offerShown("Packs"); }
  // True if the address was opened at any time since SetUp(); the list is not emptied between the
  // steps of a test.
  static bool opened(const std::string& url) {
    const auto& urls = engine::services::openedUrls();
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  }
  // Home from a session, with the rating and the daily bonus behind the player.
  void comeHome() {
    // Meant for the store callback of openMenu(): the keys must be there before the menu starts.
    // The first two take the rating request and the daily bonus out of the way, which would
    // otherwise come before the starter pack.
    setKey("isRated", 1);
    setKey("dailyShown", 1);
    setKey("fromMainMenu", 1);
  }
  // A rewarded video that is ready and pays as soon as it has been shown.
  engine::SimulatedAdNetwork& readyVideo() {
    // Call it after openMenu(), which loads the ads manager and gives it a simulated network. The
    // returned reference is to the network the manager holds, so it must not be used after another
    // setSdk().
    game::AdsManager* ads = game::AdsManager::Instance.get();
    engine::SimulatedAdNetwork* net = ads->simulated();
    net->settings().rewardedSeconds = 0.5f;
    ads->HasRewardedVideo();
    EXPECT_TRUE(runUntil([&] { return net->isRewardedVideoAvailable(); }));
    return *net;
  }
};

TEST_F(MainMenuTest, AFirstMenuStartOnAnEmptyStoreShowsNothing) {
  openMenu();
  // Three seconds outlast the one-second delay of the daily bonus, so a late prompt would be
  // caught too. The key checked at the end shows that the bonus was not used up unseen.
  game.runSeconds(3.0f);
  EXPECT_FALSE(popupOpen());
  EXPECT_FALSE(anyOfferShown());
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_EQ(key("dailyShown"), 0);
}

TEST_F(MainMenuTest, AtLevelTwoTheRatingRequestReturnsUntilYesAndLaterOnlyCloses) {
  // The level is written once and stays in the store over every reopenMenu(), so the rating
  // request depends on isRated alone from here on.
  openMenu([this] { setKey(GC::gamePlayerLevelKey, 2); });
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    settle();
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(ui->text(kTitle), "Feed Back");
    EXPECT_EQ(ui->text(kText), "Your feedback is valuable to us. Would you like to rate this game?");
    EXPECT_EQ(ui->text(kYes), "Yes");
    EXPECT_EQ(ui->text(kNo), "Later");
    tapAndSettle(kNo);
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(key("isRated"), 0);
    EXPECT_TRUE(engine::services::openedUrls().empty());
    // Each pass ends by starting the menu again, so after two refusals the third start's request
    // is already on its way for the "Yes" below.
    reopenMenu();
  }
  settle();
  ASSERT_TRUE(popupOpen());
  tapAndSettle(kYes);
  EXPECT_FALSE(popupOpen());
  EXPECT_EQ(key("isRated"), 1);
  EXPECT_TRUE(opened(main()->link_StoreDetails + main()->packageIdentifier));
  // With an empty identifier the check above would pass on the bare store link, so it is ruled out
  // here.
  EXPECT_FALSE(main()->packageIdentifier.empty());

  // Once accepted it never returns (the next start opens the daily bonus instead).
  reopenMenu();
  settle();
  EXPECT_FALSE(popupOpen());
}

TEST_F(MainMenuTest, AfterRatingTheDailyBonusOpensOneSecondIntoAMenuStartOnce) {
  openMenu([this] { setKey("isRated", 1); });
  // The bonus is marked as shown at the start of the menu, a second before its screen opens. The
  // steps of 0.9 s and 0.2 s then bracket that second.
  EXPECT_EQ(key("dailyShown"), 1);
  game.runSeconds(0.9f);
  EXPECT_EQ(active(), UIScreenType::Main);
  game.runSeconds(0.2f);
  settle();
  EXPECT_EQ(active(), UIScreenType::DailyBonus);

  reopenMenu();
  game.runSeconds(2.0f);
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_FALSE(anyOfferShown());
}

TEST_F(MainMenuTest, HomeFromASessionTheStarterPackShowsAndTheMarkIsClearedTwoSecondsLater) {
  openMenu([this] { comeHome(); });
  EXPECT_TRUE(offerShown("StarterPack"));
  EXPECT_FALSE(offerShown("KillerPack"));
  // 1.9 s plus 0.2 s bracket the two seconds: the mark is still 1 before them and 0 at 2.1 s.
  game.runSeconds(1.9f);
  EXPECT_EQ(key("fromMainMenu"), 1);
  game.runSeconds(0.2f);
  EXPECT_EQ(key("fromMainMenu"), 0);

  // The panel is modal: Escape closes it and reaches nothing behind it.
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  keys.pressKey(engine::Key::Escape);
  game.runFrames(1);
  settle();
  EXPECT_FALSE(offerShown("StarterPack"));
  EXPECT_FALSE(popupOpen()) << "the quit question was not asked";

  // The mark is now cleared in the store, so this start counts as an ordinary one and offers
  // nothing.
  reopenMenu();
  game.runSeconds(2.5f);
  EXPECT_FALSE(anyOfferShown());
  EXPECT_FALSE(popupOpen());
  EXPECT_EQ(active(), UIScreenType::Main);
}

TEST_F(MainMenuTest, TheStarterPackPaysExactlyOnceItsVideoIsWatchedAndLeadsToTheKillerPack) {
  openMenu([this] {
    comeHome();
    setKey(GC::gameCashKey, 300);
    setKey(GC::gameGoldKey, 5);
  });
  engine::SimulatedAdNetwork& net = readyVideo();
  tap("UIRoot/StarterPack/Offer/Watch");
  EXPECT_EQ(net.showing(), engine::SimulatedAdNetwork::Showing::Rewarded);
  EXPECT_EQ(key(GC::gameCashKey), 300) << "nothing before the video is over";
  // The wait ends at the first change of cash. The half second after it gives a second payment
  // time to appear: the totals must stay at 300 + 5000 = 5300 cash and 5 + 25 = 30 gold.
  ASSERT_TRUE(runUntil([&] { return key(GC::gameCashKey) != 300; }));
  game.runSeconds(0.5f);
  EXPECT_EQ(key(GC::gameCashKey), 5300);
  EXPECT_EQ(key(GC::gameGoldKey), 30);
  EXPECT_FALSE(offerShown("StarterPack"));
  EXPECT_TRUE(offerShown("KillerPack"));
  EXPECT_FALSE(popupOpen());

  // The killer pack's video writes the four guns' inventory flags and closes it.
  readyVideo();
  // The first video is spent, so another was made ready before this tap. This pack pays in guns
  // only: cash must still be 5300, and the revolver, which is not part of it, must stay at 0.
  tap("UIRoot/KillerPack/Offer/Watch");
  ASSERT_TRUE(runUntil([&] { return !offerShown("KillerPack"); }));
  for (const char* gun : {"sniper", "chainsaw", "SCrifle", "shotgun2"}) EXPECT_EQ(key(gun), 1) << gun;
  EXPECT_EQ(key("revolver"), 0);
  EXPECT_EQ(key(GC::gameCashKey), 5300);
}

TEST_F(MainMenuTest, WithoutAVideoEachPackSaysSoAndGivesNothing) {
  struct Case {
    const char* panel;
    const char* button;
    const char* text;
  };
  const Case cases[] = {
      {"StarterPack", "UIRoot/StarterPack/Offer/Watch", "Sorry, AD is not available at the moment, please try later."},
      {"KillerPack", "UIRoot/KillerPack/Offer/Watch", "Sorry, AD not available now."},
      {"Packs", "UIRoot/Packs/Offer/Watch", "Sorry, AD not available now."},
      {"Packs", "UIRoot/Packs/AllGuns/Watch", "Sorry, AD not available now."},
  };
  openMenu([this] { comeHome(); });
  // A network with nothing to show: no video is ever ready.
  engine::SimulatedAdSettings empty;
  empty.fillRate = 0.0f;
  empty.loadSeconds = 0.0f;
  game::AdsManager::Instance->setSdk(std::make_unique<engine::SimulatedAdNetwork>(empty));
  // Read from the store and not written as numbers, so the test does not depend on the first-run
  // amounts.
  const int cash = key(GC::gameCashKey);
  const int gold = key(GC::gameGoldKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Closes whatever the previous case left open, then switches the wanted panel on directly. The
    // usual way would not do for the sale packs, which come up only half the time.
    main()->CloseOffers();
    ui->find(std::string("UIRoot/") + c.panel)->setActive(true);
    tapAndSettle(c.button);
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(ui->text(kTitle), "Not Availvable");
    EXPECT_EQ(ui->text(kText), c.text);
    EXPECT_EQ(ui->text(kOk), "OK");
    tapAndSettle(kOk);
    EXPECT_FALSE(popupOpen());
    EXPECT_TRUE(offerShown(c.panel)) << "the panel stays as it was";
  }
  EXPECT_EQ(key(GC::gameCashKey), cash);
  EXPECT_EQ(key(GC::gameGoldKey), gold);
  EXPECT_EQ(key("sniper"), 0);
}

TEST_F(MainMenuTest, TheKillerPacksCloseLeadsToTheSalePacksHalfTheTime) {
  openMenu();
  int shown = 0;
  // With even odds about 100 of the 200 rounds show the packs, with a standard deviation of about
  // 7. The bounds of 60 and 140 lie more than five deviations out, so chance alone will hardly
  // fail the test, while a fixed answer or a strong bias will. CloseOffers() keeps one round's
  // packs from being counted in the next.
  for (int i = 0; i < 200; ++i) {
    main()->CloseOffers();
    main()->ShowKillerPack();
    main()->ShowSalePacks();
    EXPECT_FALSE(offerShown("KillerPack"));
    if (offerShown("Packs")) ++shown;
  }
  EXPECT_GT(shown, 60);
  EXPECT_LT(shown, 140);
}

TEST_F(MainMenuTest, ConfirmationsAskFirstAndOnlyTheirYesActs) {
  struct Case {
    const char* button;
    const char* text;
  };
  const Case cases[] = {
      {"UIRoot/MainScreen/Links/NoAds", "Do you want to remove Ads?"},
      {"UIRoot/MainScreen/Links/PrivacyPolicy", "Do you want to review our privacy policy?"},
      {"UIRoot/MainScreen/Links/MoreGames", "Do you want to play more games from our store?"},
      {"UIRoot/MainScreen/Links/Exit", "Do you want to exit from game?"},
  };
  openMenu();
  // All four questions are declined before one is accepted, so an empty address list and no quit
  // request prove that "Later" or "No" had no effect in any of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    tapAndSettle(c.button);
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(ui->text(kTitle), "Confirmation");
    EXPECT_EQ(ui->text(kText), c.text);
    tapAndSettle(kNo);
    EXPECT_FALSE(popupOpen());
  }
  EXPECT_TRUE(engine::services::openedUrls().empty());
  EXPECT_FALSE(engine::services::quitRequested());

  // "Yes" on removing adverts only closes: the adverts stay on.
  const std::string removeAds = GC::GetStringGameKeyValue("RemoveAds");
  tapAndSettle("UIRoot/MainScreen/Links/NoAds");
  tapAndSettle(kYes);
  EXPECT_FALSE(popupOpen());
  EXPECT_EQ(GC::GetStringGameKeyValue("RemoveAds"), removeAds);
  // Must come before the privacy policy is accepted, as the list keeps every address from then on.
  EXPECT_TRUE(engine::services::openedUrls().empty());

  tapAndSettle("UIRoot/MainScreen/Links/PrivacyPolicy");
  tapAndSettle(kYes);
  EXPECT_FALSE(popupOpen());
  EXPECT_TRUE(opened(main()->link_PrivacyPolicy));
  tapAndSettle("UIRoot/MainScreen/Links/MoreGames");
  tapAndSettle(kYes);
  EXPECT_TRUE(opened(main()->link_MoreGames));

  // Exit comes last because a pending quit makes UIManager::Instance() answer null. TearDown()
  // withdraws the request.
  tapAndSettle("UIRoot/MainScreen/Links/Exit");
  tapAndSettle(kYes);
  EXPECT_TRUE(engine::services::quitRequested());
}

TEST_F(MainMenuTest, AClickBetweenTheMenusControlsStaysInTheMenu) {
  // The app takes the pointer for mouse look on a click that reaches no interface: the menu
  // and store screens must catch every click, or the pointer would vanish in the menu.
  openMenu();
  auto& input = world.system<engine::ui::UiInput>();
  // A point between the controls, where only something behind them can catch the click. It is
  // tried on each screen, as each needs its own catcher.
  const engine::Vec2 between{640.0f, 560.0f};
  EXPECT_TRUE(input.isOverUi(between));
  tapAndSettle("UIRoot/MainScreen/StoreButton");
  EXPECT_TRUE(input.isOverUi(between));
  EXPECT_TRUE(input.isOverUi({1200.0f, 300.0f}));
  // Every other screen too, at points between controls and near the edges.
  for (UIScreenType type : {UIScreenType::Arsenal, UIScreenType::DailyBonus, UIScreenType::Achievements,
                            UIScreenType::Settings, UIScreenType::UserProfile}) {
    // Goes to the screens directly, without their buttons, and lets each fade finish before the
    // points are tried.
    menu->GoToScreen(type);
    settle();
    for (const engine::Vec2 at : {between, engine::Vec2{1200.0f, 300.0f}, engine::Vec2{30.0f, 690.0f}}) {
      EXPECT_TRUE(input.isOverUi(at)) << game::screenTypeName(type) << " at " << at.x << "," << at.y;
    }
  }
}

TEST_F(MainMenuTest, AnAddressThatIsNotHttpIsRefused) {
  openMenu();
  // The last address has an accepted scheme but a space in it, so looking at the start of the text
  // is not enough to pass. The link is replaced on the live menu, and since the popup closes each
  // time, the next pass can open it again.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "", "https://bad address"}) {
    SCOPED_TRACE(address);
    main()->link_MoreGames = address;
    tapAndSettle("UIRoot/MainScreen/Links/MoreGames");
    tapAndSettle(kYes);
    EXPECT_FALSE(popupOpen()) << "the popup still closes";
    EXPECT_TRUE(engine::services::openedUrls().empty());
  }
}

TEST_F(MainMenuTest, ScreenButtonsLeadOnAndArsenalOnTheArsenalOnlyClicks) {
  openMenu();
  tapAndSettle("UIRoot/MainScreen/ArsenalButton");
  EXPECT_EQ(active(), UIScreenType::Arsenal);
  EXPECT_EQ(history(), std::vector<UIScreenType>{UIScreenType::Main});
  // The tap on the Arsenal button played a click of its own. It has to end first, or the check
  // below would hear that one and pass without a new click.
  quiet();
  main()->OnArsenal();
  EXPECT_TRUE(clickPlaying());
  EXPECT_FALSE(busy()) << "no fade was started";
  // A second visit to the same screen must not be stacked, or the Back below would lead to the
  // arsenal again and not to the main screen.
  EXPECT_EQ(history(), std::vector<UIScreenType>{UIScreenType::Main});
  tapAndSettle("UIRoot/ArsenalScreen/Header/Back");

  tapAndSettle("UIRoot/MainScreen/DailyBonusButton");
  EXPECT_EQ(active(), UIScreenType::DailyBonus);
  tapAndSettle("UIRoot/DailyBonusScreen/Header/Back");
  tapAndSettle("UIRoot/MainScreen/AchievementsButton");
  EXPECT_EQ(active(), UIScreenType::Achievements);
  tapAndSettle("UIRoot/AchievementsScreen/Header/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  // Each trip put Main on the history and each Back took it off, so three round trips leave
  // nothing behind.
  EXPECT_TRUE(history().empty());

  tapAndSettle("UIRoot/MainScreen/PlayButton");
  EXPECT_TRUE(ui->active("UIRoot/ModePanel"));
  tapAndSettle("UIRoot/ModePanel/Box/Close");

  // Without an upgrades panel in the scene the button only clicks.
  if (!ui->find("UIRoot/UpgradesPanel")) {
    quiet();
    tapAndSettle("UIRoot/MainScreen/UpgradesButton");
    EXPECT_EQ(active(), UIScreenType::Main);
    EXPECT_FALSE(popupOpen());
  } else {
    tapAndSettle("UIRoot/MainScreen/UpgradesButton");
    EXPECT_TRUE(ui->active("UIRoot/UpgradesPanel"));
  }
}

}  // namespace
