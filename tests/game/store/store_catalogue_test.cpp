// The Arsenal's catalogue in assets/data/weapons.json: what the game's own data promises a
// player (every weapon of the set on sale once, the starting weapons owned, upgrade steps that
// only ever improve and cost more), and the faults of a broken store section, each named by
// file and JSON pointer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/render/sprite_atlas.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_loader.h"
#include "game/state/weapon_catalogue.h"

namespace {

using game::PurchaseType;
using game::WeaponCatalogue;
using nlohmann::json;

TEST(StoreCatalogue, EveryWeaponOfTheSetIsOnSaleOnceUnderItsOwnSlot) {
  // Loads a catalogue of its own from the game's file. A failed load is reported through error(),
  // so that is checked before the contents are used.
  const WeaponCatalogue c = WeaponCatalogue::load(WeaponCatalogue::kFile);
  ASSERT_EQ(c.error(), "");
  const auto& categories = c.storeCategories();
  EXPECT_GE(categories.size(), 5u);
  // The set lives outside both loops, so a weapon listed under two categories is caught as well as
  // one listed twice in the same category. It is used again at the end to find slots that are not
  // sold.
  std::set<std::string> seen;
  int iap = 0, video = 0, gold = 0;
  for (const auto& cat : categories) {
    SCOPED_TRACE(cat.weaponCategory);
    EXPECT_FALSE(cat.weapons.empty());
    EXPECT_NE(engine::render::SpriteAtlas::instance().find(cat.tabSprite), nullptr) << cat.tabSprite;
    for (const auto& w : cat.weapons) {
      SCOPED_TRACE(w.weaponName);
      EXPECT_TRUE(seen.insert(w.weaponName).second);
      const game::WeaponSlot* slot = c.find(w.weaponName);
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(w.weaponIndex, slot->index);
      EXPECT_NE(engine::render::SpriteAtlas::instance().find(w.weaponIcon), nullptr) << w.weaponIcon;
      // A full bar is the best of the category: no weapon overfills it, even fully upgraded.
      auto fits = [&](int d, int clip, int r) {
        // The limits belong to the category, not the weapon. The check runs on the base stats and
        // again after each upgrade step.
        EXPECT_LE(d, cat.max_WeaponDamage);
        EXPECT_LE(clip, cat.max_WeaponClip);
        EXPECT_LE(r, cat.max_WeaponRange);
      };
      fits(w.weaponDamage, w.weaponClipSize, w.weaponRange);
      if (!slot->statKeys) {
        EXPECT_FALSE(w.isWeaponUpgradeable) << "its gun reads no stat keys";
      }
      if (w.isWeaponUpgradeable) {
        EXPECT_GE(w.weaponUpgrades.size(), 3u);
        EXPECT_LE(w.weaponUpgrades.size(), 5u);
        // The running values start at the weapon's base stats and a price of 0, so the first step
        // must cost something and beat the unimproved gun. With a base damage of 40, steps of 45
        // and 50 pass, while 45 and 45 fail at the second.
        int price = 0, damage = w.weaponDamage, clip = w.weaponClipSize, range = w.weaponRange;
        for (const auto& step : w.weaponUpgrades) {
          EXPECT_GT(step.upgradePrice, price);
          // Damage must rise at each step, while clip and range may stay as they are but never
          // drop.
          EXPECT_GT(step.weaponDamage, damage);
          EXPECT_GE(step.weaponClipSize, clip);
          EXPECT_GE(step.weaponRange, range);
          EXPECT_NE(step.purchaseType, PurchaseType::IAP) << "a step must be buyable";
          price = step.upgradePrice;
          damage = step.weaponDamage;
          clip = step.weaponClipSize;
          range = step.weaponRange;
          // Runs after the running values have moved on, so it tests the step just read and not
          // the one before it.
          fits(damage, clip, range);
        }
      }
      if (w.isWeaponPurchaseable) {
        const auto& p = w.purchasingAttributes;
        // Each comparison adds 1 or 0. A weapon can count twice, once for its purchase type and
        // once for being unlockable by videos.
        iap += p.purchaseType == PurchaseType::IAP;
        gold += p.purchaseType == PurchaseType::Gold;
        video += p.watchVideo.isItemAvaiableOnRewardedVideo;
        // A real-money weapon is left out, as its weaponPrice is not held to be above zero.
        if (p.purchaseType != PurchaseType::IAP) {
          EXPECT_GT(p.weaponPrice, 0);
        }
      }
      // The first run's stats and the store's base stats are the same gun.
      if (slot->firstRun.damage) {
        // The first-run stats are optional, so each is followed only after its own test; a slot
        // without one has nothing to compare.
        EXPECT_EQ(*slot->firstRun.damage, w.weaponDamage);
      }
      if (slot->firstRun.clip) {
        EXPECT_EQ(*slot->firstRun.clip, w.weaponClipSize);
      }
      if (slot->firstRun.range) {
        EXPECT_EQ(*slot->firstRun.range, w.weaponRange);
      }
    }
  }
  EXPECT_GE(iap, 1);
  EXPECT_GE(video, 2);
  EXPECT_GE(gold, 2);
  // Every slot but the endless modes' own guns is sold; the starting weapons are owned.
  for (const auto& slot : c.slots()) {
    // The survival and bonus guns must be missing from the store, not merely allowed to be. A new
    // slot therefore fails here until it is put on sale or made one of these two.
    const bool modeGun = slot.index == c.survivalSlot() || slot.index == c.bonusSlot();
    EXPECT_EQ(seen.count(slot.weaponName), modeGun ? 0u : 1u) << slot.weaponName;
  }
  for (const auto& cat : categories)
    for (const auto& w : cat.weapons)
      if (w.weaponName == "pistol" || w.weaponName == "smg") {
        // A starting weapon is owned from the beginning, which the data says by making it not
        // purchasable.
        EXPECT_FALSE(w.isWeaponPurchaseable) << w.weaponName;
      }
}

TEST(StoreCatalogue, AFaultInTheStoreNamesTheFileAndThePointer) {
  struct Case {
    const char* pointer;
    json value;  // null: the member is removed
    const char* message;
  };
  // Each case changes one member of the game's real data, so the pointers and messages depend on
  // its order: "PISTOLS" has to be category 0 with "pistol" as its first weapon. The place
  // reported may differ from the place changed: emptying weaponUpgrades is reported at
  // isWeaponUpgradeable, the flag that calls for steps.
  const std::vector<Case> cases = {
      {"/store/categories", json::array(), "/store/categories: expected a list of categories"},
      {"/store/categories/1/weapons", json::array(), "/store/categories/1/weapons: expected a list of one weapon"},
      {"/store/categories/1/weaponCategory", "PISTOLS",
       "/store/categories/1/weaponCategory: category \"PISTOLS\" is already /store/categories/0"},
      {"/store/categories/1/max_WeaponDamage", 0, "/store/categories/1/max_WeaponDamage: must be 1 or more, got 0"},
      {"/store/categories/0/weapons/1/weaponName", "gatling",
       "/store/categories/0/weapons/1/weaponName: no slot has weaponName \"gatling\""},
      {"/store/categories/0/weapons/1/weaponName", "pistol",
       "/store/categories/0/weapons/1/weaponName: \"pistol\" is already in the store at /store/categories/0/weapons/0"},
      {"/store/categories/0/weapons/1/purchasingAttributes", nullptr,
       "/store/categories/0/weapons/1/purchasingAttributes: missing: a purchasable weapon needs its price"},
      {"/store/categories/0/weapons/1/purchasingAttributes/purchaseType", "Coins",
       "/store/categories/0/weapons/1/purchasingAttributes/purchaseType: unknown value"},
      {"/store/categories/0/weapons/1/purchasingAttributes/weaponPrice", -5,
       "/store/categories/0/weapons/1/purchasingAttributes/weaponPrice: must be 0 or more, got -5"},
      {"/store/categories/0/weapons/1/purchasingAttributes/watchVideo/totalVideosCount", 0,
       "/store/categories/0/weapons/1/purchasingAttributes/watchVideo/totalVideosCount: a weapon unlocked by videos "
       "needs 1 or more, got 0"},
      {"/store/categories/0/weapons/0/weaponUpgrades", json::array(),
       "/store/categories/0/weapons/0/isWeaponUpgradeable: an upgradeable weapon needs one upgrade step or more"},
      {"/store/categories/0/weapons/0/weaponUpgrades/1/upgradePrice", nullptr,
       "/store/categories/0/weapons/0/weaponUpgrades/1/upgradePrice: missing"},
      {"/store/categories/0/weapons/0/colour", "red", "/store/categories/0/weapons/0/colour: unknown key \"colour\""},
  };
  // The file is read once, and each case edits a fresh copy, so no fault carries over into the
  // next case.
  const json game = *engine::loadDataFile(WeaponCatalogue::kFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    json doc = game;
    const json::json_pointer at(c.pointer);
    // A member is removed through its parent: for ".../weapons/1/purchasingAttributes" the parent
    // is ".../weapons/1" and the key erased is "purchasingAttributes". Otherwise the value is
    // written at the pointer, which also creates a key that was not there, as the "colour" case
    // needs. A null value therefore cannot be used to test a JSON null.
    if (c.value.is_null())
      doc.at(at.parent_pointer()).erase(at.back());
    else
      doc[at] = c.value;
    try {
      // A good catalogue returns normally, so reaching the next line means that the fault was let
      // through.
      WeaponCatalogue::parse(doc, "data/weapons.json");
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      // rfind() from position 0 that returns 0 is a test for a prefix. The message may go on after
      // the expected text, for instance after "unknown value".
      EXPECT_EQ(std::string(e.what()).rfind(std::string("data/weapons.json: ") + c.message, 0), 0u) << e.what();
    }
  }
  // A blade sold with upgrades would sell steps that change nothing in play.
  json doc = game;
  // The knife is found by name, so this part does not depend on where it stands in the file.
  for (auto& cat : doc["store"]["categories"])
    for (auto& w : cat["weapons"])
      if (w["weaponName"] == "knife") {
        w["isWeaponUpgradeable"] = true;
        // The inner pairs become one object, so the array holds a single step. The step has its
        // price and all its stats, which leaves the knife's fixed stats as the reason for refusal.
        w["weaponUpgrades"] = json::array({{{"purchaseType", "Cash"},
                                            {"upgradePrice", 10},
                                            {"weaponDamage", 70},
                                            {"weaponClipSize", 1},
                                            {"weaponRange", 2}}});
      }
  try {
    WeaponCatalogue::parse(doc, "data/weapons.json");
    ADD_FAILURE() << "an upgradeable knife accepted";
  } catch (const engine::DataError& e) {
    // Searched for anywhere in the message, since the pointer before it changes with the knife's
    // position.
    EXPECT_NE(std::string(e.what()).find("\"knife\" keeps its template's stats (statKeys false)"), std::string::npos)
        << e.what();
  }
}

}  // namespace
