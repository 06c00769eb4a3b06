#pragma once
// The main menu screen: wires its buttons, puts one offer in front of the player at each
// menu start (the rating request, the daily bonus, or the starter pack after a session),
// runs the small packs paid for by a rewarded video (starter, killer, bank loot, all guns)
// and asks before leaving the game or opening an address. Nothing here is bought with real
// money: a pack is granted when the ad service reports a watched video.
#include <functional>
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/selectable.h"
#include "game/frontend/ui_types.h"

namespace game {

class UIMain : public engine::Behaviour {
 public:
  // --- offer panels and the mode panel (scene) ---
  engine::Handle<engine::GameObject> starter_pack;
  engine::Handle<engine::GameObject> killerPack;
  engine::Handle<engine::GameObject> Packs;
  engine::Handle<engine::GameObject> loadingPnl;
  // --- buttons (scene) ---
  engine::Handle<engine::ui::Button> btn_NoAds;
  engine::Handle<engine::ui::Button> btn_PrivacyPolicy;
  engine::Handle<engine::ui::Button> btn_MoreGames;
  engine::Handle<engine::ui::Button> btn_RateUs;
  engine::Handle<engine::ui::Button> btn_Setting;
  engine::Handle<engine::ui::Button> btn_DailyBonus;
  engine::Handle<engine::ui::Button> btn_Exit;
  engine::Handle<engine::ui::Button> btn_Arsenal;
  engine::Handle<engine::ui::Button> btn_Play;
  engine::Handle<engine::ui::Button> btn_Achievements;
  engine::Handle<engine::ui::Button> btn_Upgrades;
  // --- addresses (scene) ---
  std::string link_PrivacyPolicy;
  std::string link_MoreGames;
  // The app store's details-page address; the package identifier is appended to it.
  std::string link_StoreDetails;
  std::string packageIdentifier;
  // The upgrades panel, looked up when the button is pressed: it may not be in the scene.
  std::string upgradesPanelPath = "UIRoot/UpgradesPanel";

  // Set by the general store: selects one of its main categories (the store lives in a
  // module above this one). Unset, the Arsenal button only changes screens.
  std::function<void(int index)> selectStoreCategory;

  void awake() override;
  void start() override;

  // Start-up prompts: rating request, daily bonus or starter pack.
  void PopUps();
  void ResetMainPref();
  void OnNo();

  void OnRateUs();
  void OnDailyBonus();
  void OnAchievements();
  void OnArsenal();
  void OnSetting();
  void OnPlay();
  void OnUpgrades();
  void OnExit();
  void OnPrivacyPolicy();
  void OnMoreGame();
  void OnNoAds();

  // --- packs paid by a rewarded video ---
  void OnclickStarterPack();
  void PurchaseKillerPack();
  void PurchaseBankLoot();
  void unlockAllGuns();
  void ShowStarterPack();
  void ShowKillerPack();
  void ShowSalePacks();
  // Closes whichever offer panel is open (the panels' close buttons).
  void CloseOffers();

  // The rewards, run when a video's reward is reported.
  void StarterPackReward();
  void KillerPackReward();
  void BankLootReward();
  void AllGunsReward();

  // The rating request's address: the details page with the identifier as its query value.
  std::string storeDetailsAddress() const;

 private:
  // Shows a rewarded video for `reward`, or says why not.
  void offerVideo(void (UIMain::*reward)(), const char* noService, const char* noVideo);
  void confirm(PopupInEffects effect, const std::string& text, std::function<void()> yes);
  static void openAddress(const std::string& address);
};

}  // namespace game
