/*
 * Builds the store's tabs and item panels from mainCategories and keeps one tab selected with its
 * panel shown. awake() wires the back button and the hooks, then start() builds the objects and
 * opens the first view. Taps arrive through OnMainCategory and the hooks through GotoCategory;
 * both run the same two Switch methods, first for the tabs and then for the panels. Tabs and
 * panels sit in separate lists that are matched by category name, not by position.
 */
#include "game/store/ui_store.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_main.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/game_configuration.h"
#include "game/store/ui_store_sub_category.h"

namespace game {

namespace {
constexpr const char* kTag = "store";
constexpr const char* kGuns = "Guns";
// The screen opens here: the first category is the "Guns" entry, which leads away.
constexpr int kFirstShownCategory = 1;

// Leaves the tab alone when it has no button or when the button's graphic is not an Image.
void setImage(CategoryItem& tab, const std::string& sprite) {
  if (tab.btn_Category)
    if (auto* image = dynamic_cast<engine::ui::Image*>(tab.btn_Category->graphic())) image->sprite = sprite;
}
}  // namespace

ROTLINE_BEHAVIOUR(UIStore) {
  t.field("mainCategories", &UIStore::mainCategories);
  t.field("unSelected_MainCategoryBG", &UIStore::unSelected_MainCategoryBG);
  t.field("selected_MainCategoryBG", &UIStore::selected_MainCategoryBG);
  t.field("item_MainCategory", &UIStore::item_MainCategory);
  t.field("item_SubCategory", &UIStore::item_SubCategory);
  t.field("pnl_SubCategory", &UIStore::pnl_SubCategory);
  t.field("parent_MainCategory", &UIStore::parent_MainCategory);
  t.field("parent_SubCategory", &UIStore::parent_SubCategory);
  t.field("btn_Back", &UIStore::btn_Back);
  t.method("GotoCategory", &UIStore::GotoCategory);
  t.method("OnBack", &UIStore::OnBack);
}

void UIStore::awake() {
  // The listeners capture a handle instead of this and test it on each call, so one that fires
  // after the screen is gone does nothing.
  engine::Handle<UIStore> self(this);
  if (btn_Back)
    btn_Back->onClick.addListener([self] {
      if (UIStore* s = self.get()) s->OnBack();
    });
  // The screens below the store reach it through hooks: they cannot include it.
  auto select = [self](int index) {
    if (UIStore* s = self.get()) s->GotoCategory(index);
  };
  // A hook called before start() has built the tabs finds an empty list, and GotoCategory then
  // only logs.
  if (UIMain* menu = findInScene<UIMain>(world())) menu->selectStoreCategory = select;
  if (UITopBar* bar = findInScene<UITopBar>(world())) bar->selectStoreCategory = select;
}

void UIStore::start() {
  build();
  // Counts the tabs that were built, not the categories in the scene data. With one tab the screen
  // falls back to index 0; with none it selects nothing.
  if (ref_mainCategories.size() <= kFirstShownCategory) {
    engine::log::warn(kTag, "store \"" + gameObject().path() + "\" has " + std::to_string(ref_mainCategories.size()) +
                                " main categories; it needs at least two");
    if (!ref_mainCategories.empty()) GotoCategory(0);
    return;
  }
  GotoCategory(kFirstShownCategory);
}

void UIStore::build() {
  engine::World& w = world();
  engine::Handle<UIStore> self(this);
  for (const StoreCategory& category : mainCategories) {
    engine::GameObject* tabObject =
        engine::instantiate(w, item_MainCategory, {}, {1, 0, 0, 0}, parent_MainCategory.get());
    CategoryItem* tab = tabObject ? tabObject->getComponent<CategoryItem>() : nullptr;
    if (!tab) {
      engine::log::error(kTag, "store tab template \"" + item_MainCategory.path + "\" gives no CategoryItem");
      if (tabObject) w.destroy(tabObject);
      continue;
    }
    tabObject->setName(category.category);
    ref_mainCategories.emplace_back(tab);
    tab->spr_Selected = category.sprSelected;
    tab->spr_UnSelected = category.sprUnSelected;
    tab->InitCategory(category.sprUnSelected, category.category);
    if (tab->txt_CategoryName) tab->txt_CategoryName->text = category.category;
    tab->onCategory.push_back([self](CategoryItem* tapped) {
      if (UIStore* s = self.get()) s->OnMainCategory(tapped);
    });
    // Such a category keeps its tab but gets no panel, so positions in the two lists drift apart:
    // if category 0 has no items and category 1 has some, tab 1 belongs to panel 0.
    if (!category.haveSubCategories || category.subCategories.empty()) continue;
    engine::GameObject* panel = engine::instantiate(w, pnl_SubCategory, {}, {1, 0, 0, 0}, parent_SubCategory.get());
    auto* scroll = panel ? panel->getComponent<engine::ui::ScrollRect>() : nullptr;
    if (!scroll) {
      engine::log::error(kTag, "store panel template \"" + pnl_SubCategory.path + "\" gives no ScrollRect");
      if (panel) w.destroy(panel);
      continue;
    }
    panel->setName(category.category);
    ref_SubCategories.emplace_back(scroll);
    // GetIndexOfCategory repeats this fallback to the panel itself; change both together or the
    // tiles will not be found.
    engine::GameObject* content = scroll->content ? scroll->content.get() : panel;
    for (const SubCategoryAttributes& item : category.subCategories) {
      engine::GameObject* tileObject = engine::instantiate(w, item_SubCategory, {}, {1, 0, 0, 0}, content);
      if (!tileObject) continue;
      tileObject->setName(item.itemName);
      // The category name is handed to each tile because GetIndexOfCategory later identifies a
      // panel by asking its first tile.
      if (auto* tile = tileObject->getComponent<UIStoreSubCategory>())
        tile->InitItem(category.category, category.sprCategoryIcon, item);
    }
  }
}

// Takes a position among the built tabs: with three tabs, 0 to 2 pass and anything else is logged
// and leaves the selection as it was.
void UIStore::GotoCategory(int index) {
  if (index < 0 || index >= static_cast<int>(ref_mainCategories.size())) {
    engine::log::warn(kTag, "no store category " + std::to_string(index));
    return;
  }
  CategoryItem* tab = ref_mainCategories[index].get();
  if (!tab) return;
  SwitchBetweenMainCategoriesItems(tab);
  SwitchBetweenSubCategoriesItems(tab->GetCategory());
}

void UIStore::OnMainCategory(CategoryItem* tab) {
  GameConfiguration::PlayButtonSound();
  if (!tab) return;
  UIManager* ui = UIManager::Instance();
  const bool guns = tab->GetCategory() == kGuns;
  // The tab and panel change before the screen manager is checked, so a tap still moves the
  // selection when there is no manager.
  SwitchBetweenMainCategoriesItems(tab);
  SwitchBetweenSubCategoriesItems(tab->GetCategory());
  if (!ui) return;
  // "Guns" leads to the Arsenal; any other tab shows its panel here.
  const UIScreenType target = guns ? UIScreenType::Arsenal : UIScreenType::Store;
  if (ui->GetActiveScreenType() != target) ui->GoToScreen(target);
}

void UIStore::OnBack() {
  if (UIManager* ui = UIManager::Instance()) ui->GoBack();
}

void UIStore::SwitchBetweenMainCategoriesItems(CategoryItem* tab) {
  // Stays -1 when tab is null or is not one of the built tabs.
  selected_ = -1;
  for (std::size_t i = 0; i < ref_mainCategories.size(); ++i)
    if (CategoryItem* t = ref_mainCategories[i].get()) {
      setImage(*t, t->spr_UnSelected);
      if (t == tab) selected_ = static_cast<int>(i);
    }
  // Must follow the loop, which has just given every live tab, this one included, its unselected
  // picture.
  if (tab) setImage(*tab, tab->spr_Selected);
}

void UIStore::SwitchBetweenSubCategoriesItems(const std::string& name) {
  for (const auto& panel : ref_SubCategories)
    if (panel) panel->gameObject().setActive(false);
  // The empty check guards the indexing below: GetIndexOfCategory returns 0 even when there are no
  // panels.
  if (name == kGuns || ref_SubCategories.empty()) return;
  const int index = GetIndexOfCategory(name);
  if (auto* panel = ref_SubCategories[index].get()) panel->gameObject().setActive(true);
}

int UIStore::GetIndexOfCategory(const std::string& name) const {
  for (std::size_t i = 0; i < ref_SubCategories.size(); ++i) {
    const engine::ui::ScrollRect* panel = ref_SubCategories[i].get();
    if (!panel) continue;
    const engine::GameObject* content = panel->content ? panel->content.get() : &panel->gameObject();
    // A panel without tiles has nothing to name its category, so it is passed over.
    if (content->children().empty()) continue;
    const auto* tile = content->children().front()->getComponent<UIStoreSubCategory>();
    if (tile && tile->GetCategory() == name) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace game
