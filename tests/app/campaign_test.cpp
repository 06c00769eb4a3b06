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
    auto v = [](const game::WeaponAttributes& w, bool firearm, bool owned, bool equipped) {
      WeaponView out;
      out.name = w.weaponName;
      out.category = "RIFLES";
      out.record = &w;
      out.firearm = firearm;
      out.owned = owned;
      out.equipped = equipped;
      out.damage = w.weaponDamage;
      out.clip = w.weaponClipSize;
      return out;
    };
    return {v(smg, true, true, true), v(rifle, true, false, false), v(goldGun, true, false, false),
            v(pistol, false, false, false), v(carbine, true, carbineOwned, false)};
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
