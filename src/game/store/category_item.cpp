#include "game/store/category_item.h"

#include "engine/scene/registry.h"

namespace game {

ROTLINE_BEHAVIOUR(CategoryItem) {
  t.field("btn_Category", &CategoryItem::btn_Category);
  t.field("spr_Selected", &CategoryItem::spr_Selected);
  t.field("spr_UnSelected", &CategoryItem::spr_UnSelected);
  t.field("txt_CategoryName", &CategoryItem::txt_CategoryName);
  t.field("category", &CategoryItem::category);
  t.method("OnCategory", &CategoryItem::OnCategory);
}

void CategoryItem::awake() {
  if (!btn_Category) btn_Category = gameObject().getComponent<engine::ui::Button>();
  if (wired_ || !btn_Category) return;
  wired_ = true;
  engine::Handle<CategoryItem> self(this);
  btn_Category->onClick.addListener([self] {
    if (CategoryItem* c = self.get()) c->OnCategory();
  });
}

void CategoryItem::InitCategory(const std::string& sprite, const std::string& name) {
  // The button's picture is the image it tints: a tab may tint an icon over its own plate.
  if (btn_Category)
    if (auto* image = dynamic_cast<engine::ui::Image*>(btn_Category->graphic())) image->sprite = sprite;
  category = name;
}

void CategoryItem::OnCategory() {
  // A listener may add or drop listeners (a screen rebuilt by the tap): walk a copy.
  const auto listeners = onCategory;
  for (const auto& listener : listeners)
    if (listener) listener(this);
}

}  // namespace game
