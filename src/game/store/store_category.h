#pragma once
// The general store's records: a main category (a tab, with its panel of items when it has
// any) and one item of it. Set in scene data; nothing here is stored.
#include <string>
#include <vector>

#include "engine/scene/registry.h"
#include "game/store/store_records.h"

namespace game {

struct SubCategoryAttributes {
  std::string itemName;
  PurchaseType purchaseType = PurchaseType::Cash;
  int itemQuantity = 0;
  std::string itemSprite;
  int itemPrice = 0;
  std::string itemKey;  // kept for the scene data; nothing reads it
  IAPAttributes iAP;
  WatchVideoAttributes watchVideo;  // kept for the scene data; nothing reads it

  static void describe(engine::Fields<SubCategoryAttributes>& f) {
    f.field("itemName", &SubCategoryAttributes::itemName);
    f.field("purchaseType", &SubCategoryAttributes::purchaseType);
    f.field("itemQuantity", &SubCategoryAttributes::itemQuantity);
    f.field("itemSprite", &SubCategoryAttributes::itemSprite);
    f.field("itemPrice", &SubCategoryAttributes::itemPrice);
    f.field("itemKey", &SubCategoryAttributes::itemKey);
    f.field("iAP", &SubCategoryAttributes::iAP);
    f.field("watchVideo", &SubCategoryAttributes::watchVideo);
  }
};

struct StoreCategory {
  std::string category;  // "Guns" leads to the Arsenal screen instead of a panel
  std::string sprSelected;
  std::string sprUnSelected;
  std::string sprCategoryIcon;  // the currency icon on each of its items
  bool haveSubCategories = false;
  std::vector<SubCategoryAttributes> subCategories;

  static void describe(engine::Fields<StoreCategory>& f) {
    f.field("category", &StoreCategory::category);
    f.field("sprSelected", &StoreCategory::sprSelected);
    f.field("sprUnSelected", &StoreCategory::sprUnSelected);
    f.field("sprCategoryIcon", &StoreCategory::sprCategoryIcon);
    f.field("haveSubCategories", &StoreCategory::haveSubCategories);
    f.field("subCategories", &StoreCategory::subCategories);
  }
};

}  // namespace game
