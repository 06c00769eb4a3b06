#pragma once
// A weapon tile of the Arsenal's showcase: name, picture, and a select button that reads
// "Equipped", "Select" or "Buy" with the price; a weapon that videos unlock also shows its
// video button with the number of videos still to watch.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/state/weapon_catalogue.h"

namespace game {

class WeaponStoreManager;

class WeaponItem : public engine::Behaviour {
 public:
  // --- scene ---
  // Video-unlock decorations; entry 1 is the video button, with the count label under it.
  std::vector<engine::Handle<engine::GameObject>> video_objs;
  engine::Handle<engine::ui::Text> txt_Name;
  engine::Handle<engine::ui::Image> img_Weapon;
  engine::Handle<engine::GameObject> pnl_SelectWeapon;
  // The colour of the label of a weapon owned from the start while it is equipped.
  engine::Color equippedColor{0.0f, 1.0f, 0.0f, 1.0f};

  // --- given at set-up ---
  std::string weaponCategory;
  WeaponAttributes* weaponAttributes = nullptr;  // the manager's record
  engine::Handle<WeaponStoreManager> myManager;

  // --- found at creation ---
  engine::Handle<engine::ui::Button> btn_Weapon;
  engine::Handle<engine::ui::Button> btn_SelectWeapon;
  engine::Handle<engine::ui::Text> txt_SelectWeapon;
  engine::Handle<engine::GameObject> pnl_WeaponPrice;
  engine::Handle<engine::ui::Text> txt_WeaponPrice;
  engine::Handle<engine::ui::Image> img_PriceIcon;

  void awake() override;
  // Sets the tile up and draws its state; run again whenever ownership or the equipped
  // weapon may have changed.
  void Init(const std::string& category, WeaponAttributes* weapon, WeaponStoreManager* manager);
  void OnWeapon();
  void OnSelectWeapon();
  void WatchVidtoBuyWeapon();

  // The count label under video_objs[1]; null without one.
  engine::ui::Text* videoCountLabel() const;

 private:
  bool wired_ = false;
};

}  // namespace game
