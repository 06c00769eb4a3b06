#pragma once
// The weapon set as data (assets/data/weapons.json): for every slot of the in-session
// inventory, which is also the store's weapon number, its key prefix, template, kind, icon,
// starting reserve and first-run values; which slots the endless modes carry and where the
// weapon switch wraps; and the Arsenal's catalogue: categories of weapons with their base
// stats, prices and upgrade steps. The inventory, the first-run defaults and the store read
// it; no other code names a slot or a weapon of the set.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/field_traits.h"

namespace game {

struct WeaponSlot {
  int index = 0;
  // Prefix of the weapon's keys: the inventory flag is the prefix alone, the stats are
  // <prefix>damage, <prefix>clip and <prefix>range.
  std::string weaponName;
  std::string templatePath;  // relative to the asset root
  std::string kind;          // the weapon behaviour on the template's root
  std::string icon;          // sprite name
  int reserve = 0;           // starting reserve; -1 shows no ammunition text
  // False: the weapon keeps its template's own stats and reads no stat keys.
  bool statKeys = false;
  // What the first run writes under this weapon's keys (unset: nothing).
  struct FirstRun {
    std::optional<int> inventory, damage, clip, range;
  } firstRun;
};

// How an item is paid for. IAP items are priced in real money and cannot be bought in the
// weapon store.
enum class PurchaseType { Cash = 0, Gold = 1, IAP = 2 };

struct WatchVideoAttributes {
  bool isItemAvaiableOnRewardedVideo = false;
  // Videos still to watch for the unlock; counted down in memory only.
  int totalVideosCount = 0;
};

struct IAPAttributes {
  bool isIAP = false;
  std::string itemSKU;
  std::string itemIAPPrice;  // price text shown for such an item
};

struct WeaponPurchaseable {
  PurchaseType purchaseType = PurchaseType::Cash;
  int weaponPrice = 0;
  IAPAttributes iAP;
  WatchVideoAttributes watchVideo;
};

// One upgrade step: the stats after it and its price.
struct WeaponUpgrades {
  std::string upgradeCount;
  PurchaseType purchaseType = PurchaseType::Cash;
  int upgradePrice = 0;
  int weaponDamage = 0;
  int weaponClipSize = 0;
  int weaponRange = 0;
  WatchVideoAttributes watchVideo;
};

// One weapon of the Arsenal. weaponIndex is its slot; weaponName its key prefix.
struct WeaponAttributes {
  std::string weaponName;
  std::string weaponIcon;  // sprite name
  int weaponDamage = 0;    // per pellet for guns that fire several
  int weaponClipSize = 0;
  int weaponRange = 0;
  int weaponIndex = 0;
  bool isWeaponPurchaseable = false;  // false: owned from the start
  bool isWeaponUpgradeable = false;
  WeaponPurchaseable purchasingAttributes;
  std::vector<WeaponUpgrades> weaponUpgrades;
  int weaponLevel = 0;
};

struct WeaponCategory {
  std::string weaponCategory;
  int max_WeaponDamage = 1;  // the stats that fill the three bars
  int max_WeaponClip = 1;
  int max_WeaponRange = 1;
  std::string tabSprite;  // the tab's picture
  std::vector<WeaponAttributes> weapons;
};

class WeaponCatalogue {
 public:
  static constexpr const char* kFile = "data/weapons.json";

  // The game's catalogue, read from kFile on first use. A broken or missing file is logged
  // once and leaves it empty: a session then carries no weapon and the first run writes
  // no weapon keys.
  static const WeaponCatalogue& instance();
  // Puts another catalogue in its place (tests of a broken one); reset() reads the file
  // again on next use.
  static void install(WeaponCatalogue catalogue);
  static void reset();

  // Reads and checks a catalogue document, including that each template exists and carries
  // its kind; throws engine::DataError naming `file` and the JSON pointer of the first fault.
  static WeaponCatalogue parse(const nlohmann::json& doc, const std::string& file);
  // Reads a catalogue file under the asset root. A fault is logged and gives an empty
  // catalogue whose error() tells it.
  static WeaponCatalogue load(const std::string& relativePath);

  const std::vector<WeaponSlot>& slots() const { return slots_; }
  int size() const { return static_cast<int>(slots_.size()); }
  bool empty() const { return slots_.empty(); }
  const WeaponSlot* slot(int index) const;
  const WeaponSlot* find(std::string_view weaponName) const;

  // Slots by role; -1 in an empty catalogue.
  int survivalSlot() const { return survivalSlot_; }
  int bonusSlot() const { return bonusSlot_; }
  // At each new survival wave every firearm carried has its reserve topped up to this many
  // rounds (0: never): nothing else refills a survival gun, and waves only end by kills.
  int survivalWaveReserve() const { return survivalWaveReserve_; }
  // Where the switching search goes on after the last slot.
  int wrapSlot() const { return wrapSlot_; }
  int firstRunSelection() const { return firstRunSelection_; }
  // The keys the first run writes for the weapons, in order: the selection, then each
  // slot's inventory flag and stats.
  std::vector<std::pair<std::string, int>> firstRunKeys() const;

  // The Arsenal's categories in tab order; every weapon of them names a slot, and no slot
  // is in two of them.
  const std::vector<WeaponCategory>& storeCategories() const { return storeCategories_; }

  const std::string& error() const { return error_; }

  static std::string damageKey(std::string_view weaponName) { return std::string(weaponName) + "damage"; }
  static std::string clipKey(std::string_view weaponName) { return std::string(weaponName) + "clip"; }
  static std::string rangeKey(std::string_view weaponName) { return std::string(weaponName) + "range"; }
  // The store's keys of a weapon: owned for good, unlocked by videos until the next store
  // start, and the number of upgrade steps bought.
  static std::string purchasedKey(std::string_view weaponName) { return std::string(weaponName) + "Purchased"; }
  static std::string tempPurchasedKey(std::string_view weaponName) { return std::string(weaponName) + "tempPurchased"; }
  static std::string upgradeLevelKey(std::string_view weaponName) { return std::string(weaponName) + "upgradeLevel"; }

 private:
  std::vector<WeaponSlot> slots_;
  std::vector<WeaponCategory> storeCategories_;
  int survivalSlot_ = -1;
  int bonusSlot_ = -1;
  int survivalWaveReserve_ = 0;
  int wrapSlot_ = -1;
  int firstRunSelection_ = -1;
  std::string error_;
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::PurchaseType> {
  static constexpr std::pair<const char*, game::PurchaseType> values[] = {
      {"Cash", game::PurchaseType::Cash}, {"Gold", game::PurchaseType::Gold}, {"IAP", game::PurchaseType::IAP}};
};
}  // namespace engine
