// The player upgrades panel on the real menu scene, opened over the main screen and driven by
// taps: the price rule (more than the price, not equal), the health and shield upgrades and
// their effects on play's keys, the maximum state, levels past the price table, and the
// weapon upgrades panel's six slots.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/menu_fixture.h"
#include "game/progression/game_arsenal.h"
#include "game/progression/upgrades_panel.h"
#include "game/state/achievements.h"

namespace {

using game::UpgradesPanel;
using menu_test::GC;
using menu_test::MenuTest;

// These paths name objects in the menu scene, so an object renamed or moved there has to be
// followed here. The panel and the top bar each have their own cash text, and a purchase must
// change both.
constexpr const char* kPanel = "UIRoot/UpgradesPanel";
constexpr const char* kUpgrade = "UIRoot/UpgradesPanel/Box/Detail/Upgrade";
constexpr const char* kDesc = "UIRoot/UpgradesPanel/Box/Detail/Description";
constexpr const char* kPrice = "UIRoot/UpgradesPanel/Box/Detail/Price/Value";
constexpr const char* kTitle = "UIRoot/UpgradesPanel/Box/Detail/Title";
constexpr const char* kPanelCash = "UIRoot/UpgradesPanel/Box/Cash/Value";
constexpr const char* kTopBarCash = "UIRoot/TopBar/Cash/Value";

// Tile numbers are the panel's upgrade indices: 0 hat, 1 rocket, 2 bullet, 3 health, 4 mask, 5
// shield, 6 bag, 7 jacket.
std::string tile(int i) { return "UIRoot/UpgradesPanel/Box/Tiles/Tile" + std::to_string(i); }

class UpgradesTest : public MenuTest {
 protected:
  // The menu with the store as `setup` leaves it, and the panel opened.
  void open(const std::function<void()>& setup = {}) {
    openMenu(setup);
    settle();
    EXPECT_FALSE(ui->activeSelf(kPanel)) << "the panel waits to be opened";
    // The panel is switched on directly, not through a menu button, and gets two frames before a
    // test reads its texts.
    ui->find(kPanel)->setActive(true);
    game.runFrames(2);
    panel = ui->find(kPanel)->getComponent<UpgradesPanel>();
    // Fatal assertions compile only in functions returning void, so the panel reaches the tests
    // through the member and not as a return value.
    ASSERT_NE(panel, nullptr);
  }
  // The price of going from `level` to the next one. A level outside the table makes at() throw; a
  // negative one turns into a huge index and throws as well.
  int price(int level) const { return panel->prices.at(static_cast<std::size_t>(level)); }
  int purchases() const { return key(game::Achievements::upgradedsCountKey); }
  std::string text(const char* path) const { return ui->text(path); }

  // Null until open() has run; it belongs to the scene and must not be deleted here.
  UpgradesPanel* panel = nullptr;
};

TEST_F(UpgradesTest, OpensOnTheFirstUpgradeWithFifteenPricesAndEightTitles) {
  open();
  EXPECT_EQ(panel->prices.size(), 15u);
  EXPECT_EQ(panel->titles.size(), 8u);
  // Strictly rising: two equal neighbours would fail as well.
  for (std::size_t i = 1; i < panel->prices.size(); ++i) EXPECT_GT(panel->prices[i], panel->prices[i - 1]);
  EXPECT_EQ(text(kTitle), panel->titles[0]);
  EXPECT_EQ(text(kDesc), "Headshot accuracy will be increased by 10%");
  EXPECT_EQ(text(kPrice), std::to_string(price(0)));
  EXPECT_EQ(text(kPanelCash), std::to_string(key(GC::gameCashKey)));
  tap("UIRoot/UpgradesPanel/Box/Close");
  EXPECT_FALSE(ui->activeSelf(kPanel));
}

TEST_F(UpgradesTest, ItsKeysAnswerBeforeTheMenusBehindIt) {
  open([this] { setKey(GC::gameCashKey, 1000); });
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  // Press and release fall on separate frames, so the second key arrives as a press of its own and
  // not together with the first.
  auto press = [&](engine::Key k) {
    keys.pressKey(k);
    game.runFrames(1);
    keys.releaseKey(k);
    game.runFrames(1);
  };
  // Return buys the selected upgrade; Escape closes the panel and asks nothing about quitting.
  press(engine::Key::Return);
  // No tile was tapped, so this also shows that upgrade 0 is selected on opening.
  EXPECT_EQ(key("hat"), 1);
  press(engine::Key::Escape);
  settle();
  EXPECT_FALSE(ui->activeSelf(kPanel));
  // The main screen stays active behind the panel, so an Escape that reached it too would show up
  // here as an open popup.
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_EQ(active(), game::UIScreenType::Main);
}

TEST_F(UpgradesTest, CashEqualToThePriceDoesNotBuyAndOneMoreLeavesOne) {
  open();
  tap(tile(0));
  const int p = price(0);
  // The cash changes while the panel is already open, so the tap has to go by the stored amount
  // and not by one remembered from opening.
  setKey(GC::gameCashKey, p);
  tap(kUpgrade);
  EXPECT_EQ(key(GC::gameCashKey), p);
  EXPECT_EQ(key("hat"), 0);
  EXPECT_EQ(purchases(), 0);
  EXPECT_EQ(text(kPrice), std::to_string(p));

  // The smallest amount that buys: p + 1 is more than p, and paying p leaves 1.
  setKey(GC::gameCashKey, p + 1);
  tap(kUpgrade);
  EXPECT_EQ(key(GC::gameCashKey), 1);
  EXPECT_EQ(key("hat"), 1);
  EXPECT_EQ(purchases(), 1);
  EXPECT_EQ(text(kTopBarCash), "1");
  EXPECT_EQ(text(kPanelCash), "1");
  EXPECT_EQ(text(kPrice), std::to_string(price(1)));
  EXPECT_EQ(text(kDesc), "Headshot accuracy will be increased by 20%");
  EXPECT_EQ(text("UIRoot/UpgradesPanel/Box/Tiles/Tile0/Level"), "LV 1");
  // The purchase is on the disk at once, not at the frame's end.
  EXPECT_FALSE(game.store().dirty());
}

TEST_F(UpgradesTest, ANewPlayersHealthIsLevelOneAndBuyingAddsTwentyHitPoints) {
  open([this] { setKey(GC::gameCashKey, 100000); });
  ASSERT_EQ(key(GC::gameHealthKey), 100);
  tap(tile(3));
  // Level 1 comes from the 100 hit points, so a new player's first health purchase costs price(1),
  // not price(0).
  EXPECT_EQ(panel->upgradeLevel, 1);
  EXPECT_EQ(text(kPrice), std::to_string(price(1)));
  EXPECT_EQ(text(kDesc), "Health will be increased by 20%");
  tap(kUpgrade);
  EXPECT_EQ(key(GC::gameHealthKey), 120);
  // Right after buying, the panel has counted on to level 2, hence 30%, although the 120 hit
  // points alone do not make that level.
  EXPECT_EQ(text(kDesc), "Health will be increased by 30%");
  EXPECT_EQ(key(GC::gameCashKey), 100000 - price(1));
  // Health has no level key: a new selection derives the level from the hit points again.
  tap(tile(0));
  // Going by way of tile 0 forces a fresh selection. 100 and 120 hit points both give level 1 and
  // 1,600 give 16, which fits counting whole hundreds.
  tap(tile(3));
  EXPECT_EQ(panel->upgradeLevel, 1);
}

// The shield count doubles as the level, so the two shields at the start already read as level 2
// and the panel offers a third.
TEST_F(UpgradesTest, TheShieldUpgradeStoresItsLevelInTheShieldsAndAddsTwo) {
  open([this] { setKey(GC::gameCashKey, 100000); });
  ASSERT_EQ(key(GC::shieldKey), 2);
  tap(tile(5));
  EXPECT_EQ(text(kDesc), "Shield will be available 3 times");
  tap(kUpgrade);
  // The new level, 2 + 1 = 3, is written first and two shields are added to it, which makes 5. The
  // description follows level 3 and so offers 4, not 6.
  EXPECT_EQ(key(GC::shieldKey), 5);
  EXPECT_EQ(text(kDesc), "Shield will be available 4 times");
}

TEST_F(UpgradesTest, EachUpgradeWritesItsLevelKeyAndItsExtraEffect) {
  struct Case {
    int index;
    const char* levelKey;
    int shieldsAdded;
    const char* descriptionAfter;
  };
  // Tiles 3 and 5 are left out because health and shields have no level key of their own; the two
  // tests before this one cover them.
  const Case cases[] = {
      {0, "hat", 0, "Headshot accuracy will be increased by 20%"},
      {1, "rocket", 0, "Rocket Launcher power will be increased by 20%"},
      {2, "bullet", 0, "Bullet damage will be increased by 20%"},
      {4, "mask", 2, "Invincibility time will be available 2 times"},
      {6, "bag", 2, "Ammo of bullets and grenades will be increased by 20%"},
      {7, "jacket", 2, "Bullet proof vest will be available 2 times"},
  };
  open([this] { setKey(GC::gameCashKey, 100000); });
  int bought = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelKey);
    // Read again on each pass, because shields and cash carry over from one case to the next in
    // the same store.
    const int shields = key(GC::shieldKey), health = key(GC::gameHealthKey), cash = key(GC::gameCashKey);
    tap(tile(c.index));
    tap(kUpgrade);
    EXPECT_EQ(key(c.levelKey), 1);
    EXPECT_EQ(key(GC::shieldKey), shields + c.shieldsAdded);
    EXPECT_EQ(key(GC::gameHealthKey), health);
    // Each upgrade starts at level 0, so all six cost price(0) whatever was bought before; only
    // the purchase count is shared.
    EXPECT_EQ(key(GC::gameCashKey), cash - price(0));
    EXPECT_EQ(text(kDesc), c.descriptionAfter);
    EXPECT_EQ(purchases(), ++bought);
  }
}

TEST_F(UpgradesTest, FourteenPurchasesThenTheMaximumStateWhateverTheCash) {
  open([this] { setKey(GC::gameCashKey, 1000000); });
  tap(tile(1));
  // The purchases start from levels 0 to 13 and so pay prices[0] to prices[13]; the fifteenth
  // price is never charged.
  for (int n = 0; n < 14; ++n) tap(kUpgrade);
  EXPECT_EQ(key("rocket"), 14);
  EXPECT_EQ(purchases(), 14);
  const int spent = std::accumulate(panel->prices.begin(), panel->prices.begin() + 14, 0);
  EXPECT_EQ(key(GC::gameCashKey), 1000000 - spent);
  // Reaching level 14 does not lock the button yet. The next tap does, without taking cash or
  // counting as a purchase.
  EXPECT_TRUE(ui->interactable(kUpgrade));

  tap(kUpgrade);
  EXPECT_EQ(text(kDesc), "Max Level Unlocked");
  EXPECT_EQ(text(kPrice), "Maxed Out");
  EXPECT_FALSE(ui->interactable(kUpgrade));
  EXPECT_EQ(key("rocket"), 14);
  EXPECT_EQ(key(GC::gameCashKey), 1000000 - spent);
  EXPECT_EQ(purchases(), 14);

  // Another upgrade below the top can be bought again; the maxed one shows its maximum at once.
  tap(tile(2));
  // The button's state follows the selection: a lock left by the maxed upgrade must be lifted for
  // this one.
  EXPECT_TRUE(ui->interactable(kUpgrade));
  EXPECT_EQ(text(kPrice), std::to_string(price(0)));
  tap(tile(1));
  EXPECT_EQ(text(kDesc), "Max Level Unlocked");
  EXPECT_FALSE(ui->interactable(kUpgrade));
  EXPECT_EQ(text("UIRoot/UpgradesPanel/Box/Tiles/Tile1/Level"), "MAX");
}

TEST_F(UpgradesTest, LevelsPastThePriceTableOrBelowZeroAreSafe) {
  // Health past the table (hit points 1,600 make level 16), and a tampered negative level.
  open([this] {
    setKey(GC::gameCashKey, 1000000);
    setKey(GC::gameHealthKey, 1600);
    setKey("hat", -3);
  });
  tap(tile(3));
  EXPECT_EQ(text(kDesc), "Max Level Unlocked");
  EXPECT_EQ(text(kPrice), "Maxed Out");
  EXPECT_FALSE(ui->interactable(kUpgrade));
  // The handler is called directly because the button is disabled; it has to refuse by itself as
  // well.
  panel->UpgradeClick();
  EXPECT_EQ(key(GC::gameHealthKey), 1600);
  EXPECT_EQ(key(GC::gameCashKey), 1000000);

  tap(tile(0));
  // The negative level is raised to 0 and also written back, so the stored -3 is gone after a mere
  // selection.
  EXPECT_EQ(panel->upgradeLevel, 0);
  EXPECT_EQ(key("hat"), 0);
  EXPECT_EQ(text(kPrice), std::to_string(price(0)));

  // An index no upgrade has selects nothing.
  panel->onItemClick(8);
  panel->onItemClick(-1);
  EXPECT_EQ(panel->selectedUpgradeIndex, 0);
  EXPECT_EQ(text(kTitle), panel->titles[0]);
}

TEST_F(UpgradesTest, TheWeaponUpgradesPanelPlacesSixSlots) {
  open();
  engine::GameObject* parent = world.createObject("Slots");
  engine::GameObject* host = world.createObject("WeaponUpgrades");
  auto* weaponUpgrades = host->addComponent<game::WeaponUpgradesPanel>();
  // The achievement row serves as the slot template, since only the number of children is checked.
  // Template and parent are set before the first frame, in which the slots are made.
  weaponUpgrades->upgradeItem = {"templates/menu/achievement_row.json"};
  weaponUpgrades->pnl_ParentObj = parent;
  game.runFrames(1);
  EXPECT_EQ(parent->children().size(), 6u);
}

}  // namespace
