// The top bar and the profile screen on the real menu scene: the level-up rule, counting a
// label up, the currency and back buttons with the quit question, the developer key, and the
// name and picture the player chooses.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/modal.h"
#include "game/frontend/ui_profile.h"
#include "game/frontend/ui_top_bar.h"
#include "menu_fixture.h"

namespace {

using game::UIScreenType;
using menu_test::GC;
using menu_test::MenuTest;

// Loads the menu scene with chosen stored values, works the top bar, the profile screen and the
// quit question through taps and keys, and checks the labels against the store. Keys are set in
// the callback given to openMenu so that the bar finds them when it first draws. Values set later
// need a redraw through Init before they show. Taps that change screens or popups are followed by
// settle, while counting labels are read after a set number of frames to catch them on the way.
constexpr const char* kLevel = "UIRoot/TopBar/Level/Badge/Value";
constexpr const char* kBar = "UIRoot/TopBar/Level/Bar/Fill";
constexpr const char* kCash = "UIRoot/TopBar/Cash/Value";
constexpr const char* kGold = "UIRoot/TopBar/Gold/Value";
constexpr const char* kName = "UIRoot/ProfileStrip/Name";
constexpr const char* kFace = "UIRoot/ProfileStrip/Picture/Face";
constexpr const char* kNameInput = "UIRoot/ProfileScreen/NameCard/Name";
constexpr const char* kBigFace = "UIRoot/ProfileScreen/FaceCard/Picture/Face";

// Icons are numbered from 0, and the number is also the stored picture: icon 5 goes with
// profile_5.
std::string icon(int i) { return "UIRoot/ProfileScreen/NameCard/Icons/Icon" + std::to_string(i); }

class TopBarTest : public MenuTest {
 protected:
  // Searched for on each call, because a test may open the menu several times and needs the bar of
  // the present one.
  game::UITopBar* bar() const { return world.findObjectOfType<game::UITopBar>(); }
  // The path must exist in the scene; an object there without an Image gives an empty name, which
  // matches no picture.
  std::string sprite(const char* path) const {
    auto* image = ui->find(path)->getComponent<engine::ui::Image>();
    return image ? image->sprite : "";
  }
  std::string popupTitle() const { return menu->popup->title->text; }
  std::string popupText() const { return menu->popup->description->text; }
};

TEST_F(TopBarTest, AnEmptyStoreShowsTheFirstRunValues) {
  openMenu();
  EXPECT_EQ(ui->text(kLevel), "1");
  EXPECT_EQ(ui->text(kCash), "300");
  EXPECT_EQ(ui->text(kGold), "5");
  EXPECT_FLOAT_EQ(ui->fill(kBar), 0.0f);
  EXPECT_EQ(sprite(kFace), "profile_0");
  EXPECT_EQ(ui->text(kName), "SURVIVOR") << "the scene's text until a name is stored";
}

TEST_F(TopBarTest, InitLevelsUpOnceTheExperienceReachesTheThreshold) {
  struct Case {
    int level, xp;
    int wantLevel, wantXp;
    // Experience divided by the threshold of the final level, which is 30 times that level: 5 at
    // level 3 gives 5/90. At INT_MAX the product no longer fits an int, yet the ratio must still
    // come out as 1/30, so the threshold needs wider arithmetic.
    float wantFill;
  };
  const Case cases[] = {
      {2, 60, 3, 5, 5.0f / 90.0f},                         // exactly at 2 x 30: up, and the rest is not carried
      {1, 29, 1, 29, 29.0f / 30.0f},                       // just below: nothing changes
      {1, 500, 2, 5, 5.0f / 60.0f},                        // far above: one level, not several
      {0, 0, 1, 5, 5.0f / 30.0f},                          // level 0 has no threshold: it goes up to 1
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1.0f / 30.0f},  // no wrap into a negative level
      {3, -40, 3, -40, 0.0f},                              // a negative (tampered) experience draws an empty bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", experience " + std::to_string(c.xp));
    // The menu is opened anew for each case, since the rule is applied as the bar initialises.
    openMenu([&] {
      setKey(GC::gamePlayerLevelKey, c.level);
      setKey(GC::gamePlayerXPKey, c.xp);
    });
    // The new level and experience must be written back to the store, not just drawn.
    EXPECT_EQ(key(GC::gamePlayerLevelKey), c.wantLevel);
    EXPECT_EQ(key(GC::gamePlayerXPKey), c.wantXp);
    EXPECT_EQ(ui->text(kLevel), std::to_string(c.wantLevel));
    EXPECT_NEAR(ui->fill(kBar), c.wantFill, 1e-5f);
  }
}

TEST_F(TopBarTest, CountingUpReachesTheTargetAndLeavesTheLabelToTheNextRedraw) {
  openMenu();
  game::UITopBar* b = bar();
  ASSERT_NE(b, nullptr);
  engine::Handle<engine::ui::Text> label = b->txt_UserGoldInHand;
  // The second round starts again from 0 while the label stands at 250, so a timer left at its end
  // by the first would jump straight to the target.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first count" : "second count of the visit");
    b->UpdateValue(0, 250, label);
    game.runFrames(2);
    // The label must be plain digits here, as stoi would stop at a separator.
    const int midway = std::stoi(ui->text(kGold));
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 250) << "every count of a visit runs its time";
    game.runSeconds(0.4f);
    EXPECT_EQ(ui->text(kGold), "250");
  }
  // The store changed while the label showed the count: a redraw shows the store's value
  // and the finished count does not write over it.
  setKey(GC::gameGoldKey, 77);
  b->Init();
  // A count that was still running would have these frames to write 250 over the 77.
  game.runFrames(3);
  EXPECT_EQ(ui->text(kGold), "77");
}

TEST_F(TopBarTest, TheXKeyAddsExperienceCountsTheCashLabelAndRedraws) {
  openMenu([&] { setKey(GC::gamePlayerXPKey, 10); });
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  keys.pressKey(engine::Key::X);
  game.runFrames(1);
  // The gain varies from press to press, so it is measured and then used to work out the expected
  // bar. From 10 it reaches 22 at most, short of the 30 needed at level 1, so the threshold cannot
  // change in this frame.
  const int gained = key(GC::gamePlayerXPKey) - 10;
  EXPECT_GE(gained, 3);
  EXPECT_LE(gained, 12);
  EXPECT_NEAR(ui->fill(kBar), (10.0f + gained) / 30.0f, 1e-5f);
  const int shown = std::stoi(ui->text(kCash));
  // The label counts from 300 towards 1000, and after one frame it may not have moved yet.
  EXPECT_GE(shown, 300);
  EXPECT_LT(shown, 1000);
  game.runSeconds(0.5f);
  EXPECT_EQ(ui->text(kCash), "1000");
  EXPECT_EQ(key(GC::gameCashKey), 300) << "the count is display only";

  // Enough presses level the player up through the same rule.
  for (int i = 0; i < 12 && key(GC::gamePlayerLevelKey) == 1; ++i) {
    // Even at the smallest gain of 3 the presses suffice: at least 13 after the first, then six
    // more reach 31. The loop ends as soon as level 1 is left, so exactly one level is gained.
    keys.pressKey(engine::Key::X);
    game.runFrames(2);
  }
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 2);
  EXPECT_EQ(ui->text(kLevel), "2");
}

TEST_F(TopBarTest, TheCurrencyButtonsOpenTheStoreOnTheirCategory) {
  openMenu();
  tapAndSettle("UIRoot/TopBar/Gold");
  EXPECT_EQ(active(), UIScreenType::Store);
  // The bar records which category was asked for: 2 for gold, 1 for cash.
  EXPECT_EQ(bar()->requestedStoreCategory, 2);
  EXPECT_EQ(history(), std::vector<UIScreenType>{UIScreenType::Main});
  tapAndSettle("UIRoot/TopBar/Cash");
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(bar()->requestedStoreCategory, 1);
  // A second Store entry in the history would make the back button return to the Store instead of
  // the main screen.
  EXPECT_EQ(history(), std::vector<UIScreenType>{UIScreenType::Main}) << "on the Store only the category changes";
  tapAndSettle("UIRoot/TopBar/Back");
  EXPECT_EQ(active(), UIScreenType::Main) << "off the main screen the back button steps back";
}

TEST_F(TopBarTest, TheBackButtonOnTheMainScreenAsksBeforeQuitting) {
  // The quit request lives outside the menu's world, so one left by an earlier test would spoil
  // the checks below.
  engine::services::clearQuitRequest();
  openMenu();
  tapAndSettle("UIRoot/TopBar/Back");
  ASSERT_TRUE(menu->popup->isOpen());
  EXPECT_EQ(popupTitle(), "Message");
  EXPECT_EQ(popupText(), "Are you sure! \n You want to quit from game?");
  EXPECT_EQ(ui->text("UIRoot/Popup/Buttons/Button1"), "Yes");
  EXPECT_EQ(ui->text("UIRoot/Popup/Buttons/Button2"), "No");
  EXPECT_FALSE(ui->active("UIRoot/Popup/Buttons/Button3"));

  tapAndSettle("UIRoot/Popup/Buttons/Button2");
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_FALSE(engine::services::quitRequested());
  EXPECT_EQ(active(), UIScreenType::Main);

  // Escape reaches the same button; under the open popup it answers "No" and asks nothing again.
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  keys.pressKey(engine::Key::Escape);
  // One frame delivers the key press, and settle then lets the popup finish opening before the
  // next press.
  game.runFrames(1);
  settle();
  ASSERT_TRUE(menu->popup->isOpen());
  keys.pressKey(engine::Key::Escape);
  game.runFrames(1);
  settle();
  EXPECT_FALSE(menu->popup->isOpen());
  // The modal must be released along with the popup, or it would go on holding back the menu
  // behind it.
  EXPECT_FALSE(engine::ui::modalShown(world));
  EXPECT_FALSE(engine::services::quitRequested());

  // The settings panel over the main menu takes Escape itself; the question is not asked.
  tapAndSettle("UIRoot/MainScreen/SettingsButton");
  keys.pressKey(engine::Key::Escape);
  game.runFrames(1);
  settle();
  EXPECT_FALSE(menu->popup->isOpen());
  // Escape closes just the panel: it fades out completely and the main screen is back in full.
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/SettingsScreen"), 0.0f);
  EXPECT_FLOAT_EQ(ui->alpha("UIRoot/MainScreen"), 1.0f);

  tapAndSettle("UIRoot/TopBar/Back");
  tapAndSettle("UIRoot/Popup/Buttons/Button1");
  EXPECT_TRUE(engine::services::quitRequested());
  EXPECT_FALSE(menu->popup->isOpen());
  // Cleared again so that later tests do not start with a quit pending.
  engine::services::clearQuitRequest();
}

TEST_F(TopBarTest, AnEmptyNameIsRefusedWithItsPopupAndNothingIsStored) {
  openMenu();
  tapAndSettle("UIRoot/ProfileStrip/Picture");
  ASSERT_EQ(active(), UIScreenType::UserProfile);
  // Spaces alone count as empty, so the name must be trimmed before it is checked.
  for (const char* typed : {"", "   "}) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    ASSERT_TRUE(ui->typeText(kNameInput, typed));
    settle();
    ASSERT_TRUE(menu->popup->isOpen());
    EXPECT_EQ(popupTitle(), "Message");
    EXPECT_EQ(popupText(), "User Name can't be empty! Please enter your user name.");
    EXPECT_EQ(ui->text("UIRoot/Popup/Buttons/Button1"), "OK");
    EXPECT_FALSE(ui->active("UIRoot/Popup/Buttons/Button2"));
    // The key must not exist at all; a stored empty name would count as a failure too.
    EXPECT_FALSE(GC::HasKey(GC::gamePlayerNameKey));
    // Earlier sounds are silenced first, so the click heard next belongs to the OK button.
    quiet();
    tap("UIRoot/Popup/Buttons/Button1");
    EXPECT_TRUE(clickPlaying());
    settle();
    EXPECT_FALSE(menu->popup->isOpen());
  }
  EXPECT_EQ(ui->text(kName), "SURVIVOR");
}

TEST_F(TopBarTest, ANameAndAPictureChosenAreStoredAndShown) {
  // No experience is stored, and 0 is below the 7 x 30 = 210 needed, so the level stays 7 when the
  // bar initialises.
  openMenu([&] { setKey(GC::gamePlayerLevelKey, 7); });
  tapAndSettle("UIRoot/ProfileStrip/Picture");
  ASSERT_EQ(active(), UIScreenType::UserProfile);
  EXPECT_FALSE(ui->active("UIRoot/ProfileStrip")) << "the strip is hidden on the profile screen";
  EXPECT_EQ(ui->text("UIRoot/ProfileScreen/FaceCard/Level/Value"), "7");
  EXPECT_TRUE(ui->active(icon(0) + "/Tick"));

  // The spaces at both ends must be gone from the stored name as well as from the label.
  ASSERT_TRUE(ui->typeText(kNameInput, "  Rex  "));
  game.runFrames(1);
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_EQ(GC::GetStringGameKeyValue(GC::gamePlayerNameKey), "Rex");
  EXPECT_EQ(ui->text(kName), "Rex") << "the bar shows a stored name at once";

  tapAndSettle(icon(5));
  EXPECT_EQ(key(GC::userProfileIcon), 5);
  EXPECT_EQ(sprite(kBigFace), "profile_5");
  // Exactly one of the eight ticks may be on, so choosing icon 5 has to clear the one on icon 0.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ui->active(icon(i) + "/Tick"), i == 5) << "icon " << i;
  EXPECT_EQ(sprite(kFace), "profile_0") << "the bar's picture follows when the screen is left";

  tapAndSettle("UIRoot/ProfileScreen/Header/Back");
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_EQ(sprite(kFace), "profile_5");

  // The next menu visit restores all of it.
  reopenMenu();
  EXPECT_EQ(ui->text(kName), "Rex");
  EXPECT_EQ(sprite(kFace), "profile_5");
  EXPECT_EQ(sprite(kBigFace), "profile_5");
  EXPECT_TRUE(ui->active(icon(5) + "/Tick"));
  EXPECT_FALSE(ui->active(icon(0) + "/Tick"));
  // The name field carries the stored name in its Placeholder child, so that text is read and not
  // the typed one.
  auto* label = ui->find(kNameInput + std::string("/Placeholder"))->getComponent<engine::ui::Text>();
  EXPECT_EQ(label->text, "Rex");
}

TEST_F(TopBarTest, AStoredPictureNoIconHasFallsBackToTheFirst) {
  // Capturing starts before the menu opens, because the warning is logged while it loads.
  engine::LogCapture log;
  openMenu([&] { setKey(GC::userProfileIcon, 99); });
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "stored profile picture 99"), 1);
  // The fallback is stored too: the bad 99 is replaced by 0, not just drawn as the first picture.
  EXPECT_EQ(key(GC::userProfileIcon), 0);
  EXPECT_EQ(sprite(kFace), "profile_0");
  EXPECT_TRUE(ui->active(icon(0) + "/Tick"));
}

}  // namespace
