#pragma once
// The weapon set as data (assets/data/weapons.json): for every slot of the in-session
// inventory, which is also the store's weapon number, its key prefix, template, kind, icon,
// starting reserve and first-run values; and which slots the endless modes carry and where
// the weapon switch wraps. The inventory, the first-run defaults and the store read it; no
// other code names a slot or a weapon of the set.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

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
  // Where the switching search goes on after the last slot.
  int wrapSlot() const { return wrapSlot_; }
  int firstRunSelection() const { return firstRunSelection_; }
  // The keys the first run writes for the weapons, in order: the selection, then each
  // slot's inventory flag and stats.
  std::vector<std::pair<std::string, int>> firstRunKeys() const;

  const std::string& error() const { return error_; }

  static std::string damageKey(std::string_view weaponName) { return std::string(weaponName) + "damage"; }
  static std::string clipKey(std::string_view weaponName) { return std::string(weaponName) + "clip"; }
  static std::string rangeKey(std::string_view weaponName) { return std::string(weaponName) + "range"; }

 private:
  std::vector<WeaponSlot> slots_;
  int survivalSlot_ = -1;
  int bonusSlot_ = -1;
  int wrapSlot_ = -1;
  int firstRunSelection_ = -1;
  std::string error_;
};

}  // namespace game
