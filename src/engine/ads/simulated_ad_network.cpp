/*
 * Imitates an ad network with timers alone. Load calls only start a countdown; update() runs it
 * down, draws whether an advert was found and reports through the callbacks. A show call uses up
 * the ready advert and starts a second countdown, which close() ends, by the viewer's hand or from
 * update() with autoClose. One full-screen advert can be up at a time, and a show asked for
 * meanwhile is ignored without a callback.
 */
#include "engine/ads/simulated_ad_network.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings) : settings_(settings), rng_(settings.seed) {}

bool SimulatedAdNetwork::fills() {
  // A small LCG of its own: the network's luck must not disturb the game's random draws.
  rng_ = rng_ * 1664525u + 1013904223u;
  // Dropping the low 8 bits leaves 24, which a float holds exactly, so the draw lies in [0, 1): a
  // fill rate of 1 always fills and 0 never does.
  const float draw = static_cast<float>(rng_ >> 8) / 16777216.0f;
  return draw < std::clamp(settings_.fillRate, 0.0f, 1.0f);
}

void SimulatedAdNetwork::init(const std::string& appKey) {
  appKey_ = appKey;
  initialised_ = true;
  log::info("ads", "simulated network started");
}

void SimulatedAdNetwork::loadBanner(BannerPosition position) {
  bannerPosition_ = position;
  bannerLoaded_ = true;
}

void SimulatedAdNetwork::displayBanner() { bannerVisible_ = true; }

void SimulatedAdNetwork::loadInterstitial() {
  // A request while an advert is loading or ready is dropped, so repeated calls do not restart the
  // wait.
  if (!interstitialReady_ && !interstitialLoadLeft_) interstitialLoadLeft_ = settings_.loadSeconds;
}

void SimulatedAdNetwork::loadRewardedVideo() {
  if (!rewardedReady_ && !rewardedLoadLeft_) rewardedLoadLeft_ = settings_.loadSeconds;
}

void SimulatedAdNetwork::showInterstitial() {
  if (showing_ != Showing::None) return;
  if (settings_.failShows || !interstitialReady_) {
    if (callbacks_.interstitialFailed) callbacks_.interstitialFailed(settings_.failShows ? "show failed" : "not ready");
    return;
  }
  interstitialReady_ = false;
  showing_ = Showing::Interstitial;
  secondsLeft_ = settings_.interstitialSeconds;
  ++interstitialsShown_;
}

void SimulatedAdNetwork::showRewardedVideo() {
  if (showing_ != Showing::None) return;
  if (settings_.failShows || !rewardedReady_) {
    if (callbacks_.rewardedFailed) callbacks_.rewardedFailed(settings_.failShows ? "show failed" : "no video");
    return;
  }
  rewardedReady_ = false;
  if (callbacks_.rewardedAvailability) callbacks_.rewardedAvailability(false);
  showing_ = Showing::Rewarded;
  secondsLeft_ = settings_.rewardedSeconds;
}

bool SimulatedAdNetwork::canClose() const {
  // An interstitial's close control appears after its countdown; a rewarded video can be
  // closed any time (early closing forfeits the reward).
  if (showing_ == Showing::Interstitial) return secondsLeft_ <= 0.0f;
  return showing_ == Showing::Rewarded;
}

void SimulatedAdNetwork::close() {
  if (!canClose()) return;
  const Showing was = showing_;
  // Must be read before secondsLeft_ is zeroed below, or an early close would count as earned.
  const bool earned = secondsLeft_ <= 0.0f;
  // Cleared before the callbacks run, so that one of them may show the next advert at once.
  showing_ = Showing::None;
  secondsLeft_ = 0.0f;
  if (was == Showing::Interstitial) {
    if (callbacks_.interstitialClosed) callbacks_.interstitialClosed();
    return;
  }
  if (earned) {
    ++rewardsPaid_;
    if (callbacks_.rewarded) callbacks_.rewarded();
  }
  if (callbacks_.rewardedClosed) callbacks_.rewardedClosed();
  // Networks fetch the next video by themselves once one has been watched.
  loadRewardedVideo();
}

void SimulatedAdNetwork::update(float dt) {
  if (paused_) return;
  auto tickLoad = [&](std::optional<float>& left, bool& ready, bool rewarded) {
    if (!left) return;
    *left -= dt;
    if (*left > 0.0f) return;
    // Cleared before the callbacks, so that a handler told of a failed load can ask for another
    // straight away.
    left.reset();
    ready = fills();
    if (rewarded && callbacks_.rewardedAvailability) callbacks_.rewardedAvailability(ready);
    if (!rewarded) {
      if (ready && callbacks_.interstitialReady) callbacks_.interstitialReady();
      if (!ready && callbacks_.interstitialFailed) callbacks_.interstitialFailed("no fill");
    }
  };
  tickLoad(interstitialLoadLeft_, interstitialReady_, false);
  tickLoad(rewardedLoadLeft_, rewardedReady_, true);
  // An advert shown from a load callback just above already loses this step's dt.
  if (showing_ != Showing::None) {
    secondsLeft_ = std::max(0.0f, secondsLeft_ - dt);
    if (secondsLeft_ <= 0.0f && settings_.autoClose) close();
  }
}

}  // namespace engine
