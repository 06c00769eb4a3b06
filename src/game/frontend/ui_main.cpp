/*
 * Turns menu clicks into screen changes, popups and rewards. awake() wires the buttons, then
 * start() runs PopUps(), which picks at most one prompt from stored integer keys. Questions such
 * as leaving the game go through confirm(), and the packs through offerVideo(), which either hands
 * a reward method to the ad service or tells the player why no video can play. Rewards end in the
 * wallet or in integer game keys. Callbacks that need the menu hold a Handle to it and look it up
 * when they run, since they may be called long after they were made.
 */
#include "game/frontend/ui_main.h"

#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/economy/wallet.h"
#include "game/frontend/ui_manager.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {
constexpr const char* kTag = "ui";
using GC = GameConfiguration;

constexpr const char* kRatedKey = "isRated";
constexpr const char* kDailyShownKey = "dailyShown";
constexpr const char* kFromMainMenuKey = "fromMainMenu";
constexpr int kRatingLevel = 2;
constexpr float kDailyBonusDelay = 1.0f;
constexpr float kResetMainPrefDelay = 2.0f;
// Both the starter pack and the bank loot pay these amounts, so a change here alters the two
// together.
constexpr int kPackCash = 5000;
constexpr int kPackGold = 25;

// The in-session inventory flags the packs set, in the order they are written.
constexpr const char* kKillerPackGuns[] = {"sniper", "chainsaw", "SCrifle", "shotgun2"};
// The strings are the keys written to the game configuration, so their spelling and case matter.
// The first four are the killer pack's guns; granting both packs just writes 1 to those flags
// twice.
constexpr const char* kAllGuns[] = {"sniper", "chainsaw", "SCrifle", "shotgun2", "revolver", "HMG",    "thumper",
                                    "smg3",   "slugger",  "CQ16",    "carbine",  "shotgun",  "AMRifle"};

constexpr const char* kNotAvailable = "Not Availvable";
constexpr const char* kStarterNoAd = "Sorry, AD is not available at the moment, please try later.";
constexpr const char* kCantPurchase = "Sorry, cant be purchased now.";
constexpr const char* kNoVideo = "Sorry, AD not available now.";

// With no ads manager present the calling action simply goes on without an ad.
void interstitialIfLive() {
  if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
}
// An unset handle is skipped, so callers can switch panels without checking that the scene has
// them.
void setActive(const engine::Handle<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->setActive(active);
}
// An object by its "Root/Child" path whether it is switched on or not (world().find sees
// active objects only, and a panel waits switched off).
engine::GameObject* findByPath(const engine::World& world, std::string_view path) {
  // Splits at the first slash only: "UIRoot/UpgradesPanel" gives the root "UIRoot" and the child
  // "UpgradesPanel", while "A/B/C" passes "B/C" whole to findChild. With no slash, substr(0, npos)
  // makes the entire path the root's name.
  const auto slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  for (engine::GameObject* o : world.objects()) {
    if (!o->alive() || o->parent() || o->name() != root) continue;
    if (slash == std::string_view::npos) return o;
    // A root with the right name but without the child does not end the search; a later root of
    // the same name may still have it.
    if (engine::GameObject* child = o->findChild(path.substr(slash + 1))) return child;
  }
  return nullptr;
}
// The listener resolves the handle at click time, so a click after the menu is gone does nothing.
// A button the scene leaves unset is passed over.
void listen(const engine::Handle<engine::ui::Button>& button, engine::Handle<UIMain> self, void (UIMain::*action)()) {
  if (!button) return;
  button->onClick.addListener([self, action] {
    if (UIMain* m = self.get()) (m->*action)();
  });
}
}  // namespace

// The method strings are also how invoke() refers to a method: "OnDailyBonus" and "ResetMainPref"
// are scheduled by name in PopUps(), so renaming either one here means changing it there too.
ROTLINE_BEHAVIOUR(UIMain) {
  t.field("starter_pack", &UIMain::starter_pack);
  t.field("killerPack", &UIMain::killerPack);
  t.field("Packs", &UIMain::Packs);
  t.field("loadingPnl", &UIMain::loadingPnl);
  t.field("btn_NoAds", &UIMain::btn_NoAds);
  t.field("btn_PrivacyPolicy", &UIMain::btn_PrivacyPolicy);
  t.field("btn_MoreGames", &UIMain::btn_MoreGames);
  t.field("btn_RateUs", &UIMain::btn_RateUs);
  t.field("btn_Setting", &UIMain::btn_Setting);
  t.field("btn_DailyBonus", &UIMain::btn_DailyBonus);
  t.field("btn_Exit", &UIMain::btn_Exit);
  t.field("btn_Arsenal", &UIMain::btn_Arsenal);
  t.field("btn_Play", &UIMain::btn_Play);
  t.field("btn_Achievements", &UIMain::btn_Achievements);
  t.field("btn_Upgrades", &UIMain::btn_Upgrades);
  t.field("link_PrivacyPolicy", &UIMain::link_PrivacyPolicy);
  t.field("link_MoreGames", &UIMain::link_MoreGames);
  t.field("link_StoreDetails", &UIMain::link_StoreDetails);
  t.field("packageIdentifier", &UIMain::packageIdentifier);
  t.field("upgradesPanelPath", &UIMain::upgradesPanelPath);
  t.method("PopUps", &UIMain::PopUps);
  t.method("ResetMainPref", &UIMain::ResetMainPref);
  t.method("OnNo", &UIMain::OnNo);
  t.method("OnRateUs", &UIMain::OnRateUs);
  t.method("OnDailyBonus", &UIMain::OnDailyBonus);
  t.method("OnAchievements", &UIMain::OnAchievements);
  t.method("OnArsenal", &UIMain::OnArsenal);
  t.method("OnSetting", &UIMain::OnSetting);
  t.method("OnPlay", &UIMain::OnPlay);
  t.method("OnUpgrades", &UIMain::OnUpgrades);
  t.method("OnExit", &UIMain::OnExit);
  t.method("OnPrivacyPolicy", &UIMain::OnPrivacyPolicy);
  t.method("OnMoreGame", &UIMain::OnMoreGame);
  t.method("OnNoAds", &UIMain::OnNoAds);
  t.method("OnclickStarterPack", &UIMain::OnclickStarterPack);
  t.method("PurchaseKillerPack", &UIMain::PurchaseKillerPack);
  t.method("PurchaseBankLoot", &UIMain::PurchaseBankLoot);
  t.method("unlockAllGuns", &UIMain::unlockAllGuns);
  t.method("ShowStarterPack", &UIMain::ShowStarterPack);
  t.method("ShowKillerPack", &UIMain::ShowKillerPack);
  t.method("ShowSalePacks", &UIMain::ShowSalePacks);
  t.method("CloseOffers", &UIMain::CloseOffers);
}

void UIMain::awake() {
  engine::Handle<UIMain> self(this);
  listen(btn_NoAds, self, &UIMain::OnNoAds);
  listen(btn_PrivacyPolicy, self, &UIMain::OnPrivacyPolicy);
  listen(btn_MoreGames, self, &UIMain::OnMoreGame);
  listen(btn_RateUs, self, &UIMain::OnRateUs);
  // This button goes straight to the UIManager and does not pass through OnSetting(), which is
  // registered by name above.
  if (btn_Setting)
    btn_Setting->onClick.addListener([] {
      if (UIManager* ui = UIManager::Instance()) ui->settingsOnClick();
    });
  listen(btn_DailyBonus, self, &UIMain::OnDailyBonus);
  listen(btn_Exit, self, &UIMain::OnExit);
  listen(btn_Arsenal, self, &UIMain::OnArsenal);
  listen(btn_Play, self, &UIMain::OnPlay);
  listen(btn_Achievements, self, &UIMain::OnAchievements);
  listen(btn_Upgrades, self, &UIMain::OnUpgrades);
  // The pointer is free in the menu: the app takes it only for play outside the interface.
}

void UIMain::start() { PopUps(); }

void UIMain::PopUps() {
  const bool rated = GC::GetIntegerGameKeyValue(kRatedKey) != 0;
  // Until isRated is set, the rating request is the only prompt that can appear, and only at level
  // 2 exactly: at level 1 or 3 an unrated player sees nothing. The daily bonus and the starter
  // pack are considered once the player has rated.
  if (!rated) {
    if (GC::GetIntegerGameKeyValue(GC::gamePlayerLevelKey) == kRatingLevel) OnRateUs();
    return;
  }
  // The flag is written when the bonus is scheduled, not when its screen opens a second later, so
  // another menu start in between does not schedule it again.
  if (GC::GetIntegerGameKeyValue(kDailyShownKey) == 0) {
    invoke("OnDailyBonus", kDailyBonusDelay);
    GC::SetIntegerGameKeyValue(kDailyShownKey, 1);
    return;
  }
  // The starter pack shows at once, while the key that called for it is cleared 2 seconds later by
  // ResetMainPref().
  if (GC::GetIntegerGameKeyValue(kFromMainMenuKey) == 1) {
    setActive(starter_pack, true);
    invoke("ResetMainPref", kResetMainPrefDelay);
  }
}

void UIMain::ResetMainPref() { GC::SetIntegerGameKeyValue(kFromMainMenuKey, 0); }

// The common way out of the menu's popups: besides the refusing buttons, the Yes callbacks that
// open an address call it last, to play the click and dismiss the popup.
void UIMain::OnNo() {
  GC::PlayButtonSound();
  if (UIManager* ui = UIManager::Instance()) ui->DismissPopup();
}

// Nothing is put between the two parts, so link_StoreDetails has to end where the value starts:
// "details?id=" and "my.app" give "details?id=my.app".
std::string UIMain::storeDetailsAddress() const { return link_StoreDetails + packageIdentifier; }

void UIMain::OnRateUs() {
  GC::PlayButtonSound();
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  engine::Handle<UIMain> self(this);
  // Only Yes sets isRated. Later leaves it at 0, so the request returns at the next menu start if
  // the level is still 2.
  ui->ShowPopup(PopupInEffects::Right, UIPopupType::TwoButtonPopup, "Feed Back",
                "Your feedback is valuable to us. Would you like to rate this game?",
                {{"Yes",
                  [self] {
                    UIMain* m = self.get();
                    if (!m) return;
                    openAddress(m->storeDetailsAddress());
                    GC::SetIntegerGameKeyValue(kRatedKey, 1);
                    m->OnNo();
                  }},
                 {"Later", [self] {
                    if (UIMain* m = self.get()) m->OnNo();
                  }}});
}

void UIMain::OnDailyBonus() {
  GC::PlayButtonSound();
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::DailyBonus);
}

void UIMain::OnAchievements() {
  GC::PlayButtonSound();
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::Achievements);
}

void UIMain::OnArsenal() {
  GC::PlayButtonSound();
  UIManager* ui = UIManager::Instance();
  // Pressed while the Arsenal is already showing, the button leaves the player's current category
  // alone.
  if (!ui || ui->GetActiveScreenType() == UIScreenType::Arsenal) return;
  // The hook is tested first because calling an empty std::function throws. The category is chosen
  // before the screen change.
  if (selectStoreCategory) selectStoreCategory(0);
  ui->GoToScreen(UIScreenType::Arsenal);
}

void UIMain::OnSetting() {
  interstitialIfLive();
  GC::PlayButtonSound();
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::Settings);
}

// Switches the loading panel on but starts no load itself.
void UIMain::OnPlay() {
  interstitialIfLive();
  setActive(loadingPnl, true);
  GC::PlayButtonSound();
}

void UIMain::OnUpgrades() {
  GC::PlayButtonSound();
  // Searched for at each press by a lookup that also sees switched-off objects, as the panel is
  // expected to be off until this call. Not finding it is logged as information, not as an error.
  engine::GameObject* panel = findByPath(world(), upgradesPanelPath);
  if (!panel) {
    engine::log::info(kTag, "no upgrades panel at \"" + upgradesPanelPath + "\" yet");
    return;
  }
  panel->setActive(true);
}

// Only the No answer closes the popup by itself. A `yes` callback must dismiss it on its own,
// usually by ending with OnNo().
void UIMain::confirm(PopupInEffects effect, const std::string& text, std::function<void()> yes) {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  engine::Handle<UIMain> self(this);
  ui->ShowPopup(effect, UIPopupType::TwoButtonPopup, "Confirmation", text,
                {{"Yes", std::move(yes)}, {"No", [self] {
                                             if (UIMain* m = self.get()) m->OnNo();
                                           }}});
}

void UIMain::OnExit() {
  interstitialIfLive();
  GC::PlayButtonSound();
  // This callback captures nothing, so quitting does not depend on the menu object still being
  // there; it plays the sound and dismisses the popup itself instead of calling OnNo().
  confirm(PopupInEffects::Left, "Do you want to exit from game?", [] {
    GC::PlayButtonSound();
    if (UIManager* ui = UIManager::Instance()) ui->DismissPopup();
    engine::services::quit();
  });
}

void UIMain::OnPrivacyPolicy() {
  interstitialIfLive();
  GC::PlayButtonSound();
  engine::Handle<UIMain> self(this);
  confirm(PopupInEffects::Top, "Do you want to review our privacy policy?", [self] {
    UIMain* m = self.get();
    if (!m) return;
    // The address is read from the menu when Yes is pressed, not when the question is asked.
    openAddress(m->link_PrivacyPolicy);
    m->OnNo();
  });
}

void UIMain::OnMoreGame() {
  interstitialIfLive();
  GC::PlayButtonSound();
  engine::Handle<UIMain> self(this);
  confirm(PopupInEffects::Bottom, "Do you want to play more games from our store?", [self] {
    UIMain* m = self.get();
    if (!m) return;
    openAddress(m->link_MoreGames);
    m->OnNo();
  });
}

void UIMain::OnNoAds() {
  GC::PlayButtonSound();
  engine::Handle<UIMain> self(this);
  confirm(PopupInEffects::Top, "Do you want to remove Ads?", [self] {
    if (UIMain* m = self.get()) m->OnNo();
  });
}

void UIMain::openAddress(const std::string& address) {
  // Only http and https addresses reach the browser; anything else is logged and refused.
  if (!engine::services::openUrl(address)) engine::log::warn(kTag, "the menu did not open \"" + address + "\"");
}

// `reward` runs from the ad service's callback, never directly from the click. The two texts tell
// the refusals apart: for the killer pack, no ads manager gives kCantPurchase, while a manager
// without a ready video gives kNoVideo. The starter pack passes the same text for both.
void UIMain::offerVideo(void (UIMain::*reward)(), const char* noService, const char* noVideo) {
  AdsManager* ads = AdsManager::Instance.get();
  if (ads && ads->HasRewardedVideo()) {
    engine::Handle<UIMain> self(this);
    ads->ShowRewardedVideo([self, reward] {
      if (UIMain* m = self.get()) (m->*reward)();
    });
    return;
  }
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  engine::Handle<UIMain> self(this);
  ui->ShowPopup(PopupInEffects::Right, UIPopupType::OneButtonPopup, kNotAvailable, ads ? noVideo : noService,
                {{"OK", [self] {
                    if (UIMain* m = self.get()) m->OnNo();
                  }}});
}

void UIMain::OnclickStarterPack() { offerVideo(&UIMain::StarterPackReward, kStarterNoAd, kStarterNoAd); }
void UIMain::PurchaseKillerPack() { offerVideo(&UIMain::KillerPackReward, kCantPurchase, kNoVideo); }
void UIMain::PurchaseBankLoot() { offerVideo(&UIMain::BankLootReward, kCantPurchase, kNoVideo); }
void UIMain::unlockAllGuns() { offerVideo(&UIMain::AllGunsReward, kCantPurchase, kNoVideo); }

// One offer leads to the next: after paying 5000 cash and 25 gold, the starter panel is replaced
// by the killer pack's.
void UIMain::StarterPackReward() {
  Wallet::pay(Currency::Cash, kPackCash, "starter pack");
  Wallet::pay(Currency::Gold, kPackGold, "starter pack");
  ShowKillerPack();
}

// Sets each gun's flag to 1 rather than adding to it, so earning the pack again changes nothing
// more.
void UIMain::KillerPackReward() {
  for (const char* gun : kKillerPackGuns) GC::SetIntegerGameKeyValue(gun, 1);
  setActive(killerPack, false);
}

void UIMain::BankLootReward() {
  Wallet::pay(Currency::Cash, kPackCash, "bank loot");
  Wallet::pay(Currency::Gold, kPackGold, "bank loot");
}

void UIMain::AllGunsReward() {
  for (const char* gun : kAllGuns) GC::SetIntegerGameKeyValue(gun, 1);
}

void UIMain::ShowStarterPack() { setActive(starter_pack, true); }

void UIMain::ShowKillerPack() {
  setActive(starter_pack, false);
  setActive(killerPack, true);
}

// The killer pack closes in either case; the Packs panel follows only when the draw is 1, so this
// may leave no offer open.
void UIMain::ShowSalePacks() {
  setActive(killerPack, false);
  if (random().range(0, 2) == 1) setActive(Packs, true);
}

// Switches off all three panels without asking which is open, so one handler can serve every close
// button.
void UIMain::CloseOffers() {
  GC::PlayButtonSound();
  setActive(starter_pack, false);
  setActive(killerPack, false);
  setActive(Packs, false);
}

}  // namespace game
