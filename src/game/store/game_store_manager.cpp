/*
 * Routes a store item by its purchaseType; each of the three routes ends in PurchaseIAP with the
 * item's iAP record, so itemPrice and itemQuantity play no part here.
 */
#include "game/store/game_store_manager.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"

namespace game {

ROTLINE_BEHAVIOUR(GameStoreManager) {}

void GameStoreManager::PurchaseProduct(const SubCategoryAttributes& item) {
  switch (item.purchaseType) {
    case PurchaseType::Cash:
      PurchaseWithCash(item);
      break;
    case PurchaseType::Gold:
      PurchaseWithGold(item);
      break;
    case PurchaseType::IAP:
      PurchaseIAP(item.iAP);
      break;
  }
}

// The store's coin packs are sold for real money too: both forward to that purchase.
void GameStoreManager::PurchaseWithCash(const SubCategoryAttributes& item) { PurchaseIAP(item.iAP); }
void GameStoreManager::PurchaseWithGold(const SubCategoryAttributes& item) { PurchaseIAP(item.iAP); }

void GameStoreManager::PurchaseIAP(const IAPAttributes& iap) {
  // payments is a raw pointer that this class never deletes, so whoever sets it must clear it
  // before the service goes away.
  if (payments) {
    payments->purchase(iap);
    return;
  }
  engine::log::info("store", "no payment service: \"" + iap.itemSKU + "\" was not bought");
}

}  // namespace game
