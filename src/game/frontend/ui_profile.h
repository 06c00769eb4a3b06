#pragma once
// The profile screen: the player's name, typed into a text input, and a picture picked from a
// row of icons (ItemProfileIcon, in index order). An empty name is refused with a popup.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"

namespace game {

class ItemProfileIcon;

class UIProfile : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::InputField> input_PlayerName;
  engine::Handle<engine::ui::Image> img_UserProfile;
  engine::Handle<engine::ui::Button> btn_Back;
  engine::Handle<engine::ui::Text> txt_userRank;
  std::vector<engine::Handle<ItemProfileIcon>> itemProfile;

  void awake() override;
  void start() override;

  void Init();
  // The name input's end of editing: stores a name, refuses an empty one.
  void OnNameChanged();
  void OnBack();
  void ChangeIcon(const std::string& spr, int index);
  // The picture of icon `index`; icon 0's for an index no icon has.
  std::string GetProfileIcon(int index) const;
};

class ItemProfileIcon : public engine::Behaviour {
 public:
  int index = 0;
  engine::Handle<engine::ui::Button> btnIcon;
  engine::Handle<engine::GameObject> tick;
  engine::Handle<UIProfile> uiProfile;

  void awake() override;
  // Hands the icon its screen, and restores the tick and large picture if it is the stored one.
  void SetReady(UIProfile* pro);
  void OnIcon();
  // The picture of its button.
  std::string picture() const;
};

}  // namespace game
