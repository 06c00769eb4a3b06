// The general store screen on the real menu scene: the tab it opens on, the "Guns" tab that
// leads to the Arsenal, choosing a category from outside without a change of screen, the
// price a tile shows, and taps that change no balance.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/ui_top_bar.h"
#include "game/store/ui_store.h"
#include "game/store/ui_store_sub_category.h"
#include "menu_fixture.h"

namespace {

using game::UIScreenType;
using menu_test::GC;
using menu_test::MenuTest;

// The fixture adds lookups on the store to the menu scene that MenuTest runs. The helpers follow
// the pointer from store() without a null check, so a test calls openMenu() before it uses them.
class GeneralStoreTest : public MenuTest {
 protected:
  game::UIStore* store() const { return world.findObjectOfType<game::UIStore>(); }
  // Reads the sprite the tab's button really draws, so a test can tell a tab that looks selected
  // from one that is only recorded as selected. A graphic that is not an Image gives an empty
  // name, and an index past the tabs makes at() throw.
  std::string tabPicture(int i) const {
    game::CategoryItem* tab = store()->ref_mainCategories.at(i).get();
    auto* image = dynamic_cast<engine::ui::Image*>(tab->btn_Category->graphic());
    return image ? image->sprite : "";
  }
  // The panels shown, by name.
  std::vector<std::string> shownPanels() const {
    // A tab may have no panel, as "Guns" has none, so null entries are skipped. Comparing the
    // whole list with one name also proves that no other panel was left open. A panel counts as
    // shown here even while another screen is active, which the GotoCategory test relies on.
    std::vector<std::string> out;
    for (const auto& panel : store()->ref_SubCategories)
      if (panel && panel->gameObject().activeSelf()) out.push_back(panel->gameObject().name());
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(GeneralStoreTest, TheStoreOpensOnTheSecondTabAndGunsLeadsToTheArsenal) {
  openMenu();
  ASSERT_NE(store(), nullptr);
  ASSERT_GE(store()->ref_mainCategories.size(), 2u);
  EXPECT_EQ(store()->ref_mainCategories[0]->GetCategory(), "Guns");
  tapAndSettle("UIRoot/MainScreen/StoreButton");
  EXPECT_EQ(active(), UIScreenType::Store);
  // Index 0 is "Guns", which has no panel to show, so the store opens on index 1.
  EXPECT_EQ(store()->selectedCategory(), 1);
  const game::StoreCategory& second = store()->mainCategories[1];
  EXPECT_EQ(tabPicture(1), second.sprSelected);
  EXPECT_EQ(tabPicture(0), store()->mainCategories[0].sprUnSelected);
  EXPECT_EQ(shownPanels(), Names{second.category});
  EXPECT_TRUE(
      ui->active("UIRoot/StoreScreen/Panels/" + second.category + "/Content/" + second.subCategories.front().itemName));

  // Another tab shows its own panel, on the same screen.
  const std::string third = store()->mainCategories[2].category;
  // The list of shown panels must now hold only the third category: the tap has to close the
  // second panel as well as open its own.
  tapAndSettle("UIRoot/StoreScreen/Tabs/" + third);
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(shownPanels(), Names{third});
  EXPECT_EQ(store()->selectedCategory(), 2);

  tapAndSettle("UIRoot/StoreScreen/Tabs/Guns");
  EXPECT_EQ(active(), UIScreenType::Arsenal);
  EXPECT_TRUE(shownPanels().empty());
  // Store stands in the history once although two of its tabs were tapped, so picking a tab adds
  // no entry. The Arsenal is the active screen and is not in the list.
  EXPECT_EQ(history(), (std::vector<UIScreenType>{UIScreenType::Main, UIScreenType::Store}));
}

TEST_F(GeneralStoreTest, GotoCategoryShowsItsPanelWithoutChangingScreens) {
  openMenu();
  store()->GotoCategory(2);
  // The second call has to undo the first: panel 1 alone is shown and tab 2 goes back to its
  // unselected picture.
  store()->GotoCategory(1);
  // Half a second gives a screen change, had one been started, time to show up in active().
  game.runSeconds(0.5f);
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(store()->selectedCategory(), 1);
  EXPECT_EQ(shownPanels(), Names{store()->mainCategories[1].category});
  EXPECT_EQ(tabPicture(2), store()->mainCategories[2].sprUnSelected);

  // The top bar's gold button picks its own category, then goes to the Store.
  tapAndSettle("UIRoot/TopBar/Gold");
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(store()->selectedCategory(), 2);
  // Tapped while the Store is already open, so here only the category moves, from 2 to 1.
  tapAndSettle("UIRoot/TopBar/Cash");
  EXPECT_EQ(store()->selectedCategory(), 1);

  // The main menu's Arsenal button selects "Guns" (no panel) on its way to the Arsenal.
  tapAndSettle("UIRoot/StoreScreen/Header/Back");
  tapAndSettle("UIRoot/MainScreen/ArsenalButton");
  EXPECT_EQ(active(), UIScreenType::Arsenal);
  EXPECT_EQ(store()->selectedCategory(), 0);
  EXPECT_TRUE(shownPanels().empty());
  // Back has taken Store out of the history, and leaving the main menu for the Arsenal puts in
  // Main alone.
  EXPECT_EQ(history(), std::vector<UIScreenType>{UIScreenType::Main});

  // An index outside the tabs changes nothing.
  store()->GotoCategory(99);
  store()->GotoCategory(-1);
  EXPECT_EQ(store()->selectedCategory(), 0);
}

TEST_F(GeneralStoreTest, ATileShowsItsRealMoneyPriceOrItsCoinPrice) {
  openMenu();
  // Any tile will do, since InitItem() replaces what it shows; the first one found is taken.
  game::UIStoreSubCategory* tile = nullptr;
  for (engine::GameObject* o : world.objects())
    if (auto* t = o->getComponent<game::UIStoreSubCategory>()) {
      tile = t;
      break;
    }
  ASSERT_NE(tile, nullptr);
  // The item carries both prices at once, so isIAP alone decides which one is shown.
  game::SubCategoryAttributes item;
  item.itemName = "TEST PACK";
  item.itemQuantity = 1234;
  item.itemSprite = "gold";
  item.itemPrice = 750;
  item.iAP.itemIAPPrice = "$1.49";
  struct Case {
    bool isIAP;
    const char* price;
  };
  // Both cases fill the same tile, so the second also proves that "750" replaces the "$1.49" left
  // by the first.
  for (const Case& c : {Case{true, "$1.49"}, Case{false, "750"}}) {
    item.iAP.isIAP = c.isIAP;
    // The category "Gold", the icon "cash" and the picture "gold" are three different strings, so
    // a mix-up between them would fail a check below.
    tile->InitItem("Gold", "cash", item);
    EXPECT_EQ(tile->txt_Price->text, c.price);
    EXPECT_EQ(tile->txt_Tittle->text, "TEST PACK");
    EXPECT_EQ(tile->txt_Value->text, "1234");
    EXPECT_EQ(tile->spr_Image->sprite, "gold");
    EXPECT_EQ(tile->spr_Icon->sprite, "cash");
    EXPECT_EQ(tile->GetCategory(), "Gold");
  }

  // The scene's own tiles: every real-money item shows its price text.
  int realMoney = 0;
  // The tile filled above is passed over, because it now holds the test's item and not the
  // scene's.
  for (engine::GameObject* o : world.objects())
    if (auto* t = o->getComponent<game::UIStoreSubCategory>(); t && t != tile && t->itemAttributes.iAP.isIAP) {
      ++realMoney;
      EXPECT_EQ(t->txt_Price->text, t->itemAttributes.iAP.itemIAPPrice) << o->name();
    }
  // Without this the loop would pass on a scene that has no real-money tile at all.
  EXPECT_GT(realMoney, 0);
}

TEST_F(GeneralStoreTest, TappingAnyItemLeavesCashAndGoldAsTheyWere) {
  // Both balances start well above zero, so a deduction from either would show.
  openMenu([this] {
    setKey(GC::gameCashKey, 1000000);
    setKey(GC::gameGoldKey, 1000);
  });
  tapAndSettle("UIRoot/MainScreen/StoreButton");
  int tapped = 0;
  for (const game::StoreCategory& category : store()->mainCategories) {
    // A category without items has no Buy button to tap, and tapping "Guns" would leave the Store.
    if (!category.haveSubCategories) continue;
    tapAndSettle("UIRoot/StoreScreen/Tabs/" + category.category);
    for (const game::SubCategoryAttributes& item : category.subCategories) {
      SCOPED_TRACE(item.itemName);
      // Called before each tap so that clickPlaying() answers for this tap and not for the one
      // before.
      quiet();
      tapAndSettle("UIRoot/StoreScreen/Panels/" + category.category + "/Content/" + item.itemName + "/Buy");
      EXPECT_TRUE(clickPlaying());
      EXPECT_EQ(key(GC::gameCashKey), 1000000);
      EXPECT_EQ(key(GC::gameGoldKey), 1000);
      ++tapped;
    }
  }
  // Guards against a store with hardly any items, where the loop would prove little.
  EXPECT_GT(tapped, 3);
  EXPECT_EQ(active(), UIScreenType::Store);
}

TEST(GeneralStoreData, AMalformedItemIsRefusedWithWhereItIs) {
  struct Case {
    const char* item;
    const char* where;
  };
  // Each case has one fault, and its pointer ends at the member at fault. The index is 0 because
  // the document below holds a single item.
  const Case cases[] = {
      {R"({"itemName": "X", "iAP": {"isIAP": "yes"}})", "/subCategories/0/iAP/isIAP"},
      {R"({"itemName": "X", "iAP": {"price": "$1"}})", "/subCategories/0/iAP/price"},
      {R"({"itemName": "X", "purchaseType": "Coupons"})", "/subCategories/0/purchaseType"},
      {R"({"itemName": "X", "watchVideo": 3})", "/subCategories/0/watchVideo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    testing_support::GameWorld game;
    const std::string doc = R"({"object": {"name": "S", "behaviours": [{"type": "UIStore", "fields":
        {"mainCategories": [{"category": "Cash", "haveSubCategories": true, "subCategories": [)" +
                            std::string(c.item) + "]}]}}]}}";
    // The capture has to be in place before instantiate() runs, or the error would be missed.
    engine::LogCapture log;
    EXPECT_EQ(engine::instantiate(game.world(), nlohmann::json::parse(doc), "bad_store"), nullptr);
    // One bad item refuses the whole object, and the fault is logged once, not again by each level
    // that encloses it.
    EXPECT_EQ(log.count(engine::LogLevel::Error, c.where), 1)
        << (log.records().empty() ? "" : log.records().back().message);
  }
}

}  // namespace
