#include "game/frontend/ui_top_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_profile.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "ui";
constexpr int kDefaultLevelOffSet = 30;
constexpr int kExperienceAfterLevelUp = 5;
// The developer key's experience, drawn from [3, 13), and its show count of the cash label.
constexpr int kDeveloperXpMin = 3;
constexpr int kDeveloperXpEnd = 13;
constexpr int kDeveloperCountFrom = 300;
constexpr int kDeveloperCountTo = 1000;

using GC = GameConfiguration;

void setText(const engine::Handle<engine::ui::Text>& label, const std::string& text) {
  if (label) label->text = text;
}
void listen(const engine::Handle<engine::ui::Button>& button, engine::Handle<UITopBar> bar, void (*action)(UITopBar&)) {
  if (!button) return;
  button->onClick.addListener([bar, action] {
    if (UITopBar* b = bar.get()) action(*b);
  });
}
}  // namespace

ROTLINE_BEHAVIOUR(UITopBar) {
  t.field("btn_UserProfile", &UITopBar::btn_UserProfile);
  t.field("btn_Cash", &UITopBar::btn_Cash);
  t.field("btn_Gold", &UITopBar::btn_Gold);
  t.field("btn_Back", &UITopBar::btn_Back);
  t.field("img_LevelBar", &UITopBar::img_LevelBar);
  t.field("img_ProfilePic", &UITopBar::img_ProfilePic);
  t.field("txt_UserLevelValue", &UITopBar::txt_UserLevelValue);
  t.field("txt_UserName", &UITopBar::txt_UserName);
  t.field("txt_UserCashInHand", &UITopBar::txt_UserCashInHand);
  t.field("txt_UserGoldInHand", &UITopBar::txt_UserGoldInHand);
  t.field("levelOffSet", &UITopBar::levelOffSet);
  t.field("offset", &UITopBar::offset).range(0.01, 10);
  t.method("Init", &UITopBar::Init);
  t.method("OnStore", &UITopBar::OnStore);
  t.method("OnProfile", &UITopBar::OnProfile);
  t.method("OnBack", &UITopBar::OnBack);
  t.method("OnYes", &UITopBar::OnYes);
  t.method("OnNo", &UITopBar::OnNo);
}

void UITopBar::awake() {
  // A step below one would make every level's threshold 0 or less: the level-up rule would
  // then never stop.
  if (levelOffSet < 1) {
    engine::log::warn(kTag, "top bar \"" + gameObject().path() + "\": levelOffSet " + std::to_string(levelOffSet) +
                                " is below 1; using " + std::to_string(kDefaultLevelOffSet));
    levelOffSet = kDefaultLevelOffSet;
  }
  engine::Handle<UITopBar> self(this);
  listen(btn_Cash, self, [](UITopBar& b) { b.OnStore(1); });
  listen(btn_Gold, self, [](UITopBar& b) { b.OnStore(2); });
  listen(btn_UserProfile, self, [](UITopBar& b) { b.OnProfile(); });
  listen(btn_Back, self, [](UITopBar& b) { b.OnBack(); });
  backKey = btn_Back ? btn_Back->gameObject().getComponent<engine::KeyShortcut>() : nullptr;
}

void UITopBar::start() {
  // Held for the per-frame step, which must not ask the single-instance handle every frame.
  manager = world().findObjectOfType<UIManager>();
  Init();
}

void UITopBar::update() {
  // Escape is the back button's only while the active screen takes touches: the settings
  // panel opened over the main menu covers it and must take that Escape itself.
  if (backKey) {
    const UIManager* ui = manager.get();
    const UIScreen* screen = ui ? ui->activeScreen.get() : nullptr;
    const bool takesTouches = screen && screen->canvasGroup && screen->canvasGroup->interactable;
    if (backKey->enabled() != takesTouches) backKey->setEnabled(takesTouches);
  }
  if (const auto* input = world().findSystem<engine::Input>(); input && input->getKeyDown(engine::Key::X))
    DeveloperCount();
  if (!isAnimating) return;
  t += time().deltaTime / offset;
  const float k = std::min(t, 1.0f);
  tempValue = static_cast<float>(
      static_cast<std::int64_t>(currentValue + (static_cast<double>(targetValue) - currentValue) * k));
  setText(txtComponent, std::to_string(static_cast<std::int64_t>(tempValue)));
  // A finished count leaves its label alone: a later Init() shows the stored value.
  if (t >= 1.0f) isAnimating = false;
}

void UITopBar::Init() {
  // Each pass levels up at most once; a stored level near the int maximum has a threshold
  // above any experience, so the loop ends there too.
  for (;;) {
    if (GC::HasKey(GC::gamePlayerNameKey)) setText(txt_UserName, GC::GetStringGameKeyValue(GC::gamePlayerNameKey));
    if (img_ProfilePic)
      if (const UIProfile* profile = findInScene<UIProfile>(world()))
        img_ProfilePic->sprite = profile->GetProfileIcon(GC::GetIntegerGameKeyValue(GC::userProfileIcon));
    const int level = GC::GetIntegerGameKeyValue(GC::gamePlayerLevelKey);
    const int experience = GC::GetIntegerGameKeyValue(GC::gamePlayerXPKey);
    setText(txt_UserLevelValue, std::to_string(level));
    setText(txt_UserCashInHand, std::to_string(GC::GetIntegerGameKeyValue(GC::gameCashKey)));
    setText(txt_UserGoldInHand, std::to_string(GC::GetIntegerGameKeyValue(GC::gameGoldKey)));
    // In 64 bits: a large level times the step would wrap in an int and read as negative.
    const std::int64_t threshold = static_cast<std::int64_t>(level) * levelOffSet;
    const double ratio = static_cast<double>(experience) / static_cast<double>(threshold);
    if (ratio < 1.0 || threshold < 0) {
      if (img_LevelBar) img_LevelBar->fillAmount = std::clamp(static_cast<float>(ratio), 0.0f, 1.0f);
      return;
    }
    GC::SetIntegerGameKeyValue(GC::gamePlayerXPKey, kExperienceAfterLevelUp);
    GC::SetIntegerGameKeyValue(GC::gamePlayerLevelKey, level + 1);
  }
}

void UITopBar::UpdateValue(int curVal, int tarVal, engine::Handle<engine::ui::Text> txtCom) {
  txtComponent = txtCom;
  currentValue = curVal;
  targetValue = tarVal;
  isAnimating = true;
  // Every count runs its full time, the second of a visit as the first.
  t = 0.0f;
}

void UITopBar::DeveloperCount() {
  GC::SetVariableIntegerGameKeyValue(GC::gamePlayerXPKey, random().range(kDeveloperXpMin, kDeveloperXpEnd));
  UpdateValue(kDeveloperCountFrom, kDeveloperCountTo, txt_UserCashInHand);
  Init();
}

void UITopBar::OnStore(int index) {
  GC::PlayButtonSound();
  UIManager* ui = UIManager::Instance();
  const bool onStore = ui && ui->GetActiveScreenType() == UIScreenType::Store;
  requestedStoreCategory = index;
  if (selectStoreCategory) selectStoreCategory(index);
  if (ui && !onStore) ui->GoToScreen(UIScreenType::Store);
}

void UITopBar::OnProfile() {
  GC::PlayButtonSound();
  if (UIProfile* profile = findInScene<UIProfile>(world())) profile->Init();
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::UserProfile);
}

void UITopBar::OnBack() {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  if (ui->GetActiveScreenType() != UIScreenType::Main) {
    ui->GoBack();
    return;
  }
  engine::Handle<UITopBar> self(this);
  ui->ShowPopup(UIPopupType::TwoButtonPopup, "Message", "Are you sure! \n You want to quit from game?",
                {{"Yes",
                  [self] {
                    if (UITopBar* b = self.get()) b->OnYes();
                  }},
                 {"No", [self] {
                    if (UITopBar* b = self.get()) b->OnNo();
                  }}});
}

void UITopBar::OnYes() {
  if (UIManager* ui = UIManager::Instance()) ui->DismissPopup();
  engine::services::quit();
}

void UITopBar::OnNo() {
  if (UIManager* ui = UIManager::Instance()) ui->DismissPopup();
}

}  // namespace game
