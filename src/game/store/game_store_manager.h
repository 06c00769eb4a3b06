#pragma once
// The general store's purchase dispatcher. Coin-priced items forward to the real-money
// purchase with their own settings, and the real-money purchase goes to a payment service
// the game does not have: nothing is charged and nothing is granted, so a tap on a store
// item changes no balance and no key.
#include "engine/scene/behaviour.h"
#include "game/frontend/singleton.h"
#include "game/store/store_category.h"

namespace game {

// Where a real-money purchase would go. None is installed: a platform billing service
// would implement it, and grant through the wallet once the platform confirms.
class RealMoneyPayments {
 public:
  virtual ~RealMoneyPayments() = default;
  virtual void purchase(const IAPAttributes& item) = 0;
};

class GameStoreManager : public engine::Behaviour, public Singleton<GameStoreManager> {
 public:
  // Unset: real-money purchases are refused (logged) and grant nothing.
  RealMoneyPayments* payments = nullptr;

  void PurchaseProduct(const SubCategoryAttributes& item);

 private:
  void PurchaseWithCash(const SubCategoryAttributes& item);
  void PurchaseWithGold(const SubCategoryAttributes& item);
  void PurchaseIAP(const IAPAttributes& iap);
};

}  // namespace game
