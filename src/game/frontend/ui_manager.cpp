/*
 * Runs the menu scene's interface from one root object. At creation it collects the screens and
 * the popup from its children, and at start it fills labels and sliders from the key-value store.
 * Navigation notes the current screen in the history, lets that screen hide, and calls ShowScreen
 * from the hide callback; ShowScreen then sets the active screen and decides the top bar and
 * profile strip. The mode launches write their stored keys and open the loading panel, or show a
 * popup when the mode is locked. Deferred callbacks hold a Handle and test it, because the manager
 * may be gone when they run.
 */
#include "game/frontend/ui_manager.h"

#include <optional>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "game/frontend/ui_loading.h"
#include "game/state/achievements.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "ui";
constexpr const char* kSoundKey = "Sound";
constexpr const char* kSensitivityKey = "Sensitivity";
constexpr float kDefaultSensitivity = 4.3f;
constexpr float kMinSensitivity = 0.5f;
constexpr float kMaxSensitivity = 6.0f;
constexpr float kPopupFade = 0.15f;
constexpr float kTopBarDelay = 0.25f;
constexpr int kGameplayScene = 2;
// Both goals are only the right-hand number of the progress labels. Unlocking depends on the
// stored availability flags, and the locked messages spell out 5 and 8 themselves, so a new goal
// must be changed in those texts too.
constexpr int kSurvivalGoal = 5;
constexpr int kBonusGoal = 8;

using GC = GameConfiguration;

int key(const char* name) { return GC::GetIntegerGameKeyValue(name); }
void raise(const char* name) { GC::SetIntegerGameKeyValue(name, key(name) + 1); }
void setText(const engine::Handle<engine::ui::Text>& label, const std::string& text) {
  if (label) label->text = text;
}
// Without an AdsManager this does nothing, and the menu action that called it carries on.
void interstitial() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
}
// HasKey separates a missing value from a stored 0: a missing one reads as 4.3, a stored 0 comes
// back as 0 and is left for start to repair.
float storedSensitivity() {
  return GC::HasKey(kSensitivityKey) ? GC::GetFloatGameKeyValue(kSensitivityKey) : kDefaultSensitivity;
}
bool showsTopBar(UIScreenType type) {
  return type == UIScreenType::Store || type == UIScreenType::Arsenal || type == UIScreenType::Main ||
         type == UIScreenType::Achievements;
}
// Must pass before a number is cast to a screen type or used as an index into screenRefs.
bool validType(int v) { return v >= 0 && v < kScreenTypeCount; }

// A screen named in a scene binding: "Store" or 2.
std::optional<UIScreenType> screenFrom(const engine::Value& v) {
  // A number out of range, such as 9, fails here, is no string either, and so ends at the warning.
  // Names are compared exactly, including case.
  if (const int* n = std::get_if<int>(&v); n && validType(*n)) return static_cast<UIScreenType>(*n);
  if (const std::string* s = std::get_if<std::string>(&v))
    for (const auto& [name, value] : engine::EnumNames<UIScreenType>::values)
      if (*s == name) return value;
  engine::log::warn(kTag, "a binding names no screen type (a name such as \"Store\" or a number 0 to 7)");
  return std::nullopt;
}

// Shows or hides a whole group at once, stopping any fade its screen was running.
void setGroup(const engine::Handle<engine::GameObject>& object, bool on) {
  if (!object) return;
  if (auto* screen = object->getComponent<UIScreen>()) screen->isFading = false;
  auto* group = object->getComponent<engine::ui::CanvasGroup>();
  if (!group) {
    engine::log::warn(kTag, "\"" + object->path() + "\" has no CanvasGroup to show or hide");
    return;
  }
  // The object stays active; only its opacity and input change. All three are set together so that
  // an invisible group cannot take touches.
  group->alpha = on ? 1.0f : 0.0f;
  group->blocksRaycasts = on;
  group->interactable = on;
}
}  // namespace

ROTLINE_BEHAVIOUR(UIManager) {
  t.field("pnl_Top", &UIManager::pnl_Top);
  t.field("pnl_UserProfile", &UIManager::pnl_UserProfile);
  t.field("loadingScrn", &UIManager::loadingScrn);
  t.field("survivalText", &UIManager::survivalText);
  t.field("bonusText", &UIManager::bonusText);
  t.field("rank_num_txt", &UIManager::rank_num_txt);
  t.field("rankSlider", &UIManager::rankSlider);
  t.field("missionNum", &UIManager::missionNum);
  t.field("soundsImg", &UIManager::soundsImg);
  t.field("soundOn", &UIManager::soundOn);
  t.field("soundOff", &UIManager::soundOff);
  t.field("settingsPanel", &UIManager::settingsPanel);
  t.field("mainMenuParent", &UIManager::mainMenuParent);
  t.field("sensitivitySlider", &UIManager::sensitivitySlider);

  // The scene-facing names GoToScreen and ShowScreen lead to the Named variants, which accept a
  // name or a number. C++ callers use the typed methods directly.
  t.method("GoToScreen", &UIManager::GoToScreenNamed);
  t.method("ShowScreen", &UIManager::ShowScreenNamed);
  t.method("GoBack", &UIManager::GoBack);
  // ShowScreen schedules this method through the string "Delay", so a rename has to change both
  // places.
  t.method("Delay", &UIManager::Delay);
  t.method("DismissPopup", &UIManager::DismissPopup);
  t.method("PlayStageLevel", &UIManager::PlayStageLevel);
  t.method("PlaySurvivalLevel", &UIManager::PlaySurvivalLevel);
  t.method("PlayBonusLevel", &UIManager::PlayBonusLevel);
  t.method("soundsBtnOnClick", &UIManager::soundsBtnOnClick);
  t.method("setUpSound", &UIManager::setUpSound);
  t.method("settingsOnClick", &UIManager::settingsOnClick);
  t.method("backFromSetting", &UIManager::backFromSetting);
  t.method("OnSensitivityValueChanged", &UIManager::OnSensitivityValueChanged);
  t.method("AdCallAinwain", &UIManager::AdCallAinwain);
}

// ---------------------------------------------------------------------------------------
// Creation and start

void UIManager::awake() {
  world().time().timeScale = 1.0f;
  historyStack.clear();
  screenRefs = {};
  const auto& children = gameObject().children();
  // With no child or just one, the rest of awake is skipped, including the fade lookup and
  // setUpSound.
  if (children.size() < 2) {
    engine::log::warn(kTag, "\"" + gameObject().path() + "\" holds fewer than two objects: no screens, no popup");
    return;
  }
  // Only direct children are looked at. If two screens share a type the later one takes the slot,
  // whereas the first popup found is kept.
  for (engine::GameObject* child : children) {
    if (auto* s = child->getComponent<UIScreen>()) {
      // The type indexes a fixed array, so it is checked before the slot is written.
      const int index = static_cast<int>(s->screenID);
      if (!validType(index)) {
        engine::log::warn(kTag, "screen \"" + child->path() + "\" has screen type " + std::to_string(index) +
                                    ", which is not one of the 8; left out");
        continue;
      }
      screenRefs[static_cast<std::size_t>(index)] = s;
    } else if (!popup) {
      if (auto* p = child->getComponent<UIPopup>()) popup = p;
    }
  }
  activeScreen = nullptr;
  // If several screens are marked visible, the one with the lowest type number becomes active. If
  // none is, activeScreen stays null and GoToScreen shows its target without hiding anything
  // first.
  for (const auto& s : screenRefs)
    if (s && s->visibility) {
      activeScreen = s;
      break;
    }
  // Objects below the root may not be switched on yet while it wakes: look at all of them.
  fade = nullptr;
  for (engine::GameObject* o : world().objects())
    if (o->alive())
      if (auto* f = o->getComponent<FadeInOut>()) {
        fade = f;
        break;
      }
  setUpSound();
}

void UIManager::start() {
  if (key(GC::surviavlcAvailKey) == 1) hideLockPicture(survivalText);
  if (key(GC::bonusAvailKey) == 1) hideLockPicture(bonusText);
  setText(survivalText, std::to_string(key(GC::survivalLevelsKey)) + " / " + std::to_string(kSurvivalGoal));
  setText(bonusText, std::to_string(key(GC::bonusLevelsKey)) + " / " + std::to_string(kBonusGoal));
  // The rank is stored from zero and shown from one: a stored 0 reads "1".
  setText(rank_num_txt, std::to_string(key(GC::gameRankNumKey) + 1));
  if (rankSlider) rankSlider->setValue(static_cast<float>(key(GC::gameRankValueKey)));
  setText(missionNum, std::to_string(key(GC::gamePlayerLevelKey)));

  // The store never hands back a value that is not a number; a 0 is repaired here.
  if (storedSensitivity() == 0.0f) GC::SetFloatGameKeyValue(kSensitivityKey, kDefaultSensitivity);
  if (sensitivitySlider) {
    // The range is set before the value, so the stored sensitivity is applied to a slider that
    // already runs from 0.5 to 6.0.
    sensitivitySlider->setMaxValue(kMaxSensitivity);
    sensitivitySlider->setMinValue(kMinSensitivity);
    sensitivitySlider->setValue(storedSensitivity());
  }
}

// The lock picture is the first image on the label's own object or on the nearest object
// above it that has one.
void UIManager::hideLockPicture(const engine::Handle<engine::ui::Text>& label) {
  if (!label) return;
  for (engine::GameObject* o = &label->gameObject(); o; o = o->parent())
    if (auto* image = o->getComponent<engine::ui::Image>()) {
      // Only the image component is switched off. Its object stays active, since it may be the
      // label's own object or a parent of it.
      image->setEnabled(false);
      return;
    }
}

// ---------------------------------------------------------------------------------------
// Navigation

UIScreen* UIManager::screen(UIScreenType type) const {
  // Null means either a type out of range or a screen that awake did not find; callers must test
  // for it.
  const int index = static_cast<int>(type);
  return validType(index) ? screenRefs[static_cast<std::size_t>(index)].get() : nullptr;
}

UIScreenType UIManager::GetActiveScreenType() const {
  const UIScreen* s = activeScreen.get();
  return s ? s->screenID : UIScreenType::Main;
}

void UIManager::GoToScreen(UIScreenType type) {
  // The history is written now, but activeScreen changes only when the hide callback reaches
  // ShowScreen. Going from Main to Store pushes Main; asking for Store again from there pushes
  // nothing, yet still hides and shows Store. With no active screen there is nothing to note, so
  // the target is shown directly.
  UIScreen* current = activeScreen.get();
  if (!current) {
    ShowScreen(type);
    return;
  }
  // On an empty history the screen is noted even when it is the one asked for.
  if (historyStack.empty() || type != current->screenID) historyStack.push_back(current->screenID);
  engine::Handle<UIManager> self(this);
  current->Hide([self, type] {
    if (UIManager* m = self.get()) m->ShowScreen(type);
  });
}

void UIManager::GoBack() {
  GC::PlayButtonSound();
  if (historyStack.empty()) return;
  engine::Handle<UIManager> self(this);
  // The entry is popped here and not at the press, so the history must be tested again. If two
  // presses on a history of one entry both pass the first test, the second callback finds it empty
  // and stops.
  auto back = [self] {
    UIManager* m = self.get();
    if (!m || m->historyStack.empty()) return;
    const UIScreenType previous = m->historyStack.back();
    m->historyStack.pop_back();
    // ShowScreen is called and not GoToScreen, which would push the screen being left and make
    // back bounce between two screens.
    m->ShowScreen(previous);
  };
  // With no screen shown (one was hidden on purpose) there is nothing to fade first.
  if (UIScreen* current = activeScreen.get())
    current->Hide(back);
  else
    back();
}

void UIManager::ShowScreen(UIScreenType type) {
  if (UIScreen* s = screen(type)) {
    s->Show();
    activeScreen = s;
  } else {
    // activeScreen keeps its previous value here, while the top bar below still follows the
    // requested type.
    engine::log::warn(kTag, std::string(screenTypeName(type)) + " screen is missing from the UI Root");
  }
  // A bar that is already up stays up, so moving from Main to Store does not blink it. A hidden
  // one is switched on 0.25 s later by Delay; hiding takes effect at once.
  if (showsTopBar(type)) {
    if (pnl_Top && !pnl_Top->activeInHierarchy()) {
      pnlStatus = true;
      invoke("Delay", kTopBarDelay);
    }
  } else {
    // Also with the bar already off: a Delay still pending from the screen before must not
    // bring it back over this one.
    pnlStatus = false;
    if (pnl_Top && pnl_Top->activeInHierarchy()) pnl_Top->setActive(false);
  }
  // The profile strip follows the screen actually active, not the type asked for, and it is hidden
  // only on the UserProfile screen.
  const UIScreen* shown = activeScreen.get();
  if (pnl_UserProfile) pnl_UserProfile->setActive(!shown || shown->screenID != UIScreenType::UserProfile);
}

// Nothing takes the hidden screen's place and the history is untouched, so a later GoBack shows
// the previous screen without a fade.
void UIManager::HideScreen(UIScreenType type) {
  if (UIScreen* s = screen(type)) {
    s->Hide();
    activeScreen = nullptr;
  }
}

// Reads pnlStatus when it fires, not when it was scheduled: Main followed within 0.25 s by
// UserProfile leaves the bar off.
void UIManager::Delay() {
  if (pnl_Top) pnl_Top->setActive(pnlStatus);
}

void UIManager::GoToScreenNamed(engine::Value screenValue) {
  if (auto type = screenFrom(screenValue)) GoToScreen(*type);
}

void UIManager::ShowScreenNamed(engine::Value screenValue) {
  if (auto type = screenFrom(screenValue)) ShowScreen(*type);
}

// ---------------------------------------------------------------------------------------
// Popup

void UIManager::ShowPopup(UIPopupType type, const std::string& title, const std::string& description,
                          const buttonparams& params) {
  if (fade) fade->SetAlpha(1.0f, kPopupFade);
  if (UIPopup* p = popup.get())
    p->Show(type, title, description, params);
  else
    engine::log::warn(kTag, "no popup under the UI Root for \"" + title + "\"");
}

void UIManager::ShowPopup(PopupInEffects effect, UIPopupType type, const std::string& title,
                          const std::string& description, const buttonparams& params) {
  if (fade) fade->SetAlpha(1.0f, kPopupFade);
  if (UIPopup* p = popup.get())
    p->Show(effect, type, title, description, params);
  else
    engine::log::warn(kTag, "no popup under the UI Root for \"" + title + "\"");
}

// Close the popup through here: UIPopup::Dismiss alone would leave the backdrop raised by
// ShowPopup in place.
void UIManager::DismissPopup() {
  if (fade) fade->SetAlpha(0.0f, kPopupFade);
  if (UIPopup* p = popup.get()) p->Dismiss();
}

// ---------------------------------------------------------------------------------------
// Mode launch

namespace {
// The loading panel takes the menu over and loads the gameplay scene behind its bar.
void openLoading(const engine::Handle<engine::GameObject>& panel, engine::World& world) {
  // Null when no panel is bound as well as when the panel has no UILoading; either way the scene
  // still loads, without a progress bar.
  UILoading* loading = panel ? panel->getComponent<UILoading>() : nullptr;
  if (!loading) {
    engine::log::warn(kTag, "no loading panel with a UILoading; loading the gameplay scene at once");
    world.scenes().loadScene(kGameplayScene);
    return;
  }
  panel->setActive(true);
  loading->Init(kGameplayScene);
}
}  // namespace

// A refused launch: the one-button popup, and nothing written.
void UIManager::showLocked(const std::string& text) {
  // The popup does not close itself when a button is clicked, so the action has to dismiss it.
  engine::Handle<UIManager> self(this);
  auto ok = [self] {
    if (UIManager* m = self.get()) m->DismissPopup();
  };
  ShowPopup(UIPopupType::OneButtonPopup, "Mission Locked", text, {{"Ok", ok}});
}

// Stages have no availability flag, so this launch is never refused. The stored mode number is 0
// here, 2 for survival and 1 for bonus.
void UIManager::PlayStageLevel() {
  interstitial();
  raise(Achievements::simpleLevelCountKey);
  if (GC::instance) GC::PlayButtonSound();
  openLoading(loadingScrn, world());
  GC::SetIntegerGameKeyValue(GC::gameLevelTypeKey, 0);
}

void UIManager::PlaySurvivalLevel() {
  GC::PlayButtonSound();
  // An unlock is good for one launch. The flag goes from 1 to 0 and the progress count returns to
  // 0, so the label is next filled as "0 / 5" unless the count has risen by then, and another
  // press with the flag at 0 gets the locked popup.
  if (key(GC::surviavlcAvailKey) == 1) {
    raise(Achievements::surviaclKey);
    GC::SetIntegerGameKeyValue(GC::surviavlcAvailKey, 0);
    GC::SetIntegerGameKeyValue(GC::survivalLevelsKey, 0);
    interstitial();
    if (GC::instance) GC::SetIntegerGameKeyValue(GC::gameLevelTypeKey, 2);
    openLoading(loadingScrn, world());
    return;
  }
  showLocked("This mission will be unlocked after completing next 5 stages.");
}

void UIManager::PlayBonusLevel() {
  // Spent in the same way as the survival unlock: the flag and the count both return to 0 before
  // the loading panel opens.
  if (key(GC::bonusAvailKey) == 1) {
    raise(Achievements::bonusRoundKey);
    GC::SetIntegerGameKeyValue(GC::bonusAvailKey, 0);
    GC::SetIntegerGameKeyValue(GC::bonusLevelsKey, 0);
    if (GC::instance) {
      GC::PlayButtonSound();
      GC::SetIntegerGameKeyValue(GC::gameLevelTypeKey, 1);
    }
    interstitial();
    openLoading(loadingScrn, world());
    return;
  }
  showLocked("This mission will be unlocked after completing next 8 stages.");
}

// ---------------------------------------------------------------------------------------
// Settings

void UIManager::soundsBtnOnClick() {
  // Only switching the sound on plays the click: 1 becomes 0, and setUpSound restores the volume
  // within the same call. Switching it off stores 1 and stays silent.
  if (key(kSoundKey) != 0) {
    GC::PlayButtonSound();
    GC::SetIntegerGameKeyValue(kSoundKey, 0);
  } else {
    GC::SetIntegerGameKeyValue(kSoundKey, 1);
  }
  setUpSound();
}

// "Sound" non-zero means off: the picture says so and every sound is muted at once.
void UIManager::setUpSound() {
  // Picture and volume both derive from the stored value, so this must run after each change to
  // the key, and once in awake to apply the saved choice.
  const bool off = key(kSoundKey) != 0;
  if (soundsImg) soundsImg->sprite = off ? soundOff : soundOn;
  engine::audio::setListenerVolume(off ? 0.0f : 1.0f);
}

// Neither activeScreen nor the history changes here. That is how backFromSetting later tells this
// overlay from the Settings screen reached by navigation.
void UIManager::settingsOnClick() {
  GC::PlayButtonSound();
  setGroup(mainMenuParent, false);
  setGroup(settingsPanel, true);
  interstitial();
}

// The settings panel is also the Settings screen: reached by navigation, its back button
// steps back through the history; opened over the main menu, it swaps back at once.
void UIManager::backFromSetting() {
  UIScreen* current = activeScreen.get();
  if (current && current->screenID == UIScreenType::Settings && settingsPanel &&
      &current->gameObject() == settingsPanel.get()) {
    // GoBack plays the click itself, so the sound is played separately only on the other two
    // paths. With an empty history, back leads to Main.
    if (!historyStack.empty()) {
      GoBack();
      return;
    }
    GC::PlayButtonSound();
    engine::Handle<UIManager> self(this);
    current->Hide([self] {
      if (UIManager* m = self.get()) m->ShowScreen(UIScreenType::Main);
    });
    return;
  }
  GC::PlayButtonSound();
  // Undoes the swap made by settingsOnClick, with no fade and no history step.
  setGroup(settingsPanel, false);
  setGroup(mainMenuParent, true);
}

// Each change is stored straight away, so there is no separate save step when the panel closes.
void UIManager::OnSensitivityValueChanged() {
  if (sensitivitySlider) GC::SetFloatGameKeyValue(kSensitivityKey, sensitivitySlider->value());
}

void UIManager::AdCallAinwain() { interstitial(); }

}  // namespace game
