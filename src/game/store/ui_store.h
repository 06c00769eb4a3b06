#pragma once
// The general store screen: a row of main-category tabs and, per category with items, a
// scrollable panel of item tiles, built once at start from the scene's categories. The
// "Guns" tab leads to the Arsenal screen instead of a panel. The screen opens on the second
// tab; the top bar's currency buttons and the main menu's Arsenal button pick a tab through
// hooks this screen sets on them (they live in a module below the store).
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "game/store/category_item.h"
#include "game/store/store_category.h"

namespace game {

class UIStore : public engine::Behaviour {
 public:
  // --- scene ---
  std::vector<StoreCategory> mainCategories;
  std::string unSelected_MainCategoryBG;  // kept for the scene data; nothing reads them
  std::string selected_MainCategoryBG;
  engine::TemplateRef item_MainCategory;  // a tab, carrying a CategoryItem
  engine::TemplateRef item_SubCategory;   // an item tile, carrying a UIStoreSubCategory
  engine::TemplateRef pnl_SubCategory;    // a panel, carrying a ScrollRect
  engine::Handle<engine::GameObject> parent_MainCategory;
  engine::Handle<engine::GameObject> parent_SubCategory;
  engine::Handle<engine::ui::Button> btn_Back;
  // --- built at start ---
  std::vector<engine::Handle<CategoryItem>> ref_mainCategories;
  std::vector<engine::Handle<engine::ui::ScrollRect>> ref_SubCategories;

  void awake() override;
  void start() override;

  // Selects tab `index` and shows its panel; never changes screens (callers do).
  void GotoCategory(int index);
  void OnMainCategory(CategoryItem* tab);
  void OnBack();
  void SwitchBetweenMainCategoriesItems(CategoryItem* tab);
  // Hides every panel, then shows the named category's ("Guns" shows none).
  void SwitchBetweenSubCategoriesItems(const std::string& name);
  // The panel whose first tile carries the category; 0 when none does.
  int GetIndexOfCategory(const std::string& name) const;
  // The selected tab's index, or -1.
  int selectedCategory() const { return selected_; }

 private:
  void build();
  int selected_ = -1;
};

}  // namespace game
