// The Arsenal on the real menu scene and the game's own catalogue: what a new player's tiles
// read, cash and gold purchases and their shortages, selecting an owned weapon, the IAP
// weapon, the video unlock and its lapse, the starting weapons, upgrades to "Max" and the
// stat bars.
#include <gtest/gtest.h>

#include <string>

#include "../frontend/menu_fixture.h"
#include "engine/ads/simulated_ad_network.h"
#include "engine/prefs/prefs.h"
#include "game/economy/wallet.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/ads_manager.h"
#include "game/state/weapon_catalogue.h"
#include "game/store/weapon_item.h"
#include "game/store/weapon_store_manager.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/weapon_selector.h"

namespace {

using game::WeaponCatalogue;
using menu_test::GC;
using menu_test::MenuTest;
using WC = game::WeaponCatalogue;

// Root of the paths below. Object paths are joined from names with "/", so renaming an object in
// the menu scene breaks the tests that look it up.
constexpr const char* kScreen = "UIRoot/ArsenalScreen";
constexpr const char* kPopupTitle = "UIRoot/Popup/Frame/Header/Title";
constexpr const char* kPopupText = "UIRoot/Popup/Description";
constexpr const char* kCashLabel = "UIRoot/TopBar/Cash/Value";

// Searches the catalogue rather than the scene, so it also works before a menu is open. An unknown
// name gives an empty category, and the path built from it then has an empty part.
std::string categoryOf(const std::string& name) {
  for (const auto& c : WeaponCatalogue::instance().storeCategories())
    for (const auto& w : c.weapons)
      if (w.weaponName == name) return c.weaponCategory;
  return {};
}
// Tiles sit under their category's showcase: "revolver" gives
// "UIRoot/ArsenalScreen/Showcases/PISTOLS/Content/revolver".
std::string tile(const std::string& name) {
  return std::string(kScreen) + "/Showcases/" + categoryOf(name) + "/Content/" + name;
}

// Helpers for tests that need one menu each. Tests that play through several separate players use
// menu_test::Menu directly instead.
class ArsenalTest : public MenuTest {
 protected:
  // Looked up on every call and not kept, so a test that reopens the menu does not go on using an
  // earlier manager.
  game::WeaponStoreManager* store() const { return world.findObjectOfType<game::WeaponStoreManager>(); }
  // setup carries the store keys a test wants in place for the menu's start. The assertion at the
  // end leaves only this helper, not the test that called it.
  void openArsenal(const std::function<void()>& setup = {}) {
    openMenu(setup);
    tapAndSettle("UIRoot/MainScreen/ArsenalButton");
    ASSERT_EQ(active(), game::UIScreenType::Arsenal);
  }
  // The catalogue's record of a weapon as the store holds it.
  const game::WeaponAttributes& weapon(const std::string& name) const {
    // Reads the manager's own records and not the catalogue's, because the manager changes them:
    // after upgrades a record's weaponDamage is that of the step reached.
    for (const auto& c : store()->weaponCategories)
      for (const auto& w : c.weapons)
        if (w.weaponName == name) return w;
    ADD_FAILURE() << name << " is not in the store";
    // A reference has to be returned even after the failure is noted; the static record gives it
    // something that outlives the call.
    static game::WeaponAttributes none;
    return none;
  }
  std::string label(const std::string& name) const { return ui->text(tile(name) + "/Select/Button/Label"); }
  void showTab(const std::string& name) { tapAndSettle(std::string(kScreen) + "/Tabs/" + categoryOf(name)); }
  // Opens the weapon's tab first, since the showcases of the other tabs are inactive and their
  // tiles cannot be tapped.
  void tapSelect(const std::string& name) {
    showTab(name);
    tapAndSettle(tile(name) + "/Select/Button");
  }
  int price(const std::string& name) const { return weapon(name).purchasingAttributes.weaponPrice; }
};

TEST_F(ArsenalTest, ANewPlayersEquippedWeaponIsTheOnlyEquippedTileAndOwnedWeaponsHaveStats) {
  openArsenal();
  const int selected = key(GC::gameSelectedWeapon);
  ASSERT_EQ(selected, 13);
  int equipped = 0;
  for (const auto& c : store()->weaponCategories)
    for (const auto& w : c.weapons) {
      SCOPED_TRACE(w.weaponName);
      const std::string l = label(w.weaponName);
      if (w.weaponIndex == selected) {
        EXPECT_EQ(l, "Equipped");
        // The colour is checked apart from the text because it does not follow it: a label that
        // has turned green stays green when it reads "Select" again.
        auto* text = ui->find(tile(w.weaponName) + "/Select/Button/Label")->getComponent<engine::ui::Text>();
        EXPECT_EQ(text->color, (engine::Color{0, 1, 0, 1})) << "a starting weapon's equipped label is green";
      } else {
        EXPECT_NE(l, "Equipped");
      }
      // Adds 1 for each tile that reads "Equipped"; the total after the loops must be exactly one
      // across all categories.
      equipped += l == "Equipped";
      if (w.weaponIndex != selected) {
        EXPECT_EQ(l, game::WeaponStoreManager::isOwned(w) ? "Select" : "Buy");
      }
      // Every weapon a session may carry has its stats before any session asks for them.
      if (game::WeaponStoreManager::isOwned(w) && WeaponCatalogue::instance().slot(w.weaponIndex)->statKeys) {
        EXPECT_GT(key(WC::damageKey(w.weaponName).c_str()), 0);
      }
    }
  EXPECT_EQ(equipped, 1);
  // The pistol is owned from the start but no first run gives it stats: the store does.
  EXPECT_EQ(key("pistoldamage"), weapon("pistol").weaponDamage);
  EXPECT_EQ(key("pistolclip"), weapon("pistol").weaponClipSize);
}

// A plain TEST, since each of the two amounts needs a menu and a player of its own.
TEST(Arsenal, CashEqualToThePriceBuysAndEquipsOneLessChangesNothing) {
  // The price comes from the catalogue because the cash has to be chosen before the menu opens. A
  // missing revolver gives 0, which the assertion below turns into a failure.
  const int cost = [] {
    for (const auto& c : WeaponCatalogue::instance().storeCategories())
      for (const auto& w : c.weapons)
        if (w.weaponName == "revolver") return w.purchasingAttributes.weaponPrice;
    return 0;
  }();
  ASSERT_GT(cost, 0);
  // 0 gives the player exactly the price, and the purchase must leave 0 cash. 1 gives one less,
  // and the purchase must be refused with cost - 1 still there.
  for (const int shortBy : {0, 1}) {
    SCOPED_TRACE(shortBy);
    menu_test::Menu m;
    m.openMenu([&] {
      GC::SetIntegerGameKeyValue(GC::gameCashKey, cost - shortBy);
      // Starting the purchase counter at 2 shows that buying adds one, giving 3, and does not
      // simply set it to 1.
      game::Achievements::SetIntegerGameKeyValue(game::Achievements::weaponBoughtyKey, 2);
    });
    m.tapAndSettle("UIRoot/MainScreen/ArsenalButton");
    m.tapAndSettle(std::string(kScreen) + "/Tabs/PISTOLS");
    EXPECT_EQ(m.ui->text(tile("revolver") + "/Select/Button/Label"), "Buy");
    EXPECT_EQ(m.ui->text(tile("revolver") + "/Select/Button/Price/Text"), std::to_string(cost));
    m.tapAndSettle(tile("revolver") + "/Select/Button");
    if (shortBy == 0) {
      EXPECT_EQ(m.key(GC::gameCashKey), 0);
      EXPECT_EQ(m.ui->text(kCashLabel), "0") << "the top bar shows the new balance";
      EXPECT_EQ(m.key("weaponBought"), 3);
      EXPECT_EQ(m.key("revolverPurchased"), 1);
      // 5 is the revolver's slot, so buying also equips. The smg, equipped until then, falls back
      // to "Select" because it is still owned.
      EXPECT_EQ(m.key(GC::gameSelectedWeapon), 5);
      EXPECT_EQ(m.ui->text(tile("revolver") + "/Select/Button/Label"), "Equipped");
      EXPECT_EQ(m.ui->text(tile("smg") + "/Select/Button/Label"), "Select");
      EXPECT_FALSE(m.ui->active(tile("revolver") + "/Video")) << "a bought weapon shows no video offer";
      EXPECT_TRUE(m.ui->active(std::string(kScreen) + "/Stats/Upgrade")) << "a bought weapon can be upgraded";
    } else {
      EXPECT_EQ(m.ui->text(kPopupTitle), "Out Of Cash");
      EXPECT_EQ(m.ui->text(kPopupText), "Sorry you dont have enough cash for this purchase!");
      // A refused purchase must leave every key it could have touched: cash, counter, ownership
      // and the equipped slot, still 13 for the smg.
      EXPECT_EQ(m.key(GC::gameCashKey), cost - 1);
      EXPECT_EQ(m.key("weaponBought"), 2);
      EXPECT_EQ(m.key("revolverPurchased"), 0);
      EXPECT_EQ(m.key(GC::gameSelectedWeapon), 13);
      EXPECT_EQ(m.ui->text(tile("revolver") + "/Select/Button/Label"), "Buy");
    }
  }
}

TEST_F(ArsenalTest, ATabShowsItsShowcaseAndItsFirstWeaponWithoutLeavingTheScreen) {
  openArsenal();
  EXPECT_EQ(store()->currentWeaponAttributes->weaponName, "pistol") << "the first tab at start";
  // A bare tap and one frame, without settling: a fade would still be running at this point and
  // busy() would show it. Waiting for the screen to settle would hide the very thing being tested.
  tap(std::string(kScreen) + "/Tabs/RIFLES");
  game.runFrames(1);
  EXPECT_FALSE(busy()) << "the screen does not fade out and back for a tab";
  EXPECT_TRUE(ui->active(std::string(kScreen) + "/Showcases/RIFLES"));
  EXPECT_FALSE(ui->active(std::string(kScreen) + "/Showcases/PISTOLS"));
  EXPECT_EQ(store()->currentCategory->weaponCategory, "RIFLES");
  EXPECT_EQ(store()->currentWeaponAttributes->weaponName, "carbine");
  EXPECT_EQ(ui->text(std::string(kScreen) + "/Stats/Name"), "carbine");
  // An unknown category gives index 0, the same as the first tab, so the result cannot be used to
  // tell whether a category exists.
  EXPECT_EQ(store()->GetIndexOfCategory("nothing"), 0);
  tapAndSettle(std::string(kScreen) + "/Header/Back");
  EXPECT_EQ(active(), game::UIScreenType::Main);
}

TEST_F(ArsenalTest, GoldPurchaseAndItsShortage) {
  // 1 gold is enough to tell a refusal from a charge, as long as the shield costs more than that.
  openArsenal([] { GC::SetIntegerGameKeyValue(GC::gameGoldKey, 1); });
  showTab("riotshield");
  // The icon beside the price is what tells the player which currency a weapon costs.
  const auto* icon = ui->find(tile("riotshield") + "/Select/Button/Price/Icon")->getComponent<engine::ui::Image>();
  EXPECT_EQ(icon->sprite, "gold");
  tapSelect("riotshield");
  EXPECT_EQ(ui->text(kPopupTitle), "Out Of Gold");
  EXPECT_EQ(ui->text(kPopupText), "Sorry you dont have enough gold for this purchase!");
  EXPECT_EQ(key(GC::gameGoldKey), 1);
  // The shortage popup has to be closed before the tile is tapped a second time.
  tapAndSettle("UIRoot/Popup/Buttons/Button1");
  // The price plus 7 must leave 7, which proves that exactly the price was taken whatever the
  // catalogue says it is.
  setKey(GC::gameGoldKey, price("riotshield") + 7);
  tapSelect("riotshield");
  EXPECT_EQ(key(GC::gameGoldKey), 7);
  EXPECT_EQ(key("riotshieldPurchased"), 1);
  EXPECT_EQ(key(GC::gameSelectedWeapon), weapon("riotshield").weaponIndex);
}

TEST_F(ArsenalTest, SelectOnAnOwnedWeaponOnlyEquips) {
  openArsenal([] {
    GC::SetIntegerGameKeyValue("revolverPurchased", 1);
    // Plenty of cash, so that paying again for an owned weapon would succeed and show up in the
    // balance.
    GC::SetIntegerGameKeyValue(GC::gameCashKey, 100000);
  });
  showTab("revolver");
  EXPECT_EQ(label("revolver"), "Select");
  tapSelect("revolver");
  EXPECT_EQ(key(GC::gameCashKey), 100000);
  EXPECT_EQ(key(GC::gameSelectedWeapon), 5);
  EXPECT_EQ(label("revolver"), "Equipped");
  // The equipped weapon's button is switched off, so it cannot be tapped again until another
  // weapon takes its place.
  EXPECT_FALSE(ui->interactable(tile("revolver") + "/Select/Button"));
  // The smg's label turned green while it was equipped, and stays green as "Select".
  EXPECT_EQ(label("smg"), "Select");
  EXPECT_EQ(ui->find(tile("smg") + "/Select/Button/Label")->getComponent<engine::ui::Text>()->color,
            (engine::Color{0, 1, 0, 1}));
  tapSelect("pistol");
  EXPECT_EQ(label("revolver"), "Select");
  EXPECT_EQ(key(GC::gameCashKey), 100000);
}

TEST_F(ArsenalTest, AnIapWeaponStaysBuyAndATapDoesNothing) {
  // Both balances are set high, so a refusal cannot be put down to a shortage and a wrong charge
  // in either currency would be seen.
  openArsenal([] {
    GC::SetIntegerGameKeyValue(GC::gameCashKey, 1000000);
    GC::SetIntegerGameKeyValue(GC::gameGoldKey, 100000);
  });
  showTab("AMRifle");
  ASSERT_EQ(weapon("AMRifle").purchasingAttributes.purchaseType, game::PurchaseType::IAP);
  // It is past the viewport's edge: drag the showcase along to reach it.
  ASSERT_TRUE(ui->drag(std::string(kScreen) + "/Showcases/RIFLES", {-900.0f, 0.0f}));
  // The showcase may still be moving after the drag. The extra 60 frames give it time to come to
  // rest, so that the tap lands on the tile.
  settle();
  game.runFrames(60);
  tapAndSettle(tile("AMRifle") + "/Select/Button");
  EXPECT_EQ(label("AMRifle"), "Buy");
  EXPECT_EQ(key(GC::gameCashKey), 1000000);
  EXPECT_EQ(key(GC::gameGoldKey), 100000);
  EXPECT_EQ(key("AMRiflePurchased"), 0);
  EXPECT_EQ(key(GC::gameSelectedWeapon), 13);
  EXPECT_EQ(store()->currentWeaponAttributes->weaponName, "AMRifle") << "the tap still shows it";
}

TEST_F(ArsenalTest, ThreeVideosUnlockForOneVisitAndTheNextStartResetsKeyAndCount) {
  openArsenal([] { GC::SetIntegerGameKeyValue("ConsentStatus", 1); });
  engine::SimulatedAdSettings s;
  // No load time and no show time, and the ad closes by itself, so each video finishes within a
  // few frames and nobody has to dismiss it.
  s.loadSeconds = 0.0f;
  s.rewardedSeconds = 0.0f;
  s.autoClose = true;
  // The network is replaced after the menu has opened, so a load has to be requested from the new
  // one before a video can be ready.
  game::AdsManager::Instance->setSdk(std::make_unique<engine::SimulatedAdNetwork>(s));
  game::AdsManager::Instance->HasRewardedVideo();  // starts the first load
  game.runFrames(5);
  // The labels and the loop below count down from 3; a different number in the catalogue should
  // stop the test here.
  ASSERT_EQ(weapon("revolver").purchasingAttributes.watchVideo.totalVideosCount, 3);
  showTab("revolver");
  const std::string count = tile("revolver") + "/Video/Count";
  EXPECT_EQ(ui->text(count), "x 3");
  // "Cancel" changes nothing.
  tapAndSettle(tile("revolver") + "/Video");
  EXPECT_EQ(ui->text(kPopupTitle), "Watch AD");
  EXPECT_EQ(ui->text(kPopupText), "Do you want to watch AD to unlock this weapon ?  Number of Ads left to watch '3'.");
  tapAndSettle("UIRoot/Popup/Buttons/Button2");
  EXPECT_EQ(ui->text(count), "x 3");
  // left is what the tile must read after each video: "x 2", "x 1", "x 0".
  for (const int left : {2, 1, 0}) {
    SCOPED_TRACE(left);
    tapAndSettle(tile("revolver") + "/Video");
    tapAndSettle("UIRoot/Popup/Buttons/Button1");
    // The reward arrives some frames after the popup's button is tapped, so the label is polled
    // for up to 5 seconds instead of being read at once.
    ASSERT_TRUE(runUntil([&] { return ui->text(count) == "x " + std::to_string(left); }, 5.0f)) << ui->text(count);
    settle();
    // The first two videos only lower the count. The unlock key and the equipped slot change
    // together with the third.
    if (left > 0) {
      EXPECT_EQ(key("revolvertempPurchased"), 0);
      EXPECT_EQ(key(GC::gameSelectedWeapon), 13);
    }
  }
  EXPECT_EQ(ui->text(kPopupTitle), "Congrats");
  EXPECT_EQ(key("revolvertempPurchased"), 1);
  EXPECT_EQ(key(GC::gameSelectedWeapon), 5);
  EXPECT_EQ(label("revolver"), "Equipped");
  EXPECT_EQ(key("revolverPurchased"), 0) << "videos unlock for a while, they do not buy";

  // The next visit: the unlock has lapsed, the count is back, and since the lapsed weapon was
  // the equipped one the first owned weapon is equipped instead.
  reopenMenu();
  EXPECT_EQ(key("revolvertempPurchased"), 0);
  EXPECT_EQ(weapon("revolver").purchasingAttributes.watchVideo.totalVideosCount, 3);
  // The revolver's slot 5 was stored as equipped. Without this change the player would enter the
  // next session with a weapon that is no longer unlocked.
  EXPECT_EQ(key(GC::gameSelectedWeapon), weapon("pistol").weaponIndex);
  tapAndSettle("UIRoot/MainScreen/ArsenalButton");
  showTab("revolver");
  EXPECT_EQ(ui->text(count), "x 3");
  EXPECT_EQ(label("revolver"), "Buy");
}

TEST_F(ArsenalTest, NoVideoShowsSorry) {
  openArsenal();
  engine::SimulatedAdSettings s;
  // Either setting alone would deny the video: the load takes 1000 seconds, far longer than the
  // test runs, and a show would fail anyway.
  s.failShows = true;
  s.loadSeconds = 1000.0f;  // never ready
  game::AdsManager::Instance->setSdk(std::make_unique<engine::SimulatedAdNetwork>(s));
  showTab("revolver");
  tapAndSettle(tile("revolver") + "/Video");
  tapAndSettle("UIRoot/Popup/Buttons/Button1");
  EXPECT_EQ(ui->text(kPopupTitle), "Sorry");
  EXPECT_EQ(ui->text(kPopupText), "AD is not available right now. ");
  // A video that was not shown must not be counted as watched.
  EXPECT_EQ(ui->text(tile("revolver") + "/Video/Count"), "x 3");
}

TEST_F(ArsenalTest, AStartingWeaponIsOwnedAfterEveryStartEvenWithItsKeysDeleted) {
  openMenu();
  // The keys are deleted and the menu reopened twice, so ownership has to be restored at every
  // start and not just the first time.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    for (const char* k : {"pistolPurchased", "pistoltempPurchased", "pistoldamage", "pistolclip", "pistolrange"})
      engine::Prefs::current()->deleteKey(k);
    reopenMenu();
    EXPECT_EQ(key("pistolPurchased"), 1);
    // A starting weapon has its temporary unlock key set too, unlike a bought one, which needs
    // only its Purchased key.
    EXPECT_EQ(key("pistoltempPurchased"), 1);
    EXPECT_EQ(key("pistoldamage"), weapon("pistol").weaponDamage);
    // It reads "Select" and not "Equipped" because the smg is the equipped weapon; restoring the
    // pistol does not equip it.
    EXPECT_EQ(label("pistol"), "Select");
  }
}

TEST_F(ArsenalTest, ThreeUpgradeStepsBoughtInTurnEndAtMax) {
  openArsenal([] { GC::SetIntegerGameKeyValue(GC::gameCashKey, 1000000); });
  // This reference points into the store's own record, so it is not used after the menu is
  // reopened; the last check looks the record up again.
  const game::WeaponAttributes& pistol = weapon("pistol");
  ASSERT_EQ(pistol.weaponUpgrades.size(), 3u);
  // A copy of the steps, which stays usable for the comparisons after purchases have changed the
  // record.
  const auto steps = pistol.weaponUpgrades;
  showTab("pistol");
  // Tapping the tile itself, not its Select button, shows the weapon in the stats panel without
  // equipping it.
  tapAndSettle(tile("pistol"));
  const std::string button = std::string(kScreen) + "/Stats/Upgrade";
  int paid = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    // Before purchase k the stored level is k, and the button offers steps[k] at that step's own
    // price. Afterwards the level is k + 1.
    EXPECT_EQ(ui->text(button + "/Label"), "Upgrade");
    EXPECT_EQ(ui->text(button + "/Price/Text"), std::to_string(steps[k].upgradePrice));
    // The preview shows the step to buy; the bar what is there now.
    EXPECT_FLOAT_EQ(
        ui->fill(std::string(kScreen) + "/Stats/Damage/Preview"),
        static_cast<float>(steps[k].weaponDamage) / static_cast<float>(store()->currentCategory->max_WeaponDamage));
    tapAndSettle(button);
    paid += steps[k].upgradePrice;
    EXPECT_EQ(key("pistolupgradeLevel"), static_cast<int>(k) + 1);
    // This counter is separate from the pistol's level; both start at 0 here, so they run alike.
    EXPECT_EQ(key("upgradeees"), static_cast<int>(k) + 1);
    EXPECT_EQ(key("pistoldamage"), steps[k].weaponDamage);
  }
  // Checks the sum of all three prices, so a step charged twice or at another step's price is
  // noticed.
  EXPECT_EQ(key(GC::gameCashKey), 1000000 - paid);
  EXPECT_EQ(key("pistolclip"), steps[2].weaponClipSize);
  EXPECT_EQ(key("pistolrange"), steps[2].weaponRange);
  EXPECT_EQ(ui->text(button + "/Label"), "Max");
  EXPECT_FALSE(ui->interactable(button));
  EXPECT_FALSE(ui->active(button + "/Price"));
  // Called directly because the button no longer takes taps. The handler itself must refuse at
  // level 3, where there is no fourth step to read and nothing to charge for.
  store()->OnUpgradeWeapon();
  EXPECT_EQ(key("pistolupgradeLevel"), 3) << "nothing past the last step";
  EXPECT_EQ(key(GC::gameCashKey), 1000000 - paid);
  // Shown again later, the record carries the last step's stats and writes no key.
  reopenMenu();
  EXPECT_EQ(weapon("pistol").weaponDamage, steps[2].weaponDamage) << "the first tab shows the pistol";
}

TEST_F(ArsenalTest, AGoldStepWithGoldEqualToItsPriceLeavesNoGoldAndTheBarShowsIt) {
  // Read from the catalogue before the menu opens, since the gold has to match it exactly. at(0)
  // throws if the shield has no steps.
  int cost = 0;
  for (const auto& c : WeaponCatalogue::instance().storeCategories())
    for (const auto& w : c.weapons)
      if (w.weaponName == "riotshield") cost = w.weaponUpgrades.at(0).upgradePrice;
  ASSERT_GT(cost, 0);
  openArsenal([cost] {
    // An upgrade is offered only for an owned weapon, so the shield is made owned before the
    // start.
    GC::SetIntegerGameKeyValue("riotshieldPurchased", 1);
    GC::SetIntegerGameKeyValue(GC::gameGoldKey, cost);
  });
  showTab("riotshield");
  tapAndSettle(tile("riotshield"));
  const auto* icon = ui->find(std::string(kScreen) + "/Stats/Upgrade/Price/Icon")->getComponent<engine::ui::Image>();
  EXPECT_EQ(icon->sprite, "gold");
  // Gold equal to the price is enough: the balance goes to 0, and the top bar must follow without
  // the menu being reopened.
  tapAndSettle(std::string(kScreen) + "/Stats/Upgrade");
  EXPECT_EQ(key(GC::gameGoldKey), 0);
  EXPECT_EQ(ui->text("UIRoot/TopBar/Gold/Value"), "0");
  EXPECT_EQ(key("riotshieldupgradeLevel"), 1);
  EXPECT_EQ(key("riotshielddamage"), weapon("riotshield").weaponUpgrades[0].weaponDamage);
}

// A tampered level reads within the steps there are: past the last it is "Max", below 0 it
// is the base.
TEST(Arsenal, ATamperedUpgradeLevelStaysWithinTheSteps) {
  // 99 is above the pistol's three steps and must read as the last one; -4 is below the base and
  // must read as level 0.
  for (const int stored : {99, -4}) {
    SCOPED_TRACE(stored);
    menu_test::Menu m;
    // The level is stored before the menu starts, and the pistol is the first weapon shown, so no
    // tap is needed for the level to be read.
    m.openMenu([stored] { GC::SetIntegerGameKeyValue("pistolupgradeLevel", stored); });
    auto* s = m.world.findObjectOfType<game::WeaponStoreManager>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->currentWeaponAttributes->weaponName, "pistol");
    EXPECT_EQ(m.ui->text(std::string(kScreen) + "/Stats/Upgrade/Label"), stored > 0 ? "Max" : "Upgrade");
    const auto& steps = s->currentWeaponAttributes->weaponUpgrades;
    // Past the end, the record has the last step's damage. Below 0 it has the base damage, which
    // is also what the pistol's damage key holds.
    EXPECT_EQ(s->currentWeaponAttributes->weaponDamage, stored > 0 ? steps.back().weaponDamage : m.key("pistoldamage"));
  }
}

TEST_F(ArsenalTest, AnUpgradeShortOfCashFailsAndChangesNothing) {
  // 10 has to stay below the price of the pistol's first step, or the upgrade would go through.
  openArsenal([] { GC::SetIntegerGameKeyValue(GC::gameCashKey, 10); });
  showTab("pistol");
  tapAndSettle(tile("pistol"));
  tapAndSettle(std::string(kScreen) + "/Stats/Upgrade");
  EXPECT_EQ(ui->text(kPopupTitle), "Failed");
  EXPECT_EQ(ui->text(kPopupText), "You don't have enough cash to upgrade this weapon.");
  EXPECT_EQ(key(GC::gameCashKey), 10);
  EXPECT_EQ(key("pistolupgradeLevel"), 0);
  EXPECT_EQ(key("upgradeees"), 0);
}

TEST_F(ArsenalTest, ShowingALevelZeroWeaponWritesItsBaseStatsAndFillsItsBars) {
  openArsenal([] { GC::SetIntegerGameKeyValue("smgdamage", 999); });  // a gift's value
  const game::WeaponAttributes& smg = weapon("smg");
  ASSERT_EQ(smg.weaponDamage, 60);
  showTab("smg");
  tapAndSettle(tile("smg"));
  // The record's base value wins over the stored 999, because at level 0 showing a weapon writes
  // its base stats again.
  EXPECT_EQ(key("smgdamage"), 60);
  EXPECT_EQ(store()->currentCategory->max_WeaponDamage, 120);
  // The bar is the weapon's damage over the highest in its category: 60 / 120 gives 0.5.
  EXPECT_FLOAT_EQ(ui->fill(std::string(kScreen) + "/Stats/Damage/Current"), 0.5f);
  // An unowned weapon shows no preview and no upgrade button, but still writes its base stats.
  tapAndSettle(tile("smg3"));
  // The smg3 is not owned, yet viewing it writes a damage key, so a stats key in the store does
  // not mean that the weapon was bought.
  EXPECT_EQ(key("smg3damage"), weapon("smg3").weaponDamage);
  EXPECT_FLOAT_EQ(ui->fill(std::string(kScreen) + "/Stats/Damage/Preview"), 0.0f);
  EXPECT_FALSE(ui->active(std::string(kScreen) + "/Stats/Upgrade"));
}

}  // namespace

// What the Arsenal writes is what the next session carries: a bought and upgraded gun is the
// one in the hands, with the upgraded damage, clip and range, and the HUD counts its clip.
namespace {

TEST_F(ArsenalTest, ABoughtAndUpgradedGunIsCarriedIntoTheNextSessionWithItsStats) {
  // These two pointers are static and outlive any one test, so they are cleared before a session
  // starts and again at the end.
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
  openArsenal([] {
    GC::SetIntegerGameKeyValue(GC::gameCashKey, 1000000);
    GC::SetIntegerGameKeyValue(GC::gameHealthKey, 100);
  });
  // Buying also equips, so the carbine is already the selected weapon when the session loads; no
  // second tap is needed.
  tapSelect("carbine");
  ASSERT_EQ(key("carbinePurchased"), 1);
  tapAndSettle(std::string(kScreen) + "/Stats/Upgrade");
  tapAndSettle(std::string(kScreen) + "/Stats/Upgrade");
  // Two upgrades were bought, so the level is 2 and its stats are at index 1. The step is copied,
  // as is the slot number, because the menu and its records go away when the session scene is
  // loaded.
  const game::WeaponUpgrades step = weapon("carbine").weaponUpgrades[1];
  const int slot = weapon("carbine").weaponIndex;
  ASSERT_EQ(key(GC::gameSelectedWeapon), slot);

  ASSERT_TRUE(world.scenes().loadScene(2));
  // The session needs some frames to start and to put the weapon in the player's hands before it
  // is inspected.
  game.runSeconds(2.0f);
  auto* inv = world.findObjectOfType<game::weaponselector>();
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->currentweapon, slot);
  // The inventory's list uses the same numbers as the catalogue, so the weapon's index from the
  // store finds it directly.
  engine::GameObject* carried = inv->Weapons[static_cast<std::size_t>(slot)].get();
  ASSERT_NE(carried, nullptr);
  auto* gun = carried->getComponent<game::genericShooter>();
  ASSERT_NE(gun, nullptr);
  // The store keeps whole numbers and the gun holds damage and range as floats, hence the casts;
  // the clip size is an integer on both sides.
  EXPECT_FLOAT_EQ(gun->damage, static_cast<float>(step.weaponDamage));
  EXPECT_EQ(gun->clipSize, step.weaponClipSize);
  EXPECT_FLOAT_EQ(gun->range, static_cast<float>(step.weaponRange));
  ASSERT_NE(inv->ammotext.get(), nullptr);
  // Only the part before the first space is compared, which is the clip count; the rest of the
  // ammunition text is left out of the check.
  EXPECT_EQ(inv->ammotext->text.substr(0, inv->ammotext->text.find(' ')), std::to_string(step.weaponClipSize));
  game::WaveManager::instance = nullptr;
  game::ZombieUIManager::instance = nullptr;
}

}  // namespace
