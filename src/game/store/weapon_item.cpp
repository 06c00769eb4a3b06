/*
 * Draws one weapon tile and passes its button presses to the store manager. awake finds the
 * widgets by their position in the hierarchy and wires the buttons; Init then draws ownership,
 * price and video state into them, so awake has to come first. The tile decides nothing about
 * buying: it makes itself the manager's current weapon and lets the manager act on that.
 */
#include "game/store/weapon_item.h"

#include "engine/scene/registry.h"
#include "game/state/game_configuration.h"
#include "game/store/weapon_icons.h"
#include "game/store/weapon_store_manager.h"

namespace game {

namespace {
// Gives null for a null parent or an index past the end, so lookups can be chained and a gap in
// the hierarchy only leaves the later handles empty.
engine::GameObject* childAt(engine::GameObject* o, std::size_t i) {
  return o && i < o->children().size() ? o->children()[i] : nullptr;
}
template <class T>
T* componentOf(engine::GameObject* o) {
  return o ? o->getComponent<T>() : nullptr;
}
void setActive(const engine::Handle<engine::GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

ROTLINE_BEHAVIOUR(WeaponItem) {
  t.field("video_objs", &WeaponItem::video_objs);
  t.field("txt_Name", &WeaponItem::txt_Name);
  t.field("img_Weapon", &WeaponItem::img_Weapon);
  t.field("pnl_SelectWeapon", &WeaponItem::pnl_SelectWeapon);
  t.field("equippedColor", &WeaponItem::equippedColor);
  t.method("OnWeapon", &WeaponItem::OnWeapon);
  t.method("OnSelectWeapon", &WeaponItem::OnSelectWeapon);
  t.method("WatchVidtoBuyWeapon", &WeaponItem::WatchVidtoBuyWeapon);
}

void WeaponItem::awake() {
  btn_Weapon = gameObject().getComponent<engine::ui::Button>();
  // The order of children is a contract with the scene: the select button is child 0 of the panel,
  // its label and price panel are children 0 and 1 of the button, and the amount and currency icon
  // are children 0 and 1 of the price panel.
  engine::GameObject* select = childAt(pnl_SelectWeapon.get(), 0);
  btn_SelectWeapon = componentOf<engine::ui::Button>(select);
  txt_SelectWeapon = componentOf<engine::ui::Text>(childAt(select, 0));
  pnl_WeaponPrice = childAt(select, 1);
  txt_WeaponPrice = componentOf<engine::ui::Text>(childAt(pnl_WeaponPrice.get(), 0));
  img_PriceIcon = componentOf<engine::ui::Image>(childAt(pnl_WeaponPrice.get(), 1));
  // A repeated awake refreshes the handles above but must not add the listeners twice, or one
  // press would act twice.
  if (wired_) return;
  wired_ = true;
  engine::Handle<WeaponItem> self(this);
  if (btn_Weapon)
    btn_Weapon->onClick.addListener([self] {
      if (WeaponItem* w = self.get()) w->OnWeapon();
    });
  if (btn_SelectWeapon)
    btn_SelectWeapon->onClick.addListener([self] {
      if (WeaponItem* w = self.get()) w->OnSelectWeapon();
    });
  if (video_objs.size() > 1 && video_objs[1])
    if (auto* video = video_objs[1]->getComponent<engine::ui::Button>())
      video->onClick.addListener([self] {
        if (WeaponItem* w = self.get()) w->WatchVidtoBuyWeapon();
      });
}

engine::ui::Text* WeaponItem::videoCountLabel() const {
  if (video_objs.size() < 2 || !video_objs[1]) return nullptr;
  for (engine::GameObject* child : video_objs[1]->children())
    if (auto* text = child->getComponent<engine::ui::Text>()) return text;
  return nullptr;
}

// Safe to repeat, because both the owned and the unowned branch set the label, the visibility of
// the offer and the button's state afresh. A null weapon is stored, and the widgets stay as they
// were.
void WeaponItem::Init(const std::string& category, WeaponAttributes* weapon, WeaponStoreManager* manager) {
  weaponCategory = category;
  weaponAttributes = weapon;
  myManager = manager;
  if (!weapon) return;
  const WeaponAttributes& w = *weapon;
  if (txt_Name) txt_Name->text = w.weaponName;
  if (img_Weapon) img_Weapon->sprite = weaponTileSprite(w);
  const bool equipped = WeaponStoreManager::isEquipped(w);
  auto label = [&](const char* text, engine::ui::TextAnchor alignment) {
    if (!txt_SelectWeapon) return;
    txt_SelectWeapon->text = text;
    txt_SelectWeapon->alignment = alignment;
  };
  auto interactable = [&](bool on) {
    if (btn_SelectWeapon) btn_SelectWeapon->interactable = on;
  };
  auto hideOffer = [&] {
    setActive(pnl_WeaponPrice, false);
    for (const auto& o : video_objs) setActive(o, false);
  };
  if (WeaponStoreManager::isOwned(w)) {
    hideOffer();
    label(equipped ? "Equipped" : "Select", engine::ui::TextAnchor::MiddleCenter);
    // The starting weapons' green stays on the label once it has turned green.
    if (equipped && !w.isWeaponPurchaseable && txt_SelectWeapon) txt_SelectWeapon->color = equippedColor;
    // The equipped weapon's button is disabled, as there is nothing left to select.
    interactable(!equipped);
    return;
  }
  label("Buy", engine::ui::TextAnchor::MiddleLeft);
  setActive(pnl_WeaponPrice, true);
  // Only a weapon that videos can unlock shows the video button.
  const bool video = w.purchasingAttributes.watchVideo.isItemAvaiableOnRewardedVideo;
  for (const auto& o : video_objs) setActive(o, video);
  const PurchaseType type = w.purchasingAttributes.purchaseType;
  // An IAP weapon matches neither case and leaves the icon's sprite as it was.
  if (img_PriceIcon && manager) {
    if (type == PurchaseType::Cash) img_PriceIcon->sprite = manager->spr_Cash;
    if (type == PurchaseType::Gold) img_PriceIcon->sprite = manager->spr_Gold;
  }
  // An IAP weapon without a price text falls back to its numeric price, so the label is not left
  // blank.
  if (txt_WeaponPrice)
    txt_WeaponPrice->text = type == PurchaseType::IAP && !w.purchasingAttributes.iAP.itemIAPPrice.empty()
                                ? w.purchasingAttributes.iAP.itemIAPPrice
                                : std::to_string(w.purchasingAttributes.weaponPrice);
  if (video)
    if (engine::ui::Text* count = videoCountLabel())
      count->text = "x " + std::to_string(w.purchasingAttributes.watchVideo.totalVideosCount);
  interactable(true);
}

void WeaponItem::OnWeapon() {
  GameConfiguration::PlayButtonSound();
  if (WeaponStoreManager* m = myManager.get()) m->InitWeapon({}, this);
}

// OnWeapon comes first because SelectWeapon acts on the manager's current weapon. Without it, the
// press would buy or equip whichever weapon was shown before this tile.
void WeaponItem::OnSelectWeapon() {
  OnWeapon();
  if (WeaponStoreManager* m = myManager.get()) m->SelectWeapon();
}

void WeaponItem::WatchVidtoBuyWeapon() {
  // Repeats the condition under which Init shows the video button, so a call from elsewhere cannot
  // start the offer for another weapon.
  if (!weaponAttributes || !weaponAttributes->purchasingAttributes.watchVideo.isItemAvaiableOnRewardedVideo) return;
  if (WeaponStoreManager* m = myManager.get()) m->PurchaseByVideo(this);
}

}  // namespace game
