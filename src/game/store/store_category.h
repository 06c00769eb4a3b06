#pragma once
// The general store's records: a main category (a tab, with its panel of items when it has
// any) and one item of it. Set in scene data; nothing here is stored.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "game/state/weapon_catalogue.h"

namespace engine {
namespace store_detail {
// Reads the members an object names, each by its own traits; any other key is refused.
template <class R>
void readMembers(
    R& out, const nlohmann::json& j, LoadContext& ctx,
    std::initializer_list<std::pair<const char*, std::function<void(R&, const nlohmann::json&)>>> members) {
  if (!j.is_object()) ctx.fail("expected an object, got " + describeJson(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    LoadContext::Scope s(ctx, it.key());
    bool known = false;
    for (const auto& [name, read] : members)
      if (it.key() == name) {
        read(out, it.value());
        known = true;
      }
    if (!known && it.key() != "comment") ctx.fail("unknown field \"" + it.key() + "\"");
  }
}
}  // namespace store_detail

// The shared store records are plain structs; the general store reads them from scene data.
template <>
struct FieldTraits<game::IAPAttributes> {
  static const char* kind() { return "real-money settings"; }
  static void read(game::IAPAttributes& out, const nlohmann::json& j, LoadContext& ctx) {
    store_detail::readMembers<game::IAPAttributes>(
        out, j, ctx,
        {{"isIAP", [&](game::IAPAttributes& r, const nlohmann::json& v) { FieldTraits<bool>::read(r.isIAP, v, ctx); }},
         {"itemSKU",
          [&](game::IAPAttributes& r, const nlohmann::json& v) { FieldTraits<std::string>::read(r.itemSKU, v, ctx); }},
         {"itemIAPPrice", [&](game::IAPAttributes& r, const nlohmann::json& v) {
            FieldTraits<std::string>::read(r.itemIAPPrice, v, ctx);
          }}});
  }
};

template <>
struct FieldTraits<game::WatchVideoAttributes> {
  static const char* kind() { return "rewarded-video settings"; }
  static void read(game::WatchVideoAttributes& out, const nlohmann::json& j, LoadContext& ctx) {
    store_detail::readMembers<game::WatchVideoAttributes>(
        out, j, ctx,
        {{"isItemAvaiableOnRewardedVideo",
          [&](game::WatchVideoAttributes& r, const nlohmann::json& v) {
            FieldTraits<bool>::read(r.isItemAvaiableOnRewardedVideo, v, ctx);
          }},
         {"totalVideosCount", [&](game::WatchVideoAttributes& r, const nlohmann::json& v) {
            FieldTraits<int>::read(r.totalVideosCount, v, ctx);
          }}});
  }
};
}  // namespace engine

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
