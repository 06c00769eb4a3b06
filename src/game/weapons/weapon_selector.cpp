/*
 * Builds a hidden weapon for each catalogue slot, shows one at a time and keeps a reserve per slot
 * for the HUD. awake() builds the slots and picks the first weapon; start() and the switch key
 * both run selectWeapon(), which puts the old weapon away, waits, then shows the new one. The slot
 * lists share one index. weaponIndex moves on when a switch begins, while inHand waits until the
 * new weapon is about to show, so ammunition calls from the weapons land on the right slot.
 */
#include "game/weapons/weapon_selector.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/player_controller.h"
#include "game/state/game_configuration.h"
#include "game/state/weapon_catalogue.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/special_weapon.h"

namespace game {

ROTLINE_BEHAVIOUR(weaponselector) {
  t.field("weaponHolder", &weaponselector::weaponHolder);
  t.field("switchsound", &weaponselector::switchsound);
  t.field("myaudioSource", &weaponselector::myaudioSource);
  t.field("myaudio", &weaponselector::myaudio);
  t.field("ammotext", &weaponselector::ammotext);
  t.field("grenadetext", &weaponselector::grenadetext);
  t.field("AIM", &weaponselector::AIM);
  t.method("InitCurrentWeaponAmmo", &weaponselector::InitCurrentWeaponAmmo);
  t.method("UpdateCurrentWeaponAmmo", &weaponselector::UpdateCurrentWeaponAmmo);
  t.method("showAIM", &weaponselector::showAIM);
  t.method("SurvivalResupply", &weaponselector::SurvivalResupply);
  t.method("playSwithSound", &weaponselector::playSwithSound);
}

// A clip of 7 and a reserve of 42 give "7 / 42"; -1, the mark of a weapon without ammunition,
// gives an empty text.
std::string ammoLabel(int clip, int reserve) {
  if (reserve == -1) return {};
  return std::to_string(clip) + " / " + std::to_string(reserve);
}

// Null for an index out of range as well as for a slot whose weapon could not be built, so callers
// can pass a saved or unset slot number unchecked.
engine::GameObject* weaponselector::slotObject(int index) const {
  if (index < 0 || index >= static_cast<int>(Weapons.size())) return nullptr;
  return Weapons[static_cast<std::size_t>(index)].get();
}

engine::GameObject* weaponselector::buildWeapon(engine::World& world, const WeaponSlot& slot,
                                                engine::GameObject& holder) {
  // Built as the root of a one-object scene, so that it keeps its template's own pose and
  // stays switched off, then hung under the holder.
  nlohmann::json doc;
  doc["objects"] = nlohmann::json::array({{{"template", slot.templatePath}, {"active", false}}});
  engine::PendingBuild built;
  try {
    built = engine::SceneLoader::build(world, doc, WeaponCatalogue::kFile);
  } catch (const engine::DataError& e) {
    engine::log::error("weaponselector",
                       "slot " + std::to_string(slot.index) + " (" + slot.weaponName + ") has no weapon: " + e.what());
    // A slot that fails stays in the lists as null, so the slots after it keep their numbers.
    return nullptr;
  }
  engine::GameObject* weapon = built.roots.front();
  weapon->setParent(&holder, false);
  if (auto* gun = weapon->getComponent<genericShooter>()) {
    gun->weaponName = slot.weaponName;
    gun->withoutPurchaseInit = !slot.statKeys;
  } else if (auto* special = weapon->getComponent<specialWeapon>()) {
    special->weaponName = slot.weaponName;
  }
  return weapon;
}

void weaponselector::buildSlots() {
  const WeaponCatalogue& catalogue = WeaponCatalogue::instance();
  // nextInRotation() checks this only against the upper end before indexing with it, so a negative
  // value is raised to 0 here.
  wrapSlot_ = std::max(catalogue.wrapSlot(), 0);
  weaponNames.clear();
  Weapons.clear();
  WeaponsAmmo.clear();
  engine::GameObject* holder = weaponHolder.get();
  if (!holder && !catalogue.empty())
    engine::log::error("weaponselector", "no weaponHolder to put the weapons under; nothing is carried");
  for (const WeaponSlot& slot : catalogue.slots()) {
    weaponNames.push_back(slot.weaponName);
    Weapons.emplace_back(holder ? buildWeapon(world(), slot, *holder) : nullptr);
    WeaponsAmmo.push_back(slot.reserve);
  }
}

void weaponselector::awake() {
  playercontrol = gameObject().getComponent<playercontroller>();
  buildSlots();  // every weapon made hidden
  grenade = 10;
  const WeaponCatalogue& catalogue = WeaponCatalogue::instance();
  const int levelType = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameLevelTypeKey);
  // Level types 1 and 2 impose a catalogue slot; any other value uses the slot saved as the
  // selected weapon.
  int slot = 0;
  if (levelType == 1)
    slot = catalogue.bonusSlot();
  else if (levelType == 2)
    slot = catalogue.survivalSlot();
  else
    slot = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameSelectedWeapon);
  // Only a warning: an unusable slot is kept, and nextInRotation() brings the index back into
  // range at the next switch.
  if (!slotObject(slot))
    engine::log::warn("weaponselector", "carried slot " + std::to_string(slot) + " has no weapon among " +
                                            std::to_string(Weapons.size()) + " slots; nothing is shown");
  currentweapon = weaponIndex = slot;
  canswitch = true;
  HaveWeapons.assign(Weapons.size(), false);
  for (std::size_t i = 0; i < Weapons.size() && i < weaponNames.size(); ++i)
    HaveWeapons[i] = GameConfiguration::GetIntegerGameKeyValue(weaponNames[i]) == 1;
}

void weaponselector::start() { startRoutine(selectWeapon(currentweapon)); }

engine::Routine weaponselector::selectWeapon(int index) {
  // Blocks the switch key until the routine ends, so two switches cannot overlap; it is released
  // even when the slot has no weapon to show.
  canswitch = false;
  if (engine::GameObject* previous = slotObject(previousWeapon)) previous->broadcastMessage("doRetract");
  co_await engine::wait(kSwitchTime);
  if (engine::GameObject* previous = slotObject(previousWeapon)) previous->setActive(false);
  if (engine::GameObject* next = slotObject(index)) {
    // Before it shows: its first appearance adds its reserve to its own slot.
    inHand = index;
    next->setActive(true);
    next->broadcastMessage("doNormal");
  }
  canswitch = true;
}

int weaponselector::nextInRotation(int from) const {
  const int count = static_cast<int>(HaveWeapons.size());
  if (count == 0) return -1;
  // C++ keeps the sign in %, so count is added and the remainder taken again: from -4 with 5
  // slots, -3 becomes 2.
  int slot = ((from + 1) % count + count) % count;
  // One pass over every slot at most: the wrap skips the low slots, so a rotation without
  // anything from the wrap slot upward would otherwise search forever.
  for (int tried = 0; tried <= count; ++tried) {
    if (HaveWeapons[static_cast<std::size_t>(slot)]) return slot;
    // Past the last slot the search goes on at wrapSlot_, or at 0 if that lies beyond the list:
    // with 10 slots and a wrapSlot_ of 3, an unowned slot 9 is followed by 3.
    slot = slot + 1 >= count ? (wrapSlot_ < count ? wrapSlot_ : 0) : slot + 1;
  }
  return -1;
}

// Reserves are kept per weapon, under the slot in the hands: kept under the carried slot, a
// switch showed the pistol with the smg's reserve and the smg came back with the pistol's.
int weaponselector::reserveInHand() const {
  if (inHand < 0 || inHand >= static_cast<int>(WeaponsAmmo.size())) return 0;
  return WeaponsAmmo[static_cast<std::size_t>(inHand)];
}

void weaponselector::InitCurrentWeaponAmmo(int amountAmmo) {
  if (WeaponsAmmo.empty()) WeaponsAmmo.assign(Weapons.size(), 0);
  if (inHand < 0 || inHand >= static_cast<int>(WeaponsAmmo.size())) return;
  // Adds, where UpdateCurrentWeaponAmmo() overwrites, so a weapon must hand over its reserve just
  // once; a second call would count it twice.
  WeaponsAmmo[static_cast<std::size_t>(inHand)] += amountAmmo;
}

void weaponselector::UpdateCurrentWeaponAmmo(int amountAmmo) {
  if (inHand < 0 || inHand >= static_cast<int>(WeaponsAmmo.size())) return;
  WeaponsAmmo[static_cast<std::size_t>(inHand)] = amountAmmo;
}

void weaponselector::SurvivalResupply() {
  const int reserve = WeaponCatalogue::instance().survivalWaveReserve();
  if (reserve <= 0) return;
  for (int i = 0; i < static_cast<int>(Weapons.size()) && i < static_cast<int>(WeaponsAmmo.size()); ++i) {
    engine::GameObject* weapon = slotObject(i);
    if (!weapon) continue;
    // A weapon not yet out still holds its template's reserve, which its first show adds to
    // the slot; one without a reserve (-1: blades, saws) has nothing to refill.
    int* ammo = nullptr;
    if (auto* gun = weapon->getComponent<genericShooter>(); gun && gun->inventory)
      ammo = &gun->ammo;
    else if (auto* special = weapon->getComponent<specialWeapon>(); special && special->inventory)
      ammo = &special->ammo;
    // Tops up and never takes away: with a wave reserve of 120, 40 becomes 120 while 150 and -1
    // stay.
    if (!ammo || *ammo < 0 || *ammo >= reserve) continue;
    *ammo = reserve;
    // The weapon and the slot each hold a copy of the reserve; with only one raised, the HUD and
    // the weapon would disagree.
    WeaponsAmmo[static_cast<std::size_t>(i)] = reserve;
  }
}

void weaponselector::showAIM(bool show) {
  if (engine::GameObject* aim = AIM.get()) aim->setActive(show);
}

void weaponselector::playSwithSound() {
  if (engine::AudioSource* source = myaudioSource.get()) source->playOneShot(switchsound);
}

void weaponselector::update() {
  const engine::Input& input = world().system<engine::Input>();
  const playercontroller* player = playercontrol.get();
  const bool onLadder = player && player->climbladder;
  if (input.getKeyDown(engine::Key::LeftBracket) && canswitch && !onLadder && !Weapons.empty()) {
    const int count = static_cast<int>(Weapons.size());
    const int found = nextInRotation(weaponIndex);
    if (found >= 0) {
      // Set before the routine starts, which reads it to know what to put away. The modulo covers
      // a starting slot outside the list.
      previousWeapon = ((weaponIndex % count) + count) % count;
      startRoutine(selectWeapon(found));
      weaponIndex = found;
      if (engine::AudioSource* source = myaudio.get()) {
        source->setClip(switchsound);
        source->play();
      }
    }
  }

  const int reserve = reserveInHand();
  // The weapon writes its clip count into currentammo, and the label is rebuilt only when that or
  // the reserve changes.
  if (currentammo != oldAmmo || reserve != oldTotalAmmo) {
    oldAmmo = currentammo;
    oldTotalAmmo = reserve;
    if (engine::ui::Text* text = ammotext.get()) text->text = ammoLabel(currentammo, reserve);
  }
  if (engine::ui::Text* text = grenadetext.get()) text->text = std::to_string(grenade);
}

}  // namespace game
