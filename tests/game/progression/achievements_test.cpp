// The achievements screen on the real menu scene: the progress rule around the target, the
// claim (paid once, through the wallet, committed with its mark, still claimed after the next
// visit), rows sharing a counter, the list file's validation and a screen that has nothing to
// list, and dragging the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/data_file.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "game/frontend/menu_fixture.h"
#include "game/progression/achievements_item.h"
#include "game/progression/achievements_manager.h"
#include "game/state/achievements.h"
#include "support/temp_dir.h"

namespace {

using game::AchievementRewardType;
using game::Achievements;
using game::AchievementType;
using menu_test::GC;
using menu_test::MenuTest;

// Drives the achievements screen through taps and compares the manager's list, the rows on screen
// and the stored prefs. Tests on the fixture open the screen, write a counter key, revisit so that
// the rows are set up from it, and then claim. One index ties it together: entry r of the list,
// the object named Row plus r, rows()[r] and claimKey(r). The tests for the disk commit and for
// malformed text stand outside the fixture and do their own setup.
constexpr const char* kContent = "UIRoot/AchievementsScreen/List/Viewport/Content";
constexpr const char* kTopBarCash = "UIRoot/TopBar/Cash/Value";

std::string row(int i) { return std::string(kContent) + "/Row" + std::to_string(i); }

// Each test on this fixture calls open() first: until then manager is null, and rowWatching, entry
// and reveal all read through it.
class AchievementsTest : public MenuTest {
 protected:
  void open(const std::function<void()>& setup = {}) {
    openMenu(setup);
    show();
  }
  // Looks the manager up anew on each visit, so no pointer from an earlier menu is used. ASSERT
  // needs a void function, so the result goes into the member.
  void show() {
    settle();
    tapAndSettle("UIRoot/MainScreen/AchievementsButton");
    ASSERT_EQ(active(), game::UIScreenType::Achievements);
    manager = world.findObjectOfType<game::AchievementsManager>();
    ASSERT_NE(manager, nullptr);
  }
  // The position of the n-th row (0 first) that watches `type`, from the list itself.
  int rowWatching(AchievementType type, int n = 0) const {
    // n falls only when the type matches, because && skips n-- otherwise. With n = 1 the first
    // match sees 1 and leaves 0, and the second sees 0 and is returned.
    for (std::size_t i = 0; i < manager->achievements.size(); ++i)
      if (manager->achievements[i].achievemnetType == type && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  // Scrolls the list so that row r is in view, as a player would before tapping it.
  void reveal(int r) {
    auto* scroll = ui->find("UIRoot/AchievementsScreen/List")->getComponent<engine::ui::ScrollRect>();
    const auto view = ui->screenRect("UIRoot/AchievementsScreen/List/Viewport");
    const auto list = ui->screenRect(kContent);
    ASSERT_TRUE(scroll && view && list);
    const float hidden = list->size().y - view->size().y;
    const float step = list->size().y / static_cast<float>(manager->rows().size());
    // Position 1 is the top and 0 the bottom. With 20 rows of 100 in a viewport of 500, hidden is
    // 1500 and row 6 gives 1 - 600 / 1500 = 0.6. Row 18 would give -0.2 and is clamped to 0, the
    // end of the list. A list that fits stays at 1, which also avoids dividing by zero.
    scroll->setNormalizedPosition({0.0f, hidden > 0.0f ? std::clamp(1.0f - r * step / hidden, 0.0f, 1.0f) : 1.0f});
    game.runFrames(2);
  }
  void claim(int r) {
    reveal(r);
    tap(row(r) + "/Claim");
  }
  // at() makes a missing row loud: the -1 from rowWatching becomes a huge index and throws instead
  // of reading outside the list.
  const game::AchievementSingle& entry(int i) const { return manager->achievements.at(static_cast<std::size_t>(i)); }
  // The menu again, as after a session, back on the achievements screen.
  void revisit() {
    reopenMenu();
    show();
  }

  game::AchievementsManager* manager = nullptr;
};

TEST_F(AchievementsTest, TheListHasEveryCounterTypeWithRisingTargetsAndRewards) {
  open();
  ASSERT_GE(manager->achievements.size(), 20u);
  EXPECT_LE(manager->achievements.size(), static_cast<std::size_t>(Achievements::achievementCount));
  EXPECT_EQ(manager->rows().size(), manager->achievements.size());
  // Types 0 to 10 each need a row; 11 serves further down as a type that watches no counter.
  for (int t = 0; t <= 10; ++t) {
    SCOPED_TRACE(t);
    const auto type = static_cast<AchievementType>(t);
    ASSERT_NE(rowWatching(type), -1) << "no row watches this counter";
    // Later rows on one counter ask for more.
    for (int n = 1; rowWatching(type, n) != -1; ++n)
      EXPECT_GT(entry(rowWatching(type, n)).totalCount, entry(rowWatching(type, n - 1)).totalCount);
  }
  EXPECT_FALSE(ui->active("UIRoot/AchievementsScreen/List/Empty"));
}

// The target has to be exceeded, not just reached: 50 kills fill the bar and show 50 of 50, but
// the button stays off until kill 51. The shown count stops at the target, so 51 still reads 50.
TEST_F(AchievementsTest, TheRowIsClaimableOnlyOnceTheCounterPassesTheTarget) {
  struct Case {
    int kills;
    const char* count;
    float fill;
    bool claimable;
  };
  // A row with a target of 50 kills (read from the list), at 49, 50 and 51.
  const Case cases[] = {{49, "49", 0.98f, false}, {50, "50", 1.0f, false}, {51, "50", 1.0f, true}};
  open();
  const int r = rowWatching(AchievementType::ZombieKilled);
  // The three cases are written for a target of 50, so a list with another first kill row stops
  // the test here instead of failing case by case.
  ASSERT_EQ(entry(r).totalCount, 50) << "the first kill row's target is 50";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kills);
    // Written before the menu opens again, so the row is set up with this value. Nothing is
    // claimed, so no case leaves a mark for the next.
    setKey(Achievements::zombiesKilledKey, c.kills);
    revisit();
    EXPECT_EQ(ui->text(row(r) + "/Progress/Count"), c.count);
    EXPECT_EQ(ui->text(row(r) + "/Progress/Total"), "50");
    EXPECT_NEAR(ui->sliderValue(row(r) + "/Progress/Bar"), c.fill, 1e-5f);
    EXPECT_EQ(ui->interactable(row(r) + "/Claim"), c.claimable);
    EXPECT_EQ(ui->active(row(r) + "/Ready"), c.claimable);
  }
}

TEST_F(AchievementsTest, AClaimPaysItsRewardOnceAndStaysClaimed) {
  open();
  const int r = rowWatching(AchievementType::WeaponBuy);
  ASSERT_EQ(entry(r).type, AchievementRewardType::Cash);
  ASSERT_EQ(entry(r).reward, 500) << "the first weapon row pays 500 cash";
  setKey(Achievements::weaponBoughtyKey, entry(r).totalCount + 1);
  revisit();
  const int cash = key(GC::gameCashKey), gold = key(GC::gameGoldKey);
  EXPECT_EQ(ui->text(row(r) + "/Claim"), "500");
  tap(row(r) + "/Claim");
  EXPECT_EQ(key(GC::gameCashKey), cash + 500);
  EXPECT_EQ(key(GC::gameGoldKey), gold);
  // The mark is keyed by the row's position in the list, not by its text or type, so reordering
  // the list would hand one achievement's mark to another.
  EXPECT_EQ(key(Achievements::claimKey(r).c_str()), 1);
  EXPECT_EQ(ui->text(kTopBarCash), std::to_string(cash + 500));
  EXPECT_FALSE(ui->interactable(row(r) + "/Claim"));
  EXPECT_TRUE(ui->active(row(r) + "/Claimed"));
  // A second tap, or a call past the button, pays nothing.
  EXPECT_FALSE(ui->tap(row(r) + "/Claim"));
  // Skips the button and calls the handler, so this holds only if the item itself refuses a row
  // that is already claimed.
  manager->rows()[static_cast<std::size_t>(r)]->claimRewardClicked();
  EXPECT_EQ(key(GC::gameCashKey), cash + 500);

  revisit();
  EXPECT_EQ(ui->text(row(r) + "/Progress/Count"), std::to_string(entry(r).totalCount));
  EXPECT_FLOAT_EQ(ui->sliderValue(row(r) + "/Progress/Bar"), 1.0f);
  EXPECT_FALSE(ui->interactable(row(r) + "/Claim"));
  EXPECT_TRUE(ui->active(row(r) + "/Claimed"));
  EXPECT_EQ(key(GC::gameCashKey), cash + 500);
}

TEST_F(AchievementsTest, AGoldRewardPaysGold) {
  open();
  int r = -1;
  for (std::size_t i = 0; i < manager->achievements.size() && r < 0; ++i)
    if (manager->achievements[i].type == AchievementRewardType::Gold) r = static_cast<int>(i);
  ASSERT_NE(r, -1);
  const char* counter = game::counterKeyOf(entry(r).achievemnetType);
  setKey(counter, entry(r).totalCount + 1);
  revisit();
  const int cash = key(GC::gameCashKey), gold = key(GC::gameGoldKey);
  claim(r);
  EXPECT_EQ(key(GC::gameGoldKey), gold + entry(r).reward);
  EXPECT_EQ(key(GC::gameCashKey), cash);
  EXPECT_EQ(ui->text("UIRoot/TopBar/Gold/Value"), std::to_string(gold + entry(r).reward));
}

TEST_F(AchievementsTest, TwoRowsOnOneCounterAreClaimedIndependently) {
  open();
  const int first = rowWatching(AchievementType::ZombieKilled, 0);
  const int second = rowWatching(AchievementType::ZombieKilled, 1);
  ASSERT_NE(second, -1);
  // The second target is the higher one, so passing it passes both. With targets of 50 and, say,
  // 200, a count of 201 makes both rows claimable.
  setKey(Achievements::zombiesKilledKey, entry(second).totalCount + 1);
  revisit();
  ASSERT_TRUE(ui->interactable(row(first) + "/Claim"));
  ASSERT_TRUE(ui->interactable(row(second) + "/Claim"));
  claim(first);
  EXPECT_EQ(key(Achievements::claimKey(first).c_str()), 1);
  EXPECT_EQ(key(Achievements::claimKey(second).c_str()), 0);
  EXPECT_TRUE(ui->interactable(row(second) + "/Claim"));
  claim(second);
  EXPECT_EQ(key(Achievements::claimKey(second).c_str()), 1);
  revisit();
  // The counter still passes both targets, so only the stored marks can keep these buttons off.
  EXPECT_FALSE(ui->interactable(row(first) + "/Claim"));
  EXPECT_FALSE(ui->interactable(row(second) + "/Claim"));
}

// Nothing else commits in a test: what the file holds after the claim is the claim's own commit.
TEST(AchievementsStore, TheRewardAndItsMarkReachTheDiskTogether) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir / "prefs.db";
  std::string cashAfter;
  int r = -1;
  {
    menu_test::Menu m;
    std::unique_ptr<engine::Prefs> disk = engine::Prefs::open(file);
    engine::Prefs::setCurrent(disk.get());
    disk->setInt("ConsentStatus", 1);
    m.openMenu();
    m.settle();
    m.tapAndSettle("UIRoot/MainScreen/AchievementsButton");
    auto* manager = m.world.findObjectOfType<game::AchievementsManager>();
    ASSERT_NE(manager, nullptr);
    // Row 0 is at the top, so it can be tapped without scrolling. The check that cash has grown
    // also needs it to be a row that pays cash.
    r = 0;
    const char* counter = game::counterKeyOf(manager->achievements[0].achievemnetType);
    m.setKey(counter, manager->achievements[0].totalCount + 1);
    disk->commit();
    m.reopenMenu();
    m.settle();
    m.tapAndSettle("UIRoot/MainScreen/AchievementsButton");
    const int before = m.key(GC::gameCashKey);
    // Writes after this point stay in memory unless something commits them.
    disk->setInt("unrelated", 7);
    m.tap(row(r) + "/Claim");
    cashAfter = std::to_string(m.key(GC::gameCashKey));
    EXPECT_GT(m.key(GC::gameCashKey), before);
    std::string error;
    // A separate read-only handle shows what is in the file, while m.key answers from the live
    // prefs, which hold uncommitted values too.
    std::unique_ptr<engine::Prefs> seen = engine::Prefs::openReadOnly(file, error);
    ASSERT_NE(seen, nullptr) << error;
    EXPECT_EQ(seen->getInt(Achievements::claimKey(r)), 1);
    EXPECT_EQ(std::to_string(seen->getInt(GC::gameCashKey).value_or(-1)), cashAfter);
    // disk was declared after m and is destroyed before it, so without this the current prefs
    // would be a dangling pointer while the menu is torn down.
    engine::Prefs::setCurrent(nullptr);
  }
}

TEST(AchievementsList, AMalformedFileIsRefusedWithItsPlaceAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The range messages stop after the lower bound, which leaves the upper one free to change. The
  // last case is broken JSON, where only the file name is checked and the parser's own wording is
  // left open.
  const Case cases[] = {
      {R"({"achievements": [{"achievementTxt": "x", "type": "Cash", "achievemnetType": "Headshot", "reward": 5}]})",
       "data/achievements.json: /achievements/0/totalCount: missing"},
      {R"({"achievements": [{"achievementTxt": "x", "type": "Cash", "achievemnetType": "Headshots",
           "reward": 5, "totalCount": 3}]})",
       "data/achievements.json: /achievements/0/achievemnetType: unknown value \"Headshots\""},
      {R"({"achievements": [{"achievementTxt": "x", "type": "Diamonds", "achievemnetType": "Rank",
           "reward": 5, "totalCount": 3}]})",
       "data/achievements.json: /achievements/0/type: unknown value \"Diamonds\""},
      {R"({"achievements": [{"achievementTxt": "x", "type": 7, "achievemnetType": "Rank", "reward": 5, "totalCount": 3}]})",
       "data/achievements.json: /achievements/0/type: reward currency 7"},
      {R"({"achievements": [{"achievementTxt": "x", "type": "Gold", "achievemnetType": "Rank", "reward": 5,
           "totalCount": 0}]})",
       "data/achievements.json: /achievements/0/totalCount: value 0 is outside [1"},
      {R"({"achievements": [{"achievementTxt": "x", "type": "Gold", "achievemnetType": "Rank", "reward": -5,
           "totalCount": 2}]})",
       "data/achievements.json: /achievements/0/reward: value -5 is outside [0"},
      {R"({"achievements": [{"achievementTxt": "x", "type": "Gold", "achievemnetType": "Rank", "reward": 5,
           "totalCount": 2, "icon": "star"}]})",
       "data/achievements.json: /achievements/0/icon"},
      {R"({"achievement": []})", "data/achievements.json: /achievement: unknown member"},
      {R"({})", "data/achievements.json: /achievements: missing"},
      {R"({"achievements": {"a": 1}})", "data/achievements.json: /achievements: expected a list"},
      {R"([1, 2])", "data/achievements.json: /: expected an object"},
      {R"({"achievements": [)", "data/achievements.json: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both steps are inside the try, because broken JSON is refused by the first and a wrong shape
    // or value by the second.
    try {
      const nlohmann::json doc = engine::parseDataText(c.text, "data/achievements.json");
      game::parseAchievementList(doc, "data/achievements.json");
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(AchievementsTest, AListThatDoesNotLoadLeavesAnEmptyScreenThatSaysSo) {
  open();
  // Starts after open(), so the counts below cover the broken copy and not the first screen.
  engine::LogCapture log;
  // A second copy of the screen, reading a file that is not there.
  const nlohmann::json doc = {
      {"object",
       {{"name", "Broken"},
        {"template", "templates/menu/achievements.json"},
        {"overrides", {{"AchievementsManager", {{"achievementsFile", "data/no_achievements.json"}}}}}}}};
  // The working screen stays under the same UIRoot, so the second manager is taken from the
  // returned object and not searched for in the world.
  engine::GameObject* broken =
      engine::instantiate(world, doc, "test", engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), world.find("UIRoot"));
  ASSERT_NE(broken, nullptr);
  game.runFrames(2);
  auto* brokenManager = broken->getComponent<game::AchievementsManager>();
  ASSERT_NE(brokenManager, nullptr);
  EXPECT_TRUE(brokenManager->achievements.empty());
  EXPECT_TRUE(brokenManager->rows().empty());
  EXPECT_TRUE(broken->findChild("List/Empty")->activeSelf());
  // The total and the count for this exact text are both 1, so the missing file is reported once
  // and causes no further error.
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "data/no_achievements.json: /: no such file"), 1);

  // A row whose type watches no counter shows its texts and reward but no progress.
  game::AchievementSingle odd{"Odd one", AchievementRewardType::Gold, static_cast<AchievementType>(11), 9, 4};
  brokenManager->achievements = {odd};
  // A large value on a real counter: if type 11 fell back to kills, the count would read 4, capped
  // at the target, instead of 0.
  setKey(Achievements::zombiesKilledKey, 999);
  brokenManager->InitAchievementScreen();
  game.runFrames(1);
  ASSERT_EQ(brokenManager->rows().size(), 1u);
  game::AchievementItem* item = brokenManager->rows()[0].get();
  EXPECT_EQ(item->achievmt_txt->text, "Odd one");
  EXPECT_EQ(item->totalTxt->text, "4");
  EXPECT_EQ(item->countTxt->text, "0");
  EXPECT_EQ(item->rewardImg->sprite, item->goldImage);
  EXPECT_FALSE(item->claimReward->interactable);
}

TEST_F(AchievementsTest, TheListScrollsByDragAndKeepsGoingAfterAFling) {
  open();
  auto* content = ui->find(kContent)->getComponent<engine::ui::RectTransform>();
  auto* scroll = ui->find("UIRoot/AchievementsScreen/List")->getComponent<engine::ui::ScrollRect>();
  ASSERT_NE(content, nullptr);
  ASSERT_NE(scroll, nullptr);
  const float top = content->anchoredPosition.y;
  // Upward, as a thumb pushes a list on; a fast drag leaves the list moving.
  ui->drag(row(2), {0.0f, 240.0f}, 4);
  const float released = content->anchoredPosition.y;
  EXPECT_GT(released, top + 100.0f);
  // The drag is over before these frames, so any further movement is the momentum it left.
  game.runFrames(10);
  EXPECT_GT(content->anchoredPosition.y, released);
  // The far end holds: dragging on past the last row springs back to it.
  for (int n = 0; n < 8; ++n) ui->drag("UIRoot/AchievementsScreen/List", {0.0f, 500.0f}, 6);
  // Gives the momentum and the overshoot time to die down before the position is read.
  game.runSeconds(2.0f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.0f, 0.01f);
  // A press that became a drag claimed nothing.
  for (std::size_t i = 0; i < manager->achievements.size(); ++i)
    EXPECT_EQ(key(Achievements::claimKey(static_cast<int>(i)).c_str()), 0);
}

}  // namespace
