/*
 * Lets the player change a stored name and pick a stored picture. The screen and its icons refer
 * to each other: start() hands the screen to each icon, and an icon's click comes back through
 * ChangeIcon(), the one place here that stores the picture's index. Both values live in
 * GameConfiguration, and the top bar rereads them when told to. A stored name redraws the bar at
 * once, while a picked picture alone does not; OnBack() redraws it on leaving.
 */
#include "game/frontend/ui_profile.h"

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "ui";
constexpr const char* kEmptyNameTitle = "Message";
constexpr const char* kEmptyNameText = "User Name can't be empty! Please enter your user name.";

using GC = GameConfiguration;

// A name of spaces only would show as nothing on the bar: it counts as empty.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // For "  Al " first is 2 and the last kept character 3, so 3 - 2 + 1 = 2 characters remain. The
  // result views the caller's text and must not outlive it.
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}
void redrawTopBar(const engine::World& world) {
  if (UITopBar* bar = findInScene<UITopBar>(world)) bar->Init();
}
}  // namespace

ROTLINE_BEHAVIOUR(UIProfile) {
  t.field("input_PlayerName", &UIProfile::input_PlayerName);
  t.field("img_UserProfile", &UIProfile::img_UserProfile);
  t.field("btn_Back", &UIProfile::btn_Back);
  t.field("txt_userRank", &UIProfile::txt_userRank);
  t.field("itemProfile", &UIProfile::itemProfile);
  t.method("Init", &UIProfile::Init);
  t.method("OnNameChanged", &UIProfile::OnNameChanged);
  t.method("OnBack", &UIProfile::OnBack);
}

ROTLINE_BEHAVIOUR(ItemProfileIcon) {
  t.field("index", &ItemProfileIcon::index);
  t.method("OnIcon", &ItemProfileIcon::OnIcon);
}

void UIProfile::awake() {
  engine::Handle<UIProfile> self(this);
  if (btn_Back)
    btn_Back->onClick.addListener([self] {
      if (UIProfile* p = self.get()) p->OnBack();
    });
  if (input_PlayerName)
    input_PlayerName->onEndEdit.addListener([self](const std::string&) {
      if (UIProfile* p = self.get()) p->OnNameChanged();
    });
  // ChangeIcon() takes an icon's own index as a position in this row, so the two must agree: an
  // icon at position 2 with index 1 would store 1 and tick its neighbour.
  for (std::size_t i = 0; i < itemProfile.size(); ++i)
    if (!itemProfile[i] || itemProfile[i]->index != static_cast<int>(i))
      engine::log::warn(kTag, "profile screen \"" + gameObject().path() + "\": icon " + std::to_string(i) +
                                  " is missing or has another index; it cannot be chosen");
}

void UIProfile::start() {
  for (const auto& icon : itemProfile)
    if (icon) icon->SetReady(this);
  // A stored index that names no icon (a tampered store) goes back to the first picture.
  const int stored = GC::GetIntegerGameKeyValue(GC::userProfileIcon);
  // With 4 icons, 0 to 3 pass, while -1 and 4 fall back to 0. An empty row is left out because it
  // has no first picture to store.
  if (!itemProfile.empty() && (stored < 0 || stored >= static_cast<int>(itemProfile.size()))) {
    engine::log::warn(kTag, "stored profile picture " + std::to_string(stored) + " is not one of the " +
                                std::to_string(itemProfile.size()) + " icons; using the first");
    ChangeIcon(GetProfileIcon(0), 0);
  }
  Init();
}

void UIProfile::Init() {
  // The name goes into the placeholder, not the typed text, so OnNameChanged() does not take it
  // for input.
  if (GC::HasKey(GC::gamePlayerNameKey) && input_PlayerName && input_PlayerName->placeholder)
    if (auto* label = input_PlayerName->placeholder->gameObject().getComponent<engine::ui::Text>())
      label->text = GC::GetStringGameKeyValue(GC::gamePlayerNameKey);
  if (txt_userRank) txt_userRank->text = std::to_string(GC::GetIntegerGameKeyValue(GC::gamePlayerLevelKey));
}

void UIProfile::OnNameChanged() {
  if (!input_PlayerName) return;
  const std::string_view name = trimmed(input_PlayerName->text());
  if (!name.empty()) {
    GC::SetStringGameKeyValue(GC::gamePlayerNameKey, name);
    redrawTopBar(world());
    return;
  }
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  ui->ShowPopup(UIPopupType::OneButtonPopup, kEmptyNameTitle, kEmptyNameText,
                {{"OK", [] {
                    GC::PlayButtonSound();
                    if (UIManager* m = UIManager::Instance()) m->DismissPopup();
                  }}});
}

void UIProfile::OnBack() {
  GC::PlayButtonSound();
  redrawTopBar(world());
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::Main);
}

void UIProfile::ChangeIcon(const std::string& spr, int index) {
  // Returning before any change keeps an index outside the row out of the store.
  if (index < 0 || index >= static_cast<int>(itemProfile.size())) return;
  if (img_UserProfile) img_UserProfile->sprite = spr;
  GC::SetIntegerGameKeyValue(GC::userProfileIcon, index);
  // Clearing the whole row first leaves at most one tick on, whichever icon was chosen before.
  for (const auto& icon : itemProfile)
    if (icon && icon->tick) icon->tick->setActive(false);
  if (const auto& chosen = itemProfile[static_cast<std::size_t>(index)]; chosen && chosen->tick)
    chosen->tick->setActive(true);
}

std::string UIProfile::GetProfileIcon(int index) const {
  if (index < 0 || index >= static_cast<int>(itemProfile.size())) index = 0;
  // Index 0 is no position in an empty row, so emptiness is tested before the element is read.
  if (itemProfile.empty() || !itemProfile[static_cast<std::size_t>(index)]) return {};
  return itemProfile[static_cast<std::size_t>(index)]->picture();
}

void ItemProfileIcon::awake() {
  btnIcon = gameObject().getComponent<engine::ui::Button>();
  // The tick is found by position: it must stay the first child of the icon.
  tick = gameObject().children().empty() ? nullptr : gameObject().children().front();
  engine::Handle<ItemProfileIcon> self(this);
  if (btnIcon)
    btnIcon->onClick.addListener([self] {
      if (ItemProfileIcon* i = self.get()) i->OnIcon();
    });
}

void ItemProfileIcon::SetReady(UIProfile* pro) {
  uiProfile = pro;
  if (pro && index == GC::GetIntegerGameKeyValue(GC::userProfileIcon)) pro->ChangeIcon(picture(), index);
}

void ItemProfileIcon::OnIcon() {
  GC::PlayButtonSound();
  // Until SetReady() has run there is no screen, and a click only plays its sound.
  if (UIProfile* pro = uiProfile.get()) pro->ChangeIcon(picture(), index);
}

std::string ItemProfileIcon::picture() const {
  // The button's picture: the Image the button tints (its target graphic), else the object's.
  auto* image = gameObject().getComponent<engine::ui::Image>();
  return image ? image->sprite : std::string{};
}

}  // namespace game
