// The menu's screens: navigation and its history, the top bar and profile strip that follow
// the screens, the fades, and the back keys.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/modal.h"
#include "menu_fixture.h"

namespace {

using game::UIScreenType;
using menu_test::Menu;
using menu_test::MenuTest;
using History = std::vector<UIScreenType>;

// Moves through the menu by taps, direct calls and Escape, and compares the active screen, the
// history and the alphas. The history is a stack: going to a screen notes the one being left, and
// going back returns to the last one noted. The active screen changes only once the old one has
// faded out, so the tests settle before reading an end state and step short times where the moment
// itself matters. Later tests leave the real menu and build a small root by hand, which must be
// complete before it is activated.
TEST_F(MenuTest, MainToStoreToArsenalBackTwiceReturnsAndAThirdBackOnlyClicks) {
  openMenu();
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_TRUE(history().empty());

  tapAndSettle("UIRoot/MainScreen/StoreButton");
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(history(), History{UIScreenType::Main});
  tapAndSettle("UIRoot/StoreScreen/Tabs/Guns");
  EXPECT_EQ(active(), UIScreenType::Arsenal);
  // Oldest first, and without the screen now shown.
  EXPECT_EQ(history(), (History{UIScreenType::Main, UIScreenType::Store}));
  // Only the shown screen is seen and takes touches.
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/ArsenalScreen"), 1.0f);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/StoreScreen"), 0.0f);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 0.0f);
  EXPECT_FALSE(ui->interactable("UIRoot/StoreScreen/Header/Back"));

  tapAndSettle("UIRoot/ArsenalScreen/Header/Back");
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(history(), History{UIScreenType::Main});
  tapAndSettle("UIRoot/StoreScreen/Header/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_TRUE(history().empty());
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);

  quiet();
  menu->GoBack();
  EXPECT_TRUE(clickPlaying());
  game.runSeconds(1.0f);
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_FALSE(busy()) << "no fade was started";
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);
}

TEST_F(MenuTest, GoingToTheActiveScreenPushesItOnlyOnAnEmptyHistory) {
  openMenu();
  // On an empty history even a move from Main to Main is noted, giving one entry; the same call
  // again adds none. The entry is there before the fade has run, so noting happens at the request.
  menu->GoToScreen(UIScreenType::Main);
  EXPECT_EQ(history(), History{UIScreenType::Main});
  settle();
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f) << "faded out and back in";
  menu->GoToScreen(UIScreenType::Main);
  EXPECT_EQ(history(), History{UIScreenType::Main});
  settle();

  // Two requests during one fade-out: the last one is shown, each noted the screen it left.
  menu->GoToScreen(UIScreenType::Store);
  menu->GoToScreen(UIScreenType::Achievements);
  settle();
  EXPECT_EQ(active(), UIScreenType::Achievements);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/StoreScreen"), 0.0f);
  // Traced: one Main was left from above, the Store request adds Main, and the Achievements
  // request adds Main again because the fade-out still has Main active. Store never became active,
  // so it is not noted.
  EXPECT_EQ(history(), (History{UIScreenType::Main, UIScreenType::Main, UIScreenType::Main}));
}

TEST_F(MenuTest, SettingsHidesTheTopBarAtOnceAndMainBringsItBackAQuarterSecondLater) {
  openMenu();
  ASSERT_TRUE(ui->active("UIRoot/TopBar"));
  menu->GoToScreen(UIScreenType::Settings);
  // Two frames are too few for the fade-out to end, so Main is still the active screen here.
  game.runFrames(2);
  EXPECT_TRUE(ui->active("UIRoot/TopBar")) << "the bar goes when Settings starts to show, not before";
  ASSERT_TRUE(runUntil([&] { return active() == UIScreenType::Settings; }));
  EXPECT_FALSE(ui->active("UIRoot/TopBar"));
  settle();

  menu->GoBack();
  ASSERT_TRUE(runUntil([&] { return active() == UIScreenType::Main; }));
  EXPECT_FALSE(ui->active("UIRoot/TopBar"));
  // 0.2 seconds is short of the quarter second; the further 0.1 makes 0.3 and passes it.
  game.runSeconds(0.2f);
  EXPECT_FALSE(ui->active("UIRoot/TopBar"));
  game.runSeconds(0.1f);
  EXPECT_TRUE(ui->active("UIRoot/TopBar"));

  // A screen without the bar shown within the quarter second keeps it away.
  menu->ShowScreen(UIScreenType::Settings);
  menu->ShowScreen(UIScreenType::Main);
  menu->ShowScreen(UIScreenType::DailyBonus);
  // Twice the quarter second, so a return still pending from the Main call would have shown the
  // bar by now.
  game.runSeconds(0.5f);
  EXPECT_FALSE(ui->active("UIRoot/TopBar"));
}

TEST_F(MenuTest, TheTopBarGoesWithItsFourScreensAndTheProfileStripWithAllButTheProfile) {
  openMenu();
  struct Case {
    UIScreenType type;
    bool bar;
    bool strip;
  };
  // The rows run in sequence on one menu, each starting from the screen before it. Screens with
  // and without the bar are mixed so that it has to go and come back, and Main stands last because
  // the strip check below starts there.
  const Case cases[] = {
      {UIScreenType::Store, true, true},        {UIScreenType::UserProfile, false, false},
      {UIScreenType::Arsenal, true, true},      {UIScreenType::Settings, false, true},
      {UIScreenType::Achievements, true, true}, {UIScreenType::Loading, false, true},
      {UIScreenType::DailyBonus, false, true},  {UIScreenType::Main, true, true},
  };
  for (const Case& c : cases) {
    menu->GoToScreen(c.type);
    ASSERT_TRUE(runUntil([&] { return active() == c.type; }));
    // Outlasts the quarter second the bar may take to return; reading it as soon as the screen is
    // active would be too early.
    game.runSeconds(0.3f);
    const std::string name(game::screenTypeName(c.type));
    EXPECT_EQ(ui->active("UIRoot/TopBar"), c.bar) << name;
    EXPECT_EQ(ui->active("UIRoot/ProfileStrip"), c.strip) << name;
  }

  // The strip's picture leads to the profile screen, whose back returns.
  settle();
  tapAndSettle("UIRoot/ProfileStrip/Picture");
  EXPECT_EQ(active(), UIScreenType::UserProfile);
  EXPECT_FALSE(ui->active("UIRoot/ProfileStrip"));
  tapAndSettle("UIRoot/ProfileScreen/Header/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_TRUE(ui->active("UIRoot/ProfileStrip"));
}

TEST_F(MenuTest, EveryScreenIsRegisteredAndBuilt) {
  openMenu();
  for (int i = 0; i < game::kScreenTypeCount; ++i) {
    const auto type = static_cast<UIScreenType>(i);
    // An assertion that stops the test, since the next line dereferences the screen.
    ASSERT_NE(menu->screen(type), nullptr) << game::screenTypeName(type);
    EXPECT_EQ(menu->screen(type)->screenID, type);
  }
  // Every screen is built now: none is the "coming soon" card any more.
  for (const char* screen : {"StoreScreen", "ArsenalScreen", "DailyBonusScreen", "AchievementsScreen"}) {
    EXPECT_NE(ui->text(std::string("UIRoot/") + screen + "/Card/Headline"), "COMING SOON") << screen;
  }
}

TEST_F(MenuTest, EscapeStepsBackAndWhatIsOpenOnTopAnswersItFirst) {
  openMenu();
  // The scripted keys enter through the world's Input, so Escape takes the path of a real key
  // press.
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  auto escape = [&] {
    keys.pressKey(engine::Key::Escape);
    // One frame lets the press be handled; settling then finishes the fade or popup before the
    // next press.
    game.runFrames(1);
    settle();
  };
  tapAndSettle("UIRoot/MainScreen/StoreButton");
  tapAndSettle("UIRoot/StoreScreen/Tabs/Guns");
  escape();
  EXPECT_EQ(active(), UIScreenType::Store);

  // A popup over the screen: Escape presses its last button, and the screen stays.
  std::vector<int> pressed;
  // Each button records its own number, and only No dismisses the popup. A list of exactly one 1
  // therefore shows that Escape pressed the last button, once.
  menu->ShowPopup(game::UIPopupType::TwoButtonPopup, "Leave?", "Really?",
                  {{"Yes", [&] { pressed.push_back(0); }}, {"No", [&] {
                                                              pressed.push_back(1);
                                                              menu->DismissPopup();
                                                            }}});
  settle();
  EXPECT_TRUE(engine::ui::modalShown(world));
  escape();
  EXPECT_EQ(pressed, std::vector<int>{1});
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_FALSE(engine::ui::modalShown(world));
  // With the popup gone, the same key now reaches the screen and steps back from Store.
  escape();
  EXPECT_EQ(active(), UIScreenType::Main);

  // The mode panel closes on Escape; a popup over it is closed first.
  tapAndSettle("UIRoot/MainScreen/PlayButton");
  tapAndSettle("UIRoot/ModePanel/Box/Survival");
  // Survival is still locked in this menu, so tapping its card opens a popup over the panel.
  ASSERT_TRUE(menu->popup->isOpen());
  escape();
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_TRUE(ui->active("UIRoot/ModePanel"));
  escape();
  EXPECT_FALSE(ui->active("UIRoot/ModePanel"));
  EXPECT_EQ(active(), UIScreenType::Main);
}

// A root with what a test gives it, before it wakes.
struct HandBuilt {
  // The order of these members matters: each is initialised from one declared above it.
  testing_support::GameWorld game;
  engine::World& world = game.world();
  // Created inactive so that screens can be added and manager fields set first; a test activates
  // the root when it is complete.
  engine::GameObject* root = world.createInactiveObject("UIRoot");
  game::UIManager* manager = root->addComponent<game::UIManager>();

  // Call this before activating the root: the ID and the starting visibility are set after the
  // component is added, and the manager needs them when it registers its screens.
  game::UIScreen* screen(const char* name, UIScreenType type, bool visible) {
    auto* s = world.createObject(name, root)->addComponent<game::UIScreen>();
    s->screenID = type;
    s->visibility = visible;
    return s;
  }
};

TEST(UIManager, AMissingScreenIsLoggedAndTheRulesStillApply) {
  HandBuilt h;
  h.screen("Main", UIScreenType::Main, true);
  h.screen("Shop", UIScreenType::Store, false);
  engine::GameObject* bar = h.world.createObject("TopBar", h.root);
  h.manager->pnl_Top = bar;
  h.root->setActive(true);
  h.game.runFrames(1);
  ASSERT_EQ(h.manager->GetActiveScreenType(), UIScreenType::Main);

  // Capturing starts after the root is up, so the count covers the ShowScreen call alone.
  engine::LogCapture log;
  h.manager->ShowScreen(UIScreenType::DailyBonus);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "DailyBonus screen is missing from the UI Root"), 1);
  EXPECT_EQ(h.manager->GetActiveScreenType(), UIScreenType::Main);
  EXPECT_FALSE(bar->activeSelf()) << "the top bar rule holds for a missing screen too";
}

TEST(UIManager, FewerThanTwoObjectsUnderTheRootRegisterNothing) {
  HandBuilt h;
  h.screen("Main", UIScreenType::Main, true);
  engine::LogCapture log;
  h.root->setActive(true);
  h.game.runFrames(1);
  EXPECT_EQ(h.manager->screen(UIScreenType::Main), nullptr);
  EXPECT_EQ(h.manager->activeScreen, nullptr);
  // With no active screen there is nothing to fade out, and the warning is expected within this
  // call: no frame is run before the log is read.
  h.manager->GoToScreen(UIScreenType::Main);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "Main screen is missing from the UI Root"), 1);
}

TEST(UIScreen, AFadeTakesTheSameTimeAtAnyFrameRateAndRunsItsActionOnce) {
  double seconds[2] = {};
  const float rates[2] = {30.0f, 144.0f};
  for (int r = 0; r < 2; ++r) {
    HandBuilt h;
    game::UIScreen* s = h.screen("Main", UIScreenType::Main, true);
    // A second object under the root, because a manager with fewer than two registers no screens.
    h.screen("Other", UIScreenType::Store, false);
    h.root->setActive(true);
    int ran = 0;
    s->Hide([&] { ++ran; });
    EXPECT_FALSE(s->canvasGroup->blocksRaycasts) << "touches stop when the fade starts";
    const float dt = 1.0f / rates[r];
    int frames = 0;
    // The limit ends the loop if the action never runs, and the check on `ran` below then fails.
    while (ran == 0 && frames < 1000) {
      h.world.step(dt);
      ++frames;
    }
    seconds[r] = frames * dt;
    // Steps on past the end of the fade, so that a second run of the action would show in the
    // count.
    h.world.run(30, dt);
    EXPECT_EQ(ran, 1);
    EXPECT_FLOAT_EQ(s->canvasGroup->alpha, 0.0f);
  }
  // At 30 frames a second these bounds allow a fade of 8 to 23 frames.
  EXPECT_GT(seconds[0], 0.25);
  EXPECT_LT(seconds[0], 0.8);
  // The action can run only on a whole frame, so each time is rounded up to its own step. The two
  // may differ by up to the longer step, 1/30 second, plus a little for float rounding.
  EXPECT_NEAR(seconds[0], seconds[1], 1.0 / 30.0 + 1e-6);
}

}  // namespace
