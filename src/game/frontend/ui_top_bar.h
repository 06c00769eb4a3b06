#pragma once
// The menu's top bar: the player's name, picture, level with its bar, cash and gold, read
// from the store at every Init(). Init() also levels the player up when the stored experience
// has reached the level's threshold. Its cash and gold buttons lead into the store, its
// picture to the profile screen, and its back button steps back through the screens or, on
// the main screen, asks whether to quit. It also counts a number label up (the chest's
// reward), and the X key of a keyboard is a developer shortcut that adds experience.
#include <functional>
#include <string>

#include "engine/input/key_shortcut.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/ui_manager.h"

namespace game {

class UITopBar : public engine::Behaviour {
 public:
  // --- scene ---
  engine::Handle<engine::ui::Button> btn_UserProfile;
  engine::Handle<engine::ui::Button> btn_Cash;
  engine::Handle<engine::ui::Button> btn_Gold;
  engine::Handle<engine::ui::Button> btn_Back;  // runs OnBack; its KeyShortcut is Escape
  engine::Handle<engine::ui::Image> img_LevelBar;
  engine::Handle<engine::ui::Image> img_ProfilePic;
  engine::Handle<engine::ui::Text> txt_UserLevelValue;
  engine::Handle<engine::ui::Text> txt_UserName;
  engine::Handle<engine::ui::Text> txt_UserCashInHand;
  engine::Handle<engine::ui::Text> txt_UserGoldInHand;
  int levelOffSet = 30;  // experience per level step
  float offset = 0.3f;   // seconds a count takes
  // --- count ---
  float tempValue = 0.0f;
  int currentValue = 0;
  int targetValue = 0;
  engine::Handle<engine::ui::Text> txtComponent;
  bool isAnimating = false;
  float t = 0.0f;
  // The store category the last currency button asked for (1 cash, 2 gold), kept for the
  // store screen to open on.
  int requestedStoreCategory = 0;
  // Set by the store screen (a module above this one): selects the category asked for.
  std::function<void(int index)> selectStoreCategory;
  engine::Handle<engine::KeyShortcut> backKey;
  engine::Handle<UIManager> manager;

  void awake() override;
  void start() override;
  void update() override;

  // Redraws everything from the store, levelling up first when the experience allows.
  void Init();
  // Counts the label from curVal to tarVal over `offset` seconds.
  void UpdateValue(int curVal, int tarVal, engine::Handle<engine::ui::Text> txtCom);
  // The developer key: more experience, a show count of the cash label, and a redraw.
  void DeveloperCount();

  void OnStore(int index);
  void OnProfile();
  void OnBack();
  void OnYes();
  void OnNo();
};

}  // namespace game
