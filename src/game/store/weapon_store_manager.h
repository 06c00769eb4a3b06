#pragma once
// The Arsenal: the weapon store of the menu scene. A tab per category of the catalogue
// (assets/data/weapons.json), a scrollable showcase of weapon tiles per category, a stat
// panel with three bars (damage, clip, range) that also previews the next upgrade step, an
// upgrade button, and the purchases: cash, gold, or a run of rewarded videos that unlocks a
// weapon until the next store start. Equipping writes the selected-weapon key the session's
// inventory reads; buying an upgrade step writes the weapon's stat keys its gun reads.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "game/state/weapon_catalogue.h"

namespace game {

class CategoryItem;
class WeaponItem;

class WeaponStoreManager : public engine::Behaviour {
 public:
  // --- scene ---
  std::string spr_Cash = "cash";
  std::string spr_Gold = "gold";
  // The catalogue, copied from WeaponCatalogue at creation: video counts and the stats of
  // the weapon being shown change here only, for this visit of the menu.
  std::vector<WeaponCategory> weaponCategories;
  // Tab pictures by category index; a category past the list's end takes its own tabSprite.
  std::vector<std::string> spr_selectedCategoryBG;
  engine::TemplateRef item_WeaponCategory;
  engine::TemplateRef item_WeaponShowcase;
  engine::TemplateRef item_Weapon;
  engine::Handle<engine::GameObject> pnl_WeaponCategory;
  engine::Handle<engine::GameObject> pnl_WeaponShowcase;
  engine::Handle<engine::GameObject> pnl_WeaponDamage, pnl_WeaponClip, pnl_WeaponRange;
  engine::Handle<engine::ui::Button> btn_SelectWeapon;
  engine::Handle<engine::ui::Button> btn_UpgradeWeapon;
  engine::Handle<engine::ui::Button> btn_Back;
  // The current weapon's name over the stat panel (optional).
  engine::Handle<engine::ui::Text> txt_WeaponName;
  // Tab plate colours: the visible category's and the others'.
  engine::Color selectedTabColor{0.25f, 0.55f, 0.2f, 1.0f};
  engine::Color tabColor{0.04f, 0.06f, 0.05f, 0.85f};

  // --- found at creation ---
  engine::Handle<engine::GameObject> pnl_UpgradePrice;
  engine::Handle<engine::ui::Image> img_CurrentUpgradePriceIcon;
  engine::Handle<engine::ui::Image> img_WeaponCurrentDamageBar, img_WeaponCurrentClipBar, img_WeaponCurrentRangeBar;
  engine::Handle<engine::ui::Image> img_WeaponUpgradeDamageBar, img_WeaponUpgradeClipBar, img_WeaponUpgradeRangeBar;
  engine::Handle<engine::ui::Text> txt_SelectWeapon;
  engine::Handle<engine::ui::Text> txt_CurrentUpgradePrice;
  engine::Handle<engine::ui::Text> txt_UpgradeBtn;

  // --- state ---
  engine::Handle<WeaponItem> currentWeapon;
  WeaponAttributes* currentWeaponAttributes = nullptr;
  WeaponCategory* currentCategory = nullptr;
  std::vector<engine::Handle<CategoryItem>> ref_WeaponCategories;
  std::vector<engine::Handle<engine::ui::ScrollRect>> ref_WeaponShowcases;

  void awake() override;
  void start() override;

  // --- catalogue and screen ---
  void InitWeapon(const std::string& category, WeaponItem* weapon);
  void OnBack();
  void OnCategory(CategoryItem* tab);
  void SwitchBetweenWeaponCategories(CategoryItem* tab);
  int GetIndexOfCategory(const std::string& category) const;
  void InitCategoryWeaponSelectButton();
  void InitWeaponStatsPanel();
  void ResetWeaponPanel();
  void InitWeaponStore();

  // --- purchase and selection ---
  void ResetWeaponCounter();
  void SelectWeapon();
  void BuyWeapon();
  void PurchaseWeaponByCash();
  void PurchaseWeaponByGold();
  void PurchaseByVideo(WeaponItem* item);
  void WatchVideo(WeaponItem* item);
  void RewardedWatched(WeaponItem* item);
  void InitSelectWeaponButtonPanel();

  // --- upgrades ---
  void InitWeaponStatValues();
  void InitWeaponUpgradeButton();
  void InitWeaponUpgradeImageBar();
  void OnUpgradeWeapon();

  // Owned: not purchasable, or either of its keys holds 1. Equipped: the selected weapon.
  static bool isOwned(const WeaponAttributes& weapon);
  static bool isEquipped(const WeaponAttributes& weapon);
  // The tiles of a showcase, in order.
  static std::vector<WeaponItem*> tilesOf(const engine::ui::ScrollRect* showcase);
  // The tile of a weapon; null when no tile shows it.
  WeaponItem* tileOf(std::string_view weaponName) const;

 private:
  void purchase(bool gold);
  void refreshTopBar();
  void highlightTab(int index);
  bool wired_ = false;
};

}  // namespace game
