#pragma once
// What the game's ad service speaks to an advertising network: initialisation with an
// application key, a banner, interstitials and rewarded videos with reward and
// availability events, and the application's pause state. Events arrive on the main thread
// (networks that call back from elsewhere post through AdsEvents).
#include <functional>
#include <string>

namespace engine {

enum class BannerPosition { Top, Bottom };

struct AdsCallbacks {
  std::function<void()> rewarded;  // the viewer earned the reward
  std::function<void(bool available)> rewardedAvailability;
  std::function<void()> rewardedClosed;  // with or without a reward
  std::function<void(const std::string& why)> rewardedFailed;
  std::function<void()> interstitialReady;
  std::function<void()> interstitialClosed;
  std::function<void(const std::string& why)> interstitialFailed;
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  virtual void init(const std::string& appKey) = 0;
  virtual void setCallbacks(AdsCallbacks callbacks) = 0;
  virtual void onApplicationPause(bool paused) = 0;

  virtual void loadBanner(BannerPosition position) = 0;
  virtual void displayBanner() = 0;
  virtual void hideBanner() = 0;

  virtual bool isInterstitialReady() const = 0;
  virtual void loadInterstitial() = 0;
  virtual void showInterstitial() = 0;

  virtual bool isRewardedVideoAvailable() const = 0;
  virtual void loadRewardedVideo() = 0;
  virtual void showRewardedVideo() = 0;
};

}  // namespace engine
