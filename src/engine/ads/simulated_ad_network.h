#pragma once
// The built-in ad network: no servers, a placeholder advert drawn by the game's own UI. A
// full-screen advert counts down on real time (ads run while the game is paused); a
// rewarded video pays only once its countdown is over and the viewer closes it; closing
// early pays nothing. Fill and failure are settings, so tests and the bot can ask for an
// empty inventory, a failing show or a viewer who closes early.
#include <optional>
#include <string>

#include "engine/ads/ads_sdk.h"

namespace engine {

struct SimulatedAdSettings {
  float fillRate = 1.0f;             // chance that a load finds an advert (0..1)
  float loadSeconds = 0.5f;          // real time a load takes
  float rewardedSeconds = 5.0f;      // countdown of a rewarded video
  float interstitialSeconds = 3.0f;  // after this the close control appears
  bool failShows = false;            // every show fails at once
  bool autoClose = false;            // close by itself when the countdown ends (headless bot)
  unsigned seed = 1;
};

class SimulatedAdNetwork : public AdsSdk {
 public:
  enum class Showing { None, Interstitial, Rewarded };

  explicit SimulatedAdNetwork(SimulatedAdSettings settings = {});

  void init(const std::string& appKey) override;
  void setCallbacks(AdsCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  void onApplicationPause(bool paused) override { paused_ = paused; }

  void loadBanner(BannerPosition position) override;
  void displayBanner() override;
  void hideBanner() override { bannerVisible_ = false; }

  bool isInterstitialReady() const override { return interstitialReady_; }
  void loadInterstitial() override;
  void showInterstitial() override;

  bool isRewardedVideoAvailable() const override { return rewardedReady_; }
  void loadRewardedVideo() override;
  void showRewardedVideo() override;

  // Advances countdowns and loads by real seconds; the app calls it once per frame.
  void update(float realSeconds);
  // The viewer's close control. Before the countdown ends a rewarded video pays nothing.
  void close();

  // What the overlay draws.
  Showing showing() const { return showing_; }
  float secondsLeft() const { return secondsLeft_; }
  bool canClose() const;
  bool bannerVisible() const { return bannerVisible_ && bannerLoaded_; }
  BannerPosition bannerPosition() const { return bannerPosition_; }
  bool initialised() const { return initialised_; }
  const std::string& appKey() const { return appKey_; }
  bool paused() const { return paused_; }

  SimulatedAdSettings& settings() { return settings_; }
  int rewardsPaid() const { return rewardsPaid_; }
  int interstitialsShown() const { return interstitialsShown_; }

 private:
  bool fills();

  SimulatedAdSettings settings_;
  AdsCallbacks callbacks_;
  std::string appKey_;
  bool initialised_ = false;
  bool paused_ = false;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  BannerPosition bannerPosition_ = BannerPosition::Bottom;
  bool interstitialReady_ = false;
  bool rewardedReady_ = false;
  std::optional<float> interstitialLoadLeft_;
  std::optional<float> rewardedLoadLeft_;
  Showing showing_ = Showing::None;
  float secondsLeft_ = 0.0f;
  unsigned rng_;
  int rewardsPaid_ = 0;
  int interstitialsShown_ = 0;
};

}  // namespace engine
