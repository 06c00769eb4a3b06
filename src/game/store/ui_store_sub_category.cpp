/*
 * Fills one tile's widgets from a category name, an icon and an item record, and keeps a copy of
 * the record. A tap passes that copy on, so the purchase concerns the item that InitItem set last.
 * InitItem therefore has to run before a tap can mean anything.
 */
#include "game/store/ui_store_sub_category.h"

#include <string>

#include "engine/scene/registry.h"
#include "game/state/game_configuration.h"
#include "game/store/game_store_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(UIStoreSubCategory) {
  t.field("txt_Tittle", &UIStoreSubCategory::txt_Tittle);
  t.field("txt_Value", &UIStoreSubCategory::txt_Value);
  t.field("spr_Image", &UIStoreSubCategory::spr_Image);
  t.field("txt_Price", &UIStoreSubCategory::txt_Price);
  t.field("spr_Icon", &UIStoreSubCategory::spr_Icon);
  t.field("btn_Category", &UIStoreSubCategory::btn_Category);
  t.field("category", &UIStoreSubCategory::category);
  t.method("OnItem", &UIStoreSubCategory::OnItem);
}

void UIStoreSubCategory::awake() {
  if (!btn_Category) return;
  engine::Handle<UIStoreSubCategory> self(this);
  // The listener resolves a handle at each click instead of keeping a raw pointer, and does
  // nothing when the handle gives no tile.
  btn_Category->onClick.addListener([self] {
    if (UIStoreSubCategory* tile = self.get()) tile->OnItem();
  });
}

void UIStoreSubCategory::InitItem(const std::string& categoryName, const std::string& icon,
                                  const SubCategoryAttributes& item) {
  category = categoryName;
  itemAttributes = item;
  if (txt_Tittle) txt_Tittle->text = item.itemName;
  if (txt_Value) txt_Value->text = std::to_string(item.itemQuantity);
  if (spr_Image) spr_Image->sprite = item.itemSprite;
  if (spr_Icon) spr_Icon->sprite = icon;
  // A real-money item shows its price text as stored, while a coin price is formatted from the
  // number, so 500 reads "500".
  if (txt_Price) txt_Price->text = item.iAP.isIAP ? item.iAP.itemIAPPrice : std::to_string(item.itemPrice);
}

void UIStoreSubCategory::OnItem() {
  GameConfiguration::PlayButtonSound();
  if (GameStoreManager* manager = GameStoreManager::Instance()) manager->PurchaseProduct(itemAttributes);
}

}  // namespace game
