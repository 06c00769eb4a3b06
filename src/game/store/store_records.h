#pragma once
// The store's shared records, set in scene data and never stored: how an item is paid for,
// its real-money settings and its rewarded-video unlock.
#include <string>

#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace game {

enum class PurchaseType : int { Cash = 0, Gold = 1, IAP = 2 };

struct WatchVideoAttributes {
  bool isItemAvaiableOnRewardedVideo = false;
  int totalVideosCount = 0;

  static void describe(engine::Fields<WatchVideoAttributes>& f) {
    f.field("isItemAvaiableOnRewardedVideo", &WatchVideoAttributes::isItemAvaiableOnRewardedVideo);
    f.field("totalVideosCount", &WatchVideoAttributes::totalVideosCount);
  }
};

struct IAPAttributes {
  bool isIAP = false;
  std::string itemSKU;
  std::string itemIAPPrice;

  static void describe(engine::Fields<IAPAttributes>& f) {
    f.field("isIAP", &IAPAttributes::isIAP);
    f.field("itemSKU", &IAPAttributes::itemSKU);
    f.field("itemIAPPrice", &IAPAttributes::itemIAPPrice);
  }
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::PurchaseType> {
  static constexpr std::pair<const char*, game::PurchaseType> values[] = {
      {"Cash", game::PurchaseType::Cash}, {"Gold", game::PurchaseType::Gold}, {"IAP", game::PurchaseType::IAP}};
};
}  // namespace engine
