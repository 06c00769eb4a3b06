#pragma once
// The menu scene's interface root: registers the screens under it, navigates between them
// with a history for the back button, shows and hides the top bar and the profile strip
// with the screens, opens the popup over its backdrop, launches the three modes behind the
// loading panel, and carries the settings (sound, look sensitivity) and the mode panel's
// progress labels. Reached through Singleton<UIManager>::Instance(); found again in each
// menu scene, never carried across.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/value.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "game/frontend/fade_in_out.h"
#include "game/frontend/singleton.h"
#include "game/frontend/ui_popup.h"
#include "game/frontend/ui_screen.h"
#include "game/frontend/ui_types.h"

namespace game {

class UIManager : public engine::Behaviour, public Singleton<UIManager> {
 public:
  // --- screens and popup (found at creation) ---
  std::array<engine::Handle<UIScreen>, kScreenTypeCount> screenRefs{};
  engine::Handle<UIPopup> popup;
  engine::Handle<UIScreen> activeScreen;
  std::vector<UIScreenType> historyStack;  // back() is the top
  engine::Handle<FadeInOut> fade;
  // --- scene ---
  engine::Handle<engine::GameObject> pnl_Top;
  engine::Handle<engine::GameObject> pnl_UserProfile;
  bool pnlStatus = false;
  // --- mode launch and settings (scene) ---
  engine::Handle<engine::GameObject> loadingScrn;
  engine::Handle<engine::ui::Text> survivalText;
  engine::Handle<engine::ui::Text> bonusText;
  engine::Handle<engine::ui::Text> rank_num_txt;
  engine::Handle<engine::ui::Slider> rankSlider;
  engine::Handle<engine::ui::Text> missionNum;
  engine::Handle<engine::ui::Image> soundsImg;
  std::string soundOn;
  std::string soundOff;
  engine::Handle<engine::GameObject> settingsPanel;
  engine::Handle<engine::GameObject> mainMenuParent;
  engine::Handle<engine::ui::Slider> sensitivitySlider;

  void awake() override;
  void start() override;

  // --- navigation ---
  void GoToScreen(UIScreenType type);
  void GoBack();
  void ShowScreen(UIScreenType type);
  void HideScreen(UIScreenType type);
  // The active screen's id; Main while no screen is active.
  UIScreenType GetActiveScreenType() const;
  UIScreen* screen(UIScreenType type) const;
  // Applies the top bar state ShowScreen decided, 0.25 s after it.
  void Delay();

  // --- popup ---
  void ShowPopup(UIPopupType type, const std::string& title, const std::string& description,
                 const buttonparams& params);
  void ShowPopup(PopupInEffects effect, UIPopupType type, const std::string& title, const std::string& description,
                 const buttonparams& params);
  void DismissPopup();

  // --- mode launch ---
  void PlayStageLevel();
  void PlaySurvivalLevel();
  void PlayBonusLevel();

  // --- settings ---
  void soundsBtnOnClick();
  void setUpSound();
  void settingsOnClick();
  void backFromSetting();
  void OnSensitivityValueChanged();
  void AdCallAinwain();

  // Scene bindings name a screen by name ("Store") or by number.
  void GoToScreenNamed(engine::Value screen);
  void ShowScreenNamed(engine::Value screen);

 private:
  void showLocked(const std::string& text);
  void hideLockPicture(const engine::Handle<engine::ui::Text>& label);
};

}  // namespace game
