#pragma once
// Three small pieces of the upgrades area that carry no behaviour yet: a weapon-stats panel
// whose labels nothing fills, a weapon entry whose upgrade button does nothing, and a weapon
// upgrades panel that only lays out its six upgrade slots. Scenes may place them; the weapon
// upgrades that play reads are the Arsenal's.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class GameWeaponItem;

class GameArsenal : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Text> txt_WeaponName;
  engine::Handle<engine::ui::Text> txt_TotalWeponUpgradeCount;
  engine::Handle<engine::ui::Text> txt_CurrentWeaponUpgradeCount;
  engine::Handle<engine::ui::Text> txt_CurrentWeaponDamage;
  engine::Handle<engine::ui::Text> txt_MaxWeaponDamage;
  engine::Handle<engine::ui::Text> txt_WeaponAccuracy;
  engine::Handle<engine::ui::Text> txt_WeaponRange;
  engine::Handle<engine::ui::Text> txt_WeaponMagazine;
  engine::Handle<GameWeaponItem> currentWeapon;
};

class GameWeaponItem : public engine::Behaviour {
 public:
  std::string weaponName;
  int weaponUpgradesCount = 0;
  float weaponDefaultDamage = 0.0f;
  float weaponMaxDamage = 0.0f;
  float weaponAccuracy = 0.0f;
  float weaponRange = 0.0f;
  int weaponMagazine = 0;
  std::string spr_WeaponSprite;
  engine::Handle<engine::ui::Button> btn_Upgrades;

  void awake() override;
  void OnWeaponUpgrades() {}
};

class WeaponUpgradesPanel : public engine::Behaviour {
 public:
  static constexpr int kLastSlot = 5;

  engine::TemplateRef upgradeItem;
  engine::Handle<engine::GameObject> pnl_ParentObj;

  void start() override;
  // One copy of upgradeItem under pnl_ParentObj for each number from 0 to last.
  void InitWeaponUpgraeScreen(int last);
};

}  // namespace game
