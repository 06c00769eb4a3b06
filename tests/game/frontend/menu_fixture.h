#pragma once
// The real menu scene, headless, driven by taps: loads the first scene for one frame (the
// state holders and their first-run defaults), lets a test set up the store, then loads the
// menu and runs its first frame. Adverts close as soon as they open unless a test asks for
// the ordinary network, so taps reach the menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/simulated_ad_network.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_driver.h"
#include "game/frontend/ui_manager.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"

namespace menu_test {

using GC = game::GameConfiguration;

struct Menu {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  std::unique_ptr<engine::ui::UiDriver> ui;
  game::UIManager* menu = nullptr;

  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  // The listener volume is the process's: a test that mutes must not mute the next one.
  ~Menu() { engine::audio::setListenerVolume(1.0f); }

  // `store` runs between the first scene and the menu: what it writes the menu starts with.
  void openMenu(const std::function<void()>& store = {}, bool quickAds = true) {
    ui = std::make_unique<engine::ui::UiDriver>(world);
    ASSERT_TRUE(world.scenes().loadScene(0));
    if (quickAds)
      if (game::AdsManager* ads = game::AdsManager::Instance.get()) {
        engine::SimulatedAdSettings s;
        s.loadSeconds = 0.0f;
        s.interstitialSeconds = 0.0f;
        s.autoClose = true;
        ads->setSdk(std::make_unique<engine::SimulatedAdNetwork>(s));
      }
    game.runFrames(1);
    if (store) store();
    reopenMenu();
  }
  // The menu scene again, as after coming home from a session.
  void reopenMenu() {
    ASSERT_TRUE(world.scenes().loadScene(1));
    game.runFrames(1);
    menu = game::UIManager::Instance();
    ASSERT_NE(menu, nullptr);
  }

  // Runs until no screen fades and the popup has stopped growing or shrinking.
  void settle(float maxSeconds = 3.0f) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 60.0f); ++i) {
      if (!busy()) return;
      game.runFrames(1);
    }
    ADD_FAILURE() << "the menu was still animating after " << maxSeconds << " s";
  }
  bool busy() const {
    for (const auto& s : menu->screenRefs)
      if (s && s->isFading) return true;
    return menu->popup && menu->popup->isScaling;
  }
  // Frames until the condition holds; false if it never did in time.
  bool runUntil(const std::function<bool()>& done, float maxSeconds = 3.0f) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 60.0f); ++i) {
      if (done()) return true;
      game.runFrames(1);
    }
    return done();
  }

  game::UIScreenType active() const { return menu->GetActiveScreenType(); }
  std::vector<game::UIScreenType> history() const { return menu->historyStack; }

  // The click is the "ButtonClick" object's sound: heard while it plays.
  bool clickPlaying() const {
    engine::GameObject* o = world.find("ButtonClick");
    auto* source = o ? o->getComponent<engine::AudioSource>() : nullptr;
    return source && source->isPlaying();
  }
  // Lets a click that is playing end, so the next one can be told apart.
  void quiet() {
    EXPECT_TRUE(runUntil([this] { return !clickPlaying(); }, 2.0f));
  }

  void tap(const std::string& path) {
    EXPECT_TRUE(ui->tap(path)) << path << " did not take the tap\n" << ui->describe();
  }
  void tapAndSettle(const std::string& path) {
    tap(path);
    settle();
  }

  int key(const char* name) const { return GC::GetIntegerGameKeyValue(name); }
  void setKey(const char* name, int value) const { GC::SetIntegerGameKeyValue(name, value); }
};

class MenuTest : public ::testing::Test, public Menu {};

}  // namespace menu_test
