#pragma once
// One item tile of the general store: title, amount, picture, price (the real-money price
// text or the coin price) and currency icon. A tap plays the click and hands the item to
// the purchase dispatcher.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/store/store_category.h"

namespace game {

class UIStoreSubCategory : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Text> txt_Tittle;
  engine::Handle<engine::ui::Text> txt_Value;
  engine::Handle<engine::ui::Image> spr_Image;
  engine::Handle<engine::ui::Text> txt_Price;
  engine::Handle<engine::ui::Image> spr_Icon;
  engine::Handle<engine::ui::Button> btn_Category;
  std::string category;
  SubCategoryAttributes itemAttributes;

  void awake() override;

  void InitItem(const std::string& categoryName, const std::string& icon, const SubCategoryAttributes& item);
  const std::string& GetCategory() const { return category; }
  void OnItem();
};

}  // namespace game
