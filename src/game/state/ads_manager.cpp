/*
 * Shows banners, interstitials and rewarded videos through a replaceable advert SDK, and holds the
 * consent card that comes before them. Awake settles the SDK and start initialises it and loads
 * the adverts, so both have to run before anything is shown. Each show method returns early until
 * consent is stored. With the simulated network, update moves the advert's clock and syncOverlay
 * copies its state to the overlay objects; with another SDK that part stands idle.
 */
#include "game/state/ads_manager.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/game_keys.h"

// Banner positions are written by name in scene data.
namespace engine {
template <>
struct EnumNames<BannerPosition> {
  static constexpr std::pair<const char*, BannerPosition> values[] = {{"Top", BannerPosition::Top},
                                                                      {"Bottom", BannerPosition::Bottom}};
};
}  // namespace engine

namespace game {

ROTLINE_BEHAVIOUR(AdsManager) {
  t.field("appKey", &AdsManager::appKey);
  t.field("privacyPolicyLink", &AdsManager::privacyPolicyLink);
  t.field("useBanner", &AdsManager::useBanner);
  t.field("bannerPosition", &AdsManager::bannerPosition);
  t.field("loadScene", &AdsManager::loadScene);
  t.field("simulatedFillRate", &AdsManager::simulatedFillRate).range(0, 1);
  t.field("simulatedRewardedSeconds", &AdsManager::simulatedRewardedSeconds).range(0, 60);
  t.field("simulatedInterstitialSeconds", &AdsManager::simulatedInterstitialSeconds).range(0, 60);
  t.field("adOverlay", &AdsManager::adOverlay);
  t.field("adTitle", &AdsManager::adTitle);
  t.field("adCountdown", &AdsManager::adCountdown);
  t.field("adClose", &AdsManager::adClose);
  t.field("banner", &AdsManager::banner);
  t.method("CloseAd", &AdsManager::CloseAd);
  t.method("ShowBanner", &AdsManager::ShowBanner);
  t.method("ShowInterstitial", &AdsManager::ShowInterstitial);
  t.method("OnConsentYes", &AdsManager::OnConsentYes);
  t.method("OnConsentNo", &AdsManager::OnConsentNo);
  t.method("OnPrivacyPolicy", &AdsManager::OnPrivacyPolicy);
  t.method("LoadMenuScene", &AdsManager::LoadMenuScene);
  t.method("AutoLoadMenu", &AdsManager::AutoLoadMenu);
}

AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

void AdsManager::setSdk(std::unique_ptr<engine::AdsSdk> sdk) {
  sdk_ = std::move(sdk);
  // Null for any SDK other than the simulated one, which switches off the overlay drawing and
  // makes CloseAd do nothing.
  simulated_ = dynamic_cast<engine::SimulatedAdNetwork*>(sdk_.get());
  wireCallbacks();
}

void AdsManager::wireCallbacks() {
  engine::AdsCallbacks cb;
  // The network reports on the main thread; the stored reward stays for later reports.
  cb.rewarded = [this] {
    // Calling an empty std::function would throw, so a report that arrives before a callback has
    // been stored is ignored.
    if (rewardCallback_) rewardCallback_();
  };
  cb.rewardedFailed = [](const std::string& why) { engine::log::info("ads", "rewarded video not shown: " + why); };
  // Fetches the next interstitial as soon as one is closed, so that another can be ready for the
  // next call.
  cb.interstitialClosed = [this] { sdk_->loadInterstitial(); };
  sdk_->setCallbacks(std::move(cb));
}

void AdsManager::awake() {
  Instance = this;
  world().dontDestroyOnLoad(&gameObject());
  // An SDK handed over through setSdk before this point is kept; the simulated network is only the
  // default.
  if (!sdk_) {
    engine::SimulatedAdSettings s;
    s.fillRate = simulatedFillRate;
    s.rewardedSeconds = simulatedRewardedSeconds;
    s.interstitialSeconds = simulatedInterstitialSeconds;
    s.seed = static_cast<unsigned>(random().range(1, 1 << 30));
    setSdk(std::make_unique<engine::SimulatedAdNetwork>(s));
  }
  sdk_->onApplicationPause(false);
}

namespace {
// Any stored value other than 1 counts as unanswered.
bool consented() { return GameKeys::GetIntegerGameKeyValue("ConsentStatus") == 1; }
}  // namespace

void AdsManager::start() {
  sdk_->init(appKey);
  sdk_->loadBanner(bannerPosition);
  sdk_->loadInterstitial();
  sdk_->loadRewardedVideo();
  if (useBanner) invoke("ShowBanner", 6.0f);

  const bool answered = consented();
  // The first child is the consent card: shown until consent is stored, hidden from then on.
  if (!gameObject().children().empty()) gameObject().children().front()->setActive(!answered);
  if (answered && loadScene) invoke("AutoLoadMenu", 3.0f);
}

void AdsManager::update() {
  // Adverts count down on real time: they play while the game is paused.
  if (simulated_) simulated_->update(time().unscaledDeltaTime);
  syncOverlay();
}

// Repeated every frame because other code sets timeScale to 1, as the HUD does when its scene
// opens; a single stop would be undone. The first scene, index 0, is left running.
void AdsManager::lateUpdate() {
  if (consented() || world().scenes().activeSceneIndex() <= 0) return;
  if (gameObject().children().empty() || !gameObject().children().front()->activeSelf()) return;
  world().time().timeScale = 0.0f;
}

void AdsManager::syncOverlay() {
  if (!simulated_) return;
  using Showing = engine::SimulatedAdNetwork::Showing;
  const Showing showing = simulated_->showing();
  // Objects are switched only when their state differs, which saves a needless setActive every
  // frame.
  if (adOverlay && adOverlay->activeSelf() != (showing != Showing::None))
    adOverlay->setActive(showing != Showing::None);
  if (showing != Showing::None) {
    // Rounded up, so 2.1 seconds reads 3 and the counter reaches 0 only when no time is left.
    const int left = static_cast<int>(std::ceil(simulated_->secondsLeft()));
    if (adTitle) adTitle->text = showing == Showing::Rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT";
    if (adCountdown)
      adCountdown->text = left > 0 ? (showing == Showing::Rewarded ? "Reward in " : "Close in ") + std::to_string(left)
                                   : (showing == Showing::Rewarded ? "Reward earned" : "");
    if (adClose) adClose->setActive(simulated_->canClose());
  }
  if (banner && banner->activeSelf() != simulated_->bannerVisible()) banner->setActive(simulated_->bannerVisible());
}

void AdsManager::CloseAd() {
  if (simulated_) simulated_->close();
  // Brings the overlay in line at once instead of at the next update.
  syncOverlay();
}

void AdsManager::onApplicationPause(bool paused) { sdk_->onApplicationPause(paused); }

// A false answer also starts a load, so asking again later can succeed.
bool AdsManager::HasRewardedVideo() {
  if (sdk_->isRewardedVideoAvailable()) return true;
  sdk_->loadRewardedVideo();
  return false;
}

// Without consent the callback is dropped uncalled, so callers must not wait for it. Otherwise it
// replaces the one from the previous request.
void AdsManager::ShowRewardedVideo(std::function<void()> callback) {
  // No advert of any kind before the player has answered the consent card.
  if (!consented()) return;
  sdk_->showRewardedVideo();
  rewardCallback_ = std::move(callback);
}

void AdsManager::ShowInterstitial() {
  if (!consented()) return;
  if (GameKeys::GetStringGameKeyValue("RemoveAds") == "true") return;
  // If nothing is ready this call shows no advert and only requests one for a later call.
  if (sdk_->isInterstitialReady())
    sdk_->showInterstitial();
  else
    sdk_->loadInterstitial();
}

void AdsManager::ShowBanner() {
  if (!consented()) {
    invoke("ShowBanner", 1.0f);  // once consent is given
    return;
  }
  if (GameKeys::GetStringGameKeyValue("RemoveAds") == "false") sdk_->displayBanner();
}

void AdsManager::OnConsentYes() {
  GameKeys::SetIntegerGameKeyValue("ConsentStatus", 1);
  if (!gameObject().children().empty()) gameObject().children().front()->setActive(false);
  // Answered over a scene entered straight away (a run started in a mission): stay there,
  // and let it run from here.
  if (world().scenes().activeSceneIndex() <= 0)
    LoadMenuScene();
  else
    world().time().timeScale = 1.0f;
}

void AdsManager::OnConsentNo() { engine::services::quit(); }

void AdsManager::OnPrivacyPolicy() { engine::services::openUrl(privacyPolicyLink); }

void AdsManager::LoadMenuScene() { world().scenes().loadScene(1); }

// The first scene's timed hand-over; the ad service lives on after it, so the call must not
// pull the player out of a scene that was entered some other way in the meantime.
void AdsManager::AutoLoadMenu() {
  if (world().scenes().activeSceneIndex() <= 0) LoadMenuScene();
}

}  // namespace game
