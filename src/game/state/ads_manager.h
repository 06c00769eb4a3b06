#pragma once
// The ad service: wraps the advertising network (banner, interstitials, rewarded videos) and
// holds the consent gate of the first scene. One lives from the first scene on and survives
// scene changes.
#include <functional>
#include <memory>
#include <string>

#include "engine/ads/ads_sdk.h"
#include "engine/ads/simulated_ad_network.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace game {

class AdsManager : public engine::Behaviour {
 public:
  static inline engine::Handle<AdsManager> Instance;

  // Scene data.
  std::string appKey;
  std::string privacyPolicyLink;
  bool useBanner = false;
  engine::BannerPosition bannerPosition = engine::BannerPosition::Bottom;
  bool loadScene = false;
  // Settings of the built-in network.
  float simulatedFillRate = 1.0f;
  float simulatedRewardedSeconds = 5.0f;
  float simulatedInterstitialSeconds = 3.0f;
  // The built-in network's advert and banner, drawn by our own UI.
  engine::Handle<engine::GameObject> adOverlay;
  engine::Handle<engine::ui::Text> adTitle;
  engine::Handle<engine::ui::Text> adCountdown;
  engine::Handle<engine::GameObject> adClose;
  engine::Handle<engine::GameObject> banner;

  AdsManager();
  ~AdsManager() override;

  void awake() override;
  void start() override;
  void update() override;
  // Holds a scene entered straight away (a run started in a mission) while the consent card
  // shows over it.
  void lateUpdate() override;
  void onApplicationPause(bool paused) override;

  // Whether a rewarded video can be shown now; asks for one to be fetched when none is.
  bool HasRewardedVideo();
  void ShowRewardedVideo(std::function<void()> callback);
  void ShowInterstitial();
  void ShowBanner();

  // Consent panel buttons.
  void OnConsentYes();
  void OnConsentNo();
  void OnPrivacyPolicy();
  void LoadMenuScene();
  void AutoLoadMenu();
  // The advert's close control.
  void CloseAd();

  engine::AdsSdk& sdk() { return *sdk_; }
  // The built-in network when it is the one in use (the overlay draws its advert).
  engine::SimulatedAdNetwork* simulated() { return simulated_; }
  // Replaces the network (tests; a real network on a phone).
  void setSdk(std::unique_ptr<engine::AdsSdk> sdk);

 private:
  void wireCallbacks();
  void syncOverlay();
  std::unique_ptr<engine::AdsSdk> sdk_;
  engine::SimulatedAdNetwork* simulated_ = nullptr;
  std::function<void()> rewardCallback_;
};

}  // namespace game
