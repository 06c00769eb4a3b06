// The real binary at the menu scene, with its store on disk: what the Arsenal writes at its
// start is in the store the next process reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/process.h"
#include "game/state/weapon_catalogue.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

json prefsOf(const testing_support::TempDir& data) {
  const auto r = e2e::run({"--print-prefs", "--data-dir", data.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return json::parse(r.out);
}

void runMenu(const testing_support::TempDir& data, const std::vector<std::string>& prefs = {}) {
  std::vector<std::string> args = {"--headless",         "--scene",    "1",
                                   "--frames",           "30",         "--data-dir",
                                   data.path().string(), "--set-pref", "int:ConsentStatus=1"};
  for (const std::string& p : prefs) {
    args.push_back("--set-pref");
    args.push_back(p);
  }
  const auto r = e2e::run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// A stored integer ({"int": v}); null when the key is missing or of another type.
json intOf(const json& prefs, const char* key) {
  const auto it = prefs.find(key);
  return it != prefs.end() && it->contains("int") ? (*it)["int"] : json();
}

const game::WeaponAttributes* storeWeapon(const std::string& name) {
  for (const auto& c : game::WeaponCatalogue::instance().storeCategories())
    for (const auto& w : c.weapons)
      if (w.weaponName == name) return &w;
  return nullptr;
}

TEST(ArsenalBinary, AFirstRunLeavesTheStartingWeaponsOwnedAndArmed) {
  testing_support::TempDir data;
  runMenu(data);
  const json prefs = prefsOf(data);
  const game::WeaponAttributes* pistol = storeWeapon("pistol");
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(intOf(prefs, "pistolPurchased"), 1) << prefs.dump();
  EXPECT_EQ(intOf(prefs, "pistoldamage"), pistol->weaponDamage);
  EXPECT_EQ(intOf(prefs, "pistolclip"), pistol->weaponClipSize);
  EXPECT_EQ(intOf(prefs, "pistolrange"), pistol->weaponRange);
  EXPECT_EQ(intOf(prefs, "selectedWeapon"), 13);
}

TEST(ArsenalBinary, ALapsedVideoUnlockThatWasEquippedGivesWayToAnOwnedWeapon) {
  testing_support::TempDir data;
  runMenu(data);  // the first run's defaults, so the keys below are not overwritten by them
  const game::WeaponAttributes* revolver = storeWeapon("revolver");
  ASSERT_NE(revolver, nullptr);
  runMenu(data, {"int:revolvertempPurchased=1", "int:selectedWeapon=" + std::to_string(revolver->weaponIndex)});
  const json prefs = prefsOf(data);
  EXPECT_EQ(intOf(prefs, "revolvertempPurchased"), 0);
  EXPECT_EQ(intOf(prefs, "selectedWeapon"), storeWeapon("pistol")->weaponIndex);
}

}  // namespace
