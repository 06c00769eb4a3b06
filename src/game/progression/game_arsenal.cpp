/*
 * Registers the scene fields and callable methods of three upgrade-area components and gives two
 * of them their start-up steps. A weapon entry connects its button to its own handler when it
 * awakes, and the upgrades panel fills its parent object with copies of a template when it starts.
 * The components share no state, and no stored progress is read or written here.
 */
#include "game/progression/game_arsenal.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace game {

ROTLINE_BEHAVIOUR(GameArsenal) {
  t.field("txt_WeaponName", &GameArsenal::txt_WeaponName);
  t.field("txt_TotalWeponUpgradeCount", &GameArsenal::txt_TotalWeponUpgradeCount);
  t.field("txt_CurrentWeaponUpgradeCount", &GameArsenal::txt_CurrentWeaponUpgradeCount);
  t.field("txt_CurrentWeaponDamage", &GameArsenal::txt_CurrentWeaponDamage);
  t.field("txt_MaxWeaponDamage", &GameArsenal::txt_MaxWeaponDamage);
  t.field("txt_WeaponAccuracy", &GameArsenal::txt_WeaponAccuracy);
  t.field("txt_WeaponRange", &GameArsenal::txt_WeaponRange);
  t.field("txt_WeaponMagazine", &GameArsenal::txt_WeaponMagazine);
  t.field("currentWeapon", &GameArsenal::currentWeapon);
}

ROTLINE_BEHAVIOUR(GameWeaponItem) {
  t.field("weaponName", &GameWeaponItem::weaponName);
  t.field("weaponUpgradesCount", &GameWeaponItem::weaponUpgradesCount);
  t.field("weaponDefaultDamage", &GameWeaponItem::weaponDefaultDamage);
  t.field("weaponMaxDamage", &GameWeaponItem::weaponMaxDamage);
  t.field("weaponAccuracy", &GameWeaponItem::weaponAccuracy);
  t.field("weaponRange", &GameWeaponItem::weaponRange);
  t.field("weaponMagazine", &GameWeaponItem::weaponMagazine);
  t.field("spr_WeaponSprite", &GameWeaponItem::spr_WeaponSprite);
  t.field("btn_Upgrades", &GameWeaponItem::btn_Upgrades);
  t.method("OnWeaponUpgrades", &GameWeaponItem::OnWeaponUpgrades);
}

ROTLINE_BEHAVIOUR(WeaponUpgradesPanel) {
  t.field("upgradeItem", &WeaponUpgradesPanel::upgradeItem);
  t.field("pnl_ParentObj", &WeaponUpgradesPanel::pnl_ParentObj);
  t.method("InitWeaponUpgraeScreen", &WeaponUpgradesPanel::InitWeaponUpgraeScreen);
}

void GameWeaponItem::awake() {
  // The listener keeps a handle instead of the raw pointer and resolves it at click time, so a
  // click that finds no component behind the handle does nothing.
  engine::Handle<GameWeaponItem> self(this);
  if (btn_Upgrades)
    btn_Upgrades->onClick.addListener([self] {
      if (GameWeaponItem* item = self.get()) item->OnWeaponUpgrades();
    });
}

void WeaponUpgradesPanel::start() { InitWeaponUpgraeScreen(kLastSlot); }

// The bound is inclusive: start passes kLastSlot, 5, so i runs from 0 to 5 and six copies are
// made, while a negative number makes none. Copies from an earlier call are not removed, so each
// further call adds to them.
void WeaponUpgradesPanel::InitWeaponUpgraeScreen(int last) {
  if (upgradeItem.empty()) return;
  for (int i = 0; i <= last; ++i)
    if (!engine::instantiate(world(), upgradeItem, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), pnl_ParentObj.get()))
      return;  // the loader has said what is wrong with the file; one message is enough
}

}  // namespace game
