#pragma once
// The store's shared records, set in data and never stored: how an item is paid for, its
// real-money settings and its rewarded-video unlock.
#include <string>
#include <utility>

#include "engine/scene/field_traits.h"

namespace game {

// How an item is paid for. IAP items are priced in real money and cannot be bought in the
// weapon store.
enum class PurchaseType { Cash = 0, Gold = 1, IAP = 2 };

struct WatchVideoAttributes {
  bool isItemAvaiableOnRewardedVideo = false;
  // Videos still to watch for the unlock; counted down in memory only.
  int totalVideosCount = 0;
};

struct IAPAttributes {
  bool isIAP = false;
  std::string itemSKU;
  std::string itemIAPPrice;  // price text shown for such an item
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::PurchaseType> {
  static constexpr std::pair<const char*, game::PurchaseType> values[] = {
      {"Cash", game::PurchaseType::Cash}, {"Gold", game::PurchaseType::Gold}, {"IAP", game::PurchaseType::IAP}};
};
}  // namespace engine
