// The campaign's weapon policy on a small Arsenal (which option it takes, and what it never
// takes) and the closing table's figures from session lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/campaign.h"
#include "game/state/weapon_catalogue.h"

namespace {

using app::WeaponOffer;
using app::WeaponView;
using nlohmann::json;

game::WeaponAttributes gun(const std::string& name, int damage, int clip, int price,
                           game::PurchaseType currency = game::PurchaseType::Cash) {
  game::WeaponAttributes w;
  w.weaponName = name;
  w.weaponDamage = damage;
  w.weaponClipSize = clip;
  w.isWeaponPurchaseable = true;
  w.isWeaponUpgradeable = true;
  w.purchasingAttributes.purchaseType = currency;
  w.purchasingAttributes.weaponPrice = price;
  return w;
}

void addStep(game::WeaponAttributes& w, int price, int damage, int clip) {
  game::WeaponUpgrades step;
  step.upgradePrice = price;
  step.weaponDamage = damage;
  step.weaponClipSize = clip;
  w.weaponUpgrades.push_back(step);
}

// What the Arsenal shows of a gun: its stats at the given step (0: as bought).
WeaponView viewOf(const game::WeaponAttributes& w, bool owned, bool equipped, int level = 0, bool firearm = true) {
  WeaponView out;
  out.name = w.weaponName;
  out.category = "RIFLES";
  out.record = &w;
  out.firearm = firearm;
  out.owned = owned;
  out.equipped = equipped;
  out.level = level;
  out.damage = level > 0 ? w.weaponUpgrades[static_cast<std::size_t>(level - 1)].weaponDamage : w.weaponDamage;
  out.clip = w.weaponClipSize;
  return out;
}

struct Arsenal {
  // smg equipped (60 a shot), its step 1 at 800 cash (69: +9, 0.011 a cash); a rifle to buy
  // at 8000 cash (125: +65, 0.008 a cash); a gold gun at 40 gold (80: +20 over 4000 cash,
  // 0.005); a pistol (a clip under 20, not a gun the bot plays) far above them all; a carbine
  // (70 a shot) that may be owned.
  game::WeaponAttributes smg = gun("smg", 60, 40, 0), rifle = gun("rifle", 125, 30, 8000),
                         goldGun = gun("goldgun", 80, 50, 40, game::PurchaseType::Gold),
                         pistol = gun("pistol", 900, 14, 10), carbine = gun("carbine", 70, 36, 9000);
  Arsenal() { addStep(smg, 800, 69, 44); }

  std::vector<WeaponView> view(bool carbineOwned = false) const {
    return {viewOf(smg, true, true), viewOf(rifle, false, false), viewOf(goldGun, false, false),
            viewOf(pistol, false, false, 0, false), viewOf(carbine, carbineOwned, false)};
  }
};

TEST(CampaignPolicy, TakesTheAffordableOptionWithTheMostDamageAShotGainedPerPrice) {
  const Arsenal a;
  struct Case {
    const char* what;
    int cash, gold;
    std::vector<std::string> refused;
    std::optional<std::string> item;  // nullopt: nothing is bought
  };
  const std::vector<Case> cases{
      {"too poor for anything", 500, 10, {}, std::nullopt},
      {"only the upgrade", 900, 0, {}, "smg upgrade 1"},
      {"the upgrade before the rifle", 9000, 0, {}, "smg upgrade 1"},
      {"the rifle once the upgrade is refused", 9000, 0, {"smg upgrade 1"}, "rifle"},
      {"gold does not beat a better worth", 900, 40, {}, "smg upgrade 1"},
      {"gold when the cash buys nothing", 100, 40, {}, "goldgun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto offer = app::bestWeaponOffer(a.view(), c.cash, c.gold, c.refused);
    ASSERT_EQ(offer.has_value(), c.item.has_value()) << (offer ? offer->item() : "nothing");
    if (offer) {
      EXPECT_EQ(offer->item(), *c.item);
    }
  }
}

TEST(CampaignPolicy, EquipsABetterOwnedGunFirstAndNeverBuysWhatAddsNothing) {
  Arsenal a;
  // Owned and stronger than the smg: equipped for nothing, ahead of any purchase.
  auto offer = app::bestWeaponOffer(a.view(true), 100000, 1000);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->kind, WeaponOffer::Kind::Equip);
  EXPECT_EQ(offer->weapon, "carbine");
  // With the smg upgraded past every gun on sale, nothing is worth buying, however rich.
  std::vector<WeaponView> v = a.view();
  v[0].damage = 200;
  v[0].level = 1;
  EXPECT_FALSE(app::bestWeaponOffer(v, 100000, 1000)) << app::bestWeaponOffer(v, 100000, 1000)->item();
}

std::string pick(const std::vector<WeaponView>& v, int cash, int gold) {
  const auto offer = app::bestWeaponOffer(v, cash, gold);
  return offer ? offer->item() : "nothing";
}

// Late in a campaign: the carbine at its last step (135); a rifle weaker at its base (125)
// whose steps go past it (the first, 144, for 75 000 + 18 000 in all), and a gold rifle
// stronger from its base.
TEST(CampaignPolicy, ValuesAGunByWhereItsStepsReachAndNeverCarriesAWeakerOne) {
  game::WeaponAttributes carbine = gun("carbine", 90, 30, 45000), rifle = gun("rifle", 125, 30, 75000),
                         goldRifle = gun("goldrifle", 160, 20, 2500, game::PurchaseType::Gold);
  addStep(carbine, 10000, 103, 33);
  addStep(carbine, 15000, 117, 36);
  addStep(carbine, 22000, 135, 39);
  addStep(rifle, 18000, 144, 33);
  addStep(rifle, 22000, 180, 36);
  addStep(rifle, 26000, 200, 39);
  addStep(goldRifle, 250, 184, 23);
  goldRifle.weaponUpgrades.back().purchaseType = game::PurchaseType::Gold;
  const std::vector<WeaponView> before{viewOf(carbine, true, true, 3), viewOf(rifle, false, false),
                                       viewOf(goldRifle, false, false)};
  struct Case {
    const char* what;
    int cash, gold;
    const char* item;
  };
  const std::vector<Case> cases{
      {"the base alone is affordable, but it would be carried weaker", 90000, 0, "nothing"},
      {"the base and the step that passes the carbine", 93000, 0, "rifle"},
      // 200 for 141 000 beats the gold rifle's 184 for 275 000.
      {"both affordable: the road that reaches further per price", 141000, 2500, "rifle"},
      {"gold only", 0, 2500, "goldrifle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick(before, c.cash, c.gold), c.item);
  }
  // Just bought, so carried at its base below the owned carbine: its next step comes before
  // the carbine is taken back, and the carbine comes back when the step cannot be paid.
  const std::vector<WeaponView> bought{viewOf(carbine, true, false, 3), viewOf(rifle, true, true),
                                       viewOf(goldRifle, false, false)};
  EXPECT_EQ(pick(bought, 18000, 0), "rifle upgrade 1");
  EXPECT_EQ(pick(bought, 1000, 0), "carbine equipped");
}

// The smg at its last step (88): a cheaper road that barely passes it (a second smg whose
// second step reaches 91, 43 800 in all) against the carbine (90 for 45 000, on to 135).
TEST(CampaignPolicy, SavesForABetterRoadWithinReachInTheSameCurrency) {
  game::WeaponAttributes smg = gun("smg", 60, 40, 0), smg3 = gun("smg3", 70, 45, 6000),
                         carbine = gun("carbine", 90, 30, 45000), goldGun = gun("goldgun", 150, 20, 300);
  for (int i = 0; i < 4; ++i) addStep(smg, 1000, 67 + 7 * i, 40);
  addStep(smg3, 1800, 80, 45);
  addStep(smg3, 36000, 91, 45);
  addStep(carbine, 10000, 103, 33);
  addStep(carbine, 15000, 117, 36);
  addStep(carbine, 22000, 135, 39);
  auto arsenal = [&](const game::WeaponAttributes& c, game::PurchaseType currency, int goldDamage = 150) {
    goldGun.purchasingAttributes.purchaseType = currency;
    goldGun.weaponDamage = goldDamage;
    return std::vector<WeaponView>{viewOf(smg, true, true, 4), viewOf(smg3, false, false), viewOf(c, false, false),
                                   viewOf(goldGun, false, false)};
  };
  // Without the gold gun on sale (IAP only), and with it priced in gold or cash.
  EXPECT_EQ(pick(arsenal(carbine, game::PurchaseType::IAP), 43800, 0), "nothing");  // 45 000 is within reach
  EXPECT_EQ(pick(arsenal(carbine, game::PurchaseType::IAP), 45000, 0), "carbine");
  game::WeaponAttributes dear = carbine;
  dear.purchasingAttributes.weaponPrice = 60000;  // out of reach: the smaller gain now
  EXPECT_EQ(pick(arsenal(dear, game::PurchaseType::IAP), 43800, 0), "smg3");
  // A gold road worth more does not hold back the cash (150 for 300 gold, saved for at 250),
  // nor a cash road worth more the gold (the carbine within reach, a gold gun of 90 bought).
  EXPECT_EQ(pick(arsenal(dear, game::PurchaseType::Gold), 43800, 250), "smg3");
  EXPECT_EQ(pick(arsenal(carbine, game::PurchaseType::Gold, 90), 40000, 300), "goldgun");
}

TEST(CampaignPolicy, UpgradesKeepToAQuarterOfTheCashUntilTheWaitIsLong) {
  struct Case {
    int price, cash, sessionsWithoutPurchase;
    bool boughtThisVisit, buys;
  } cases[] = {
      {1000, 4000, 0, false, true},                                 // exactly a quarter
      {1001, 4000, 0, false, false},                                // past the quarter, no wait yet
      {1001, 4000, 1, false, false}, {1001, 4000, 2, false, true},  // the wait is over: any price the panel sells at
      {3999, 4000, 5, false, true},  {1001, 4000, 2, true, false},  // the Arsenal sold something this visit
      {1000, 4000, 0, true, true},                                  // within the quarter it buys regardless
      {4000, 4000, 9, false, false},                                // the panel sells only below the cash
      {0, 0, 9, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::upgradeWithinReach(c.price, c.cash, c.sessionsWithoutPurchase, c.boughtThisVisit), c.buys)
        << c.price << " of " << c.cash << " after " << c.sessionsWithoutPurchase << " sessions";
}

TEST(CampaignTable, CountsStagesByLevelBandAndTheLongestStretchWithoutAPurchase) {
  auto line = [](int level, const char* mode, const char* outcome, bool bought, bool dry = false) {
    json p = json::array();
    if (bought) p.push_back({{"item", "smg upgrade 1"}, {"currency", "cash"}, {"price", 800}});
    return json{{"level", level},   {"mode", mode},   {"outcome", outcome},       {"purchases", p},
                {"ran_dry", dry},   {"kills", 10},    {"level_after", level + 1}, {"cash_after", 1234},
                {"gold_after", 56}, {"weapon", "smg"}};
  };
  const std::vector<json> sessions{line(1, "stage", "complete", true),        line(10, "stage", "failed", false),
                                   line(11, "stage", "complete", false),      line(12, "bonus", "complete", false),
                                   line(12, "stage", "complete", true, true), line(40, "stage", "running", false)};
  const std::string t = app::campaignTable(sessions);
  EXPECT_NE(t.find("| 1-10 | 2 | 1 | 50 % |"), std::string::npos) << t;
  EXPECT_NE(t.find("| 11-30 | 2 | 2 | 100 % |"), std::string::npos) << t;
  EXPECT_NE(t.find("| 31+ | 1 | 0 | 0 % |"), std::string::npos) << t;
  EXPECT_NE(t.find("bonus rounds 1, survival rounds 0 (10 kills)"), std::string::npos) << t;
  EXPECT_NE(t.find("unfinished sessions 1"), std::string::npos) << t;
  EXPECT_NE(t.find("stages won after the guns ran dry 1"), std::string::npos) << t;
  EXPECT_NE(t.find("without a purchase 3"), std::string::npos) << t;
  EXPECT_NE(t.find("end: level 41, cash 1234, gold 56, weapon smg"), std::string::npos) << t;
}

}  // namespace
