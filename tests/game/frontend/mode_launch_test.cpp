// Launching the three modes from the mode panel, the panel's labels and locks, the loading
// panel, and the settings (sound, look sensitivity) on the real menu.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "game/state/achievements.h"
#include "menu_fixture.h"

namespace {

using game::Achievements;
using game::UIScreenType;
using menu_test::GC;
using menu_test::Menu;
using menu_test::MenuTest;

// Drives the real menu by widget path and checks it from both sides: what the widgets show, and
// which stored keys a tap writes. State that must exist before the menu reads it goes into the
// callback given to openMenu; the taps come after that. A plain tap is used where the state right
// after it matters, tapAndSettle where a fade or popup has to finish first. Launches are followed
// from the tap through the loading panel until scene 2 replaces the menu, which is scene 1.
constexpr const char* kSurvivalLabel = "UIRoot/ModePanel/Box/Survival/Footer/Lock/Progress";
constexpr const char* kBonusLabel = "UIRoot/ModePanel/Box/Bonus/Footer/Lock/Progress";
constexpr const char* kSensitivity = "UIRoot/SettingsScreen/Box/Sensitivity/Slider";

// Reads the enabled flag of the lock's Image rather than the object's active state, since the
// Progress label hangs under the same object and is read for unlocked cards too. A card with no
// such object counts as not locked.
bool lockShown(Menu& m, const char* card) {
  engine::GameObject* lock = m.ui->find(std::string("UIRoot/ModePanel/Box/") + card + "/Footer/Lock");
  return lock && lock->getComponent<engine::ui::Image>()->enabled();
}

TEST_F(MenuTest, OnAnEmptyStoreBothSpecialModesAreLockedAndTheLabelsStartAtZero) {
  openMenu();
  tapAndSettle("UIRoot/MainScreen/PlayButton");
  EXPECT_EQ(ui->text(kSurvivalLabel), "0 / 5");
  EXPECT_EQ(ui->text(kBonusLabel), "0 / 8");
  EXPECT_EQ(ui->text("UIRoot/ProfileStrip/RankNum"), "1");
  EXPECT_EQ(ui->text("UIRoot/ModePanel/Box/Stage/Footer/Number"), "1");
  EXPECT_FLOAT_EQ(ui->sliderValue(kSensitivity), 4.3f);
  EXPECT_TRUE(lockShown(*this, "Survival"));
  EXPECT_TRUE(lockShown(*this, "Bonus"));

  struct Case {
    const char* card;
    const char* text;
    bool click;
  };
  // Both cards open the same popup with their own stage count, but only the Survival tap is
  // expected to sound the click.
  for (const Case& c : {Case{"Survival", "This mission will be unlocked after completing next 5 stages.", true},
                        Case{"Bonus", "This mission will be unlocked after completing next 8 stages.", false}}) {
    quiet();
    tap(std::string("UIRoot/ModePanel/Box/") + c.card);
    // Read before settling, while a click started by the tap can still be sounding.
    EXPECT_EQ(clickPlaying(), c.click) << c.card;
    settle();
    ASSERT_TRUE(menu->popup->isOpen()) << c.card;
    EXPECT_EQ(ui->text("UIRoot/Popup/Frame/Header/Title"), "Mission Locked");
    EXPECT_EQ(ui->text("UIRoot/Popup/Description"), c.text);
    EXPECT_EQ(ui->text("UIRoot/Popup/Buttons/Button1"), "Ok");
    // The popup must be gone before the next round, which taps a card on the panel beneath it.
    tapAndSettle("UIRoot/Popup/Buttons/Button1");
    EXPECT_FALSE(menu->popup->isOpen());
  }
  // A locked mode writes nothing.
  EXPECT_FALSE(GC::HasKey(GC::gameLevelTypeKey));
  EXPECT_EQ(key(Achievements::surviaclKey), 0);
  EXPECT_EQ(key(Achievements::bonusRoundKey), 0);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

// A launch spends the unlock: it clears the available key and the stage count, so the menu built
// afterwards counts from zero and shows the lock again. The level type is not cleared.
TEST(ModeLaunch, AnUnlockedModeLaunchesOnceAndIsLockedAgainAtTheNextMenu) {
  struct Case {
    const char* card;
    const char* availKey;
    const char* levelsKey;
    const char* launchCounter;
    int goal;
    int levelType;
    const char* label;
  };
  // Survival opens after 5 stages and launches as level type 2, Bonus after 8 stages as type 1; an
  // ordinary stage is type 0.
  const Case cases[] = {
      {"Survival", GC::surviavlcAvailKey, GC::survivalLevelsKey, Achievements::surviaclKey, 5, 2, kSurvivalLabel},
      {"Bonus", GC::bonusAvailKey, GC::bonusLevelsKey, Achievements::bonusRoundKey, 8, 1, kBonusLabel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    Menu m;
    m.openMenu([&] {
      m.setKey(c.availKey, 1);
      // The count stands at its goal, so the label reads "5 / 5" for Survival and "8 / 8" for
      // Bonus.
      m.setKey(c.levelsKey, c.goal);
    });
    const std::string full = std::to_string(c.goal) + " / " + std::to_string(c.goal);
    EXPECT_EQ(m.ui->text(c.label), full);
    EXPECT_FALSE(lockShown(m, c.card));

    m.tapAndSettle("UIRoot/MainScreen/PlayButton");
    m.tap(std::string("UIRoot/ModePanel/Box/") + c.card);
    // The keys are checked before any further frame is asked for: the tap itself must write them,
    // not the scene that loads later.
    EXPECT_EQ(m.key(GC::gameLevelTypeKey), c.levelType);
    EXPECT_EQ(m.key(c.availKey), 0);
    EXPECT_EQ(m.key(c.levelsKey), 0);
    EXPECT_EQ(m.key(c.launchCounter), 1);
    EXPECT_TRUE(m.ui->active("UIRoot/LoadingPanel"));
    ASSERT_TRUE(m.runUntil([&] { return m.world.scenes().activeSceneIndex() == 2; }));

    m.reopenMenu();
    EXPECT_EQ(m.ui->text(c.label), "0 / " + std::to_string(c.goal));
    EXPECT_TRUE(lockShown(m, c.card));
    EXPECT_EQ(m.key(GC::gameLevelTypeKey), c.levelType) << "the menu leaves the mode as it was";
  }
}

TEST_F(MenuTest, AStageLaunchCountsWritesTheModeAndLoadsBehindTheBarHeldAtNineTenths) {
  // Level type starts at 2, so the 0 found after the launch can only come from the tap on Stage.
  // Quick adverts are off because this test waits for the interstitial and then looks at it while
  // it shows.
  openMenu([&] { setKey(GC::gameLevelTypeKey, 2); }, /*quickAds=*/false);
  tapAndSettle("UIRoot/MainScreen/PlayButton");
  game::AdsManager* ads = game::AdsManager::Instance.get();
  ASSERT_NE(ads, nullptr);
  // The interstitial has to be ready before the tap, which is expected to bring it up at once.
  ASSERT_TRUE(runUntil([&] { return ads->simulated()->isInterstitialReady(); }));
  tap("UIRoot/ModePanel/Box/Stage");
  EXPECT_EQ(key(GC::gameLevelTypeKey), 0);
  EXPECT_EQ(key(Achievements::simpleLevelCountKey), 1);
  EXPECT_EQ(ads->simulated()->showing(), engine::SimulatedAdNetwork::Showing::Interstitial);
  ASSERT_TRUE(ui->active("UIRoot/LoadingPanel"));

  std::vector<float> bar;
  // Takes one sample per frame while the menu is still the active scene, so the last one is the
  // bar just before the switch. The cap of 120 turns a load that never ends into a failed check
  // instead of an endless loop.
  while (world.scenes().activeSceneIndex() == 1 && bar.size() < 120) {
    bar.push_back(ui->sliderValue("UIRoot/LoadingPanel/Bar"));
    game.runFrames(1);
  }
  EXPECT_EQ(world.scenes().activeSceneIndex(), 2);
  ASSERT_FALSE(bar.empty());
  EXPECT_FLOAT_EQ(bar.back(), 0.9f) << "the bar stands at the held point until the scene activates";
  // Equal neighbours are allowed, because the bar rests at 0.9 while it waits.
  for (std::size_t i = 1; i < bar.size(); ++i) EXPECT_GE(bar[i], bar[i - 1]);
}

TEST(Sensitivity, TheStoredValueSetsTheSliderAndZeroIsRepaired) {
  struct Case {
    const char* what;
    bool stored;
    float value;
    float slider;
    float after;
  };
  // The slider runs from 0.5 to 6. A stored 9 becomes 6 and 0.2 becomes 0.5, and the corrected
  // value is written back. Zero is the exception: it gives the default 4.3, not the lower end.
  const Case cases[] = {{"nothing stored", false, 0, 4.3f, 4.3f},
                        {"zero", true, 0, 4.3f, 4.3f},
                        {"in range", true, 2.5f, 2.5f, 2.5f},
                        {"above the range", true, 9, 6, 6},
                        {"below the range", true, 0.2f, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    m.openMenu([&] {
      if (c.stored) GC::SetFloatGameKeyValue("Sensitivity", c.value);
    });
    EXPECT_FLOAT_EQ(m.ui->sliderValue(kSensitivity), c.slider);
    // Nothing stored stays unstored: the slider already stood at the default.
    EXPECT_EQ(GC::HasKey("Sensitivity"), c.stored);
    if (c.stored) {
      EXPECT_FLOAT_EQ(GC::GetFloatGameKeyValue("Sensitivity"), c.after);
    }
  }

  // Moving the slider stores where it ends up.
  Menu m;
  m.openMenu();
  m.tapAndSettle("UIRoot/MainScreen/SettingsButton");
  // Only an upper bound is checked after the drag, as the exact stop depends on the slider's
  // layout; what must match exactly is the stored value and the slider.
  m.ui->drag(kSensitivity, {-120.0f, 0.0f});
  const float moved = m.ui->sliderValue(kSensitivity);
  EXPECT_LT(moved, 4.0f);
  EXPECT_FLOAT_EQ(GC::GetFloatGameKeyValue("Sensitivity"), moved);
}

// The stored value is inverted: "Sound" holds 1 when the sound is off and 0 when it is on.
TEST_F(MenuTest, TheSoundToggleMutesAtOnceAndSwitchingOnClicks) {
  openMenu();
  constexpr const char* kIcon = "UIRoot/SettingsScreen/Box/Sound/Button/Icon";
  // Finds the icon anew on each call, so it also answers for the menu built by reopenMenu.
  auto icon = [&] { return ui->find(kIcon)->getComponent<engine::ui::Image>()->sprite; };
  EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), 1.0f);
  EXPECT_EQ(icon(), "icon_sound_on");
  tapAndSettle("UIRoot/MainScreen/SettingsButton");

  tap("UIRoot/SettingsScreen/Box/Sound/Button");
  EXPECT_EQ(key("Sound"), 1);
  EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), 0.0f);
  EXPECT_EQ(icon(), "icon_sound_off");
  quiet();
  tap("UIRoot/SettingsScreen/Box/Sound/Button");
  EXPECT_EQ(key("Sound"), 0);
  EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), 1.0f);
  EXPECT_EQ(icon(), "icon_sound_on");
  EXPECT_TRUE(clickPlaying());

  // Stored off, the next menu starts muted.
  setKey("Sound", 1);
  reopenMenu();
  EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), 0.0f);
  EXPECT_EQ(icon(), "icon_sound_off");
}

TEST_F(MenuTest, TheSettingsPanelOpensOverTheMainMenuAndItsBackUndoesWhicheverWayItOpened) {
  openMenu();
  tap("UIRoot/MainScreen/SettingsButton");
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 0.0f) << "at once";
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/SettingsScreen"), 1.0f);
  EXPECT_FALSE(ui->interactable("UIRoot/MainScreen/PlayButton"));
  EXPECT_TRUE(ui->active("UIRoot/TopBar")) << "an overlay, not a screen change";
  EXPECT_EQ(active(), UIScreenType::Main);
  tap("UIRoot/SettingsScreen/Box/Back");
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/SettingsScreen"), 0.0f);
  EXPECT_TRUE(ui->interactable("UIRoot/MainScreen/PlayButton"));

  // Reached as a screen, Back steps back through the history.
  menu->GoToScreen(UIScreenType::Settings);
  // Going there as a screen noted Main in the history, so this Back has an entry to take and
  // leaves the history empty.
  settle();
  ASSERT_EQ(active(), UIScreenType::Settings);
  tapAndSettle("UIRoot/SettingsScreen/Box/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_TRUE(history().empty());
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);

  // Over a main screen that has a history, Back keeps to the main screen.
  menu->GoToScreen(UIScreenType::Store);
  settle();
  menu->GoToScreen(UIScreenType::Main);
  settle();
  // The two moves have left Main and Store in the history. A Back that stepped through it would
  // land on Store, so an unchanged copy shows that only the overlay was closed.
  const auto before = history();
  tap("UIRoot/MainScreen/SettingsButton");
  tapAndSettle("UIRoot/SettingsScreen/Box/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_EQ(history(), before);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);
}

}  // namespace
