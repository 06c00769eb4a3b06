#pragma once
// A category tab, shared by the Arsenal and the general store: a button that tells its
// listeners which tab was tapped, the category name it stands for, and the pictures the
// general store swaps between while it is selected or not.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class CategoryItem : public engine::Behaviour {
 public:
  // Listeners told when the tab is tapped.
  std::vector<std::function<void(CategoryItem*)>> onCategory;
  engine::Handle<engine::ui::Button> btn_Category;  // unset: the button on this object
  std::string spr_Selected;
  std::string spr_UnSelected;
  engine::Handle<engine::ui::Text> txt_CategoryName;
  std::string category;

  void awake() override;

  // Sets the button's picture and the category name.
  void InitCategory(const std::string& sprite, const std::string& name);
  const std::string& GetCategory() const { return category; }
  void OnCategory();

 private:
  bool wired_ = false;
};

}  // namespace game
