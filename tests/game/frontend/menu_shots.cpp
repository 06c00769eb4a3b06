// rotline_menu_shots OUTDIR [--size WxH]: draws the real menu scene offscreen in the states a
// player meets first (main screen, settings, mode panel, the locked-mode popup, the store,
// the profile, the quit question, the rating request and the starter pack; and a stage's
// pause panel) and writes one PNG of each; docs/screenshots holds the results.
// CTest runs it into the build folder and fails it when a picture is blank or when two
// states look the same. Exits 77 (a skip) where no OpenGL ES 3 context can be made.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ads/simulated_ad_network.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_bridge.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/ui_manager.h"
#include "game/progression/iso_time.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"

namespace {

constexpr int kSkip = 77;

struct Shots {
  engine::platform::Window& window;
  engine::render::Renderer& renderer;
  testing_support::GameWorld& game;
  engine::ui::UiDriver& ui;
  std::filesystem::path dir;
  std::vector<engine::render::Image> taken;
  bool ok = true;

  void settle(float seconds = 1.5f) { game.runSeconds(seconds); }
  void tap(const char* path) {
    if (!ui.tap(path)) {
      std::fprintf(stderr, "menu_shots: %s did not take the tap\n", path);
      ok = false;
    }
    settle();
  }
  // `distinct`: the picture must differ from every earlier one (a tap that did nothing shows
  // the same state twice). A popup that differs from an earlier one only by its texts is
  // checked by its title instead.
  void shoot(const std::string& name, bool distinct = true) {
    window.pumpEvents();
    renderer.render(game.world(), window.drawableSize());
    engine::render::Image picture = renderer.readPixels();
    const std::filesystem::path file = dir / (name + ".png");
    if (!renderer.screenshot(file)) ok = false;
    window.swap();
    if (spread(picture) < 12.0) {
      std::fprintf(stderr, "menu_shots: %s is blank\n", name.c_str());
      ok = false;
    }
    for (const auto& earlier : taken)
      if (distinct && changedShare(earlier, picture) < 0.02) {
        std::fprintf(stderr, "menu_shots: %s looks like an earlier state\n", name.c_str());
        ok = false;
      }
    taken.push_back(std::move(picture));
    std::printf("wrote %s\n", file.string().c_str());
  }

  static double spread(const engine::render::Image& img) {
    double sum = 0, sq = 0;
    const int n = img.width * img.height;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const engine::Color c = img.at(x, y);
        const double l = 255.0 * (0.3 * c.r + 0.59 * c.g + 0.11 * c.b);
        sum += l;
        sq += l * l;
      }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sq / n - mean * mean));
  }
  static double changedShare(const engine::render::Image& a, const engine::render::Image& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    int changed = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const engine::Color p = a.at(x, y), q = b.at(x, y);
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.2f) ++changed;
      }
    return static_cast<double>(changed) / (a.width * a.height);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rotline_menu_shots OUTDIR [--size WxH]\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  engine::platform::WindowOptions wo;
  bool sized = false;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--size") sized = std::sscanf(argv[i + 1], "%dx%d", &wo.width, &wo.height) == 2;
  wo.vsync = false;
  wo.resizable = false;
  wo.pauseOnFocusLoss = false;
  std::string error;
  auto window = engine::platform::Window::create(wo, &error);
  if (!window) {
    std::fprintf(stderr, "menu_shots: no window here (%s); skipped\n", error.c_str());
    return kSkip;
  }
  auto renderer = engine::render::Renderer::create({}, &error);
  if (!renderer) {
    std::fprintf(stderr, "menu_shots: no renderer (%s); skipped\n", error.c_str());
    return kSkip;
  }
  std::filesystem::create_directories(dir);

  testing_support::GameWorld game;
  engine::World& world = game.world();
  engine::ui::install(world);
  engine::render::registerSprites(world);
  engine::ui::UiDriver ui(world, window->drawableSize());
  if (!world.scenes().loadScene(0)) return 1;
  // Adverts close as soon as they open: the pictures are of the menu, not of an advert.
  engine::SimulatedAdSettings ads;
  ads.loadSeconds = 0.0f;
  ads.interstitialSeconds = 0.0f;
  ads.autoClose = true;
  if (game::AdsManager* manager = game::AdsManager::Instance.get())
    manager->setSdk(std::make_unique<engine::SimulatedAdNetwork>(ads));
  game.runFrames(1);
  if (!world.scenes().loadScene(1)) return 1;

  Shots shots{*window, *renderer, game, ui, dir};
  // Pictures at another size than the default say so in their names.
  const std::string suffix = sized ? "_" + std::to_string(wo.width) + "x" + std::to_string(wo.height) : "";
  shots.settle();
  shots.shoot("menu_main" + suffix);
  shots.tap("UIRoot/MainScreen/SettingsButton");
  shots.shoot("menu_settings" + suffix);
  // The touch layout page, with the fire button selected.
  shots.tap("UIRoot/SettingsScreen/Box/TouchLayoutButton");
  shots.tap("UIRoot/TouchLayoutScreen/Controls/fire");
  shots.shoot("menu_touch_layout" + suffix);
  shots.tap("UIRoot/TouchLayoutScreen/Toolbar/Back");
  // The controls page, then waiting for a key on Jump's row with the pad's focus ring shown.
  shots.tap("UIRoot/SettingsScreen/Box/ControlsButton");
  shots.shoot("menu_controls" + suffix);
  shots.tap("UIRoot/ControlsPanel/Box/Jump/Key");
  world.system<engine::ui::FocusNavigator>().show();
  shots.settle();
  shots.shoot("menu_controls_wait" + suffix, false);
  shots.tap("UIRoot/ControlsPanel/Box/Back");
  shots.tap("UIRoot/SettingsScreen/Box/Back");
  shots.tap("UIRoot/MainScreen/PlayButton");
  shots.shoot("menu_modes" + suffix);
  shots.tap("UIRoot/ModePanel/Box/Survival");
  shots.shoot("menu_popup" + suffix);
  shots.tap("UIRoot/Popup/Buttons/Button1");
  shots.tap("UIRoot/ModePanel/Box/Close");
  shots.tap("UIRoot/MainScreen/StoreButton");
  shots.shoot("menu_store" + suffix);
  shots.tap("UIRoot/StoreScreen/Header/Back");
  shots.tap("UIRoot/MainScreen/ArsenalButton");
  shots.shoot("menu_arsenal" + suffix);
  shots.tap("UIRoot/ArsenalScreen/Header/Back");
  // The profile screen with a name typed and a picture chosen.
  shots.tap("UIRoot/ProfileStrip/Picture");
  if (!ui.typeText("UIRoot/ProfileScreen/NameCard/Name", "Rex")) shots.ok = false;
  shots.tap("UIRoot/ProfileScreen/NameCard/Icons/Icon3");
  shots.shoot("menu_profile" + suffix);
  shots.tap("UIRoot/ProfileScreen/Header/Back");
  shots.tap("UIRoot/TopBar/Back");
  shots.shoot("menu_quit" + suffix);
  // Keyboard and gamepad focus: from PLAY left to the daily bonus, pressed, and the ring on
  // the screen it opens.
  shots.tap("UIRoot/Popup/Buttons/Button2");
  shots.settle();
  auto& focus = world.system<engine::ui::FocusNavigator>();
  focus.show();
  focus.move(engine::ui::FocusDirection::Left);
  focus.press();
  shots.settle();
  shots.shoot("menu_focus" + suffix);
  // Back to a fresh main screen for the panels below.
  if (!world.scenes().loadScene(1)) return 1;
  shots.settle();
  // The upgrades panel over the main screen, after one headshot upgrade, showing health.
  if (engine::GameObject* upgrades = ui.find("UIRoot/UpgradesPanel")) upgrades->setActive(true);
  shots.settle();
  shots.tap("UIRoot/UpgradesPanel/Box/Tiles/Tile0");
  shots.tap("UIRoot/UpgradesPanel/Box/Detail/Upgrade");
  shots.tap("UIRoot/UpgradesPanel/Box/Tiles/Tile3");
  shots.shoot("menu_upgrades" + suffix);
  shots.tap("UIRoot/UpgradesPanel/Box/Close");
  // The graphics page over the settings, a render scale below full chosen.
  shots.tap("UIRoot/MainScreen/SettingsButton");
  shots.tap("UIRoot/SettingsScreen/Box/GraphicsButton");
  if (!ui.drag("UIRoot/GraphicsPanel/Box/RenderScale/Slider", {-60.0f, 0.0f})) shots.ok = false;
  shots.settle();
  shots.shoot("menu_graphics" + suffix);
  shots.tap("UIRoot/GraphicsPanel/Box/Back");
  shots.tap("UIRoot/SettingsScreen/Box/Back");
  // The achievements list of a player some way in: rows in progress, at their target, ready,
  // and one claimed.
  for (const auto& [key, value] : {std::pair{"zmbiekilled", 120},
                                   {"headCount", 26},
                                   {"simpleCont", 4},
                                   {"barrelCount", 3},
                                   {"grenadeee", 11},
                                   {"rankReachKey", 2},
                                   {"surv", 1}})
    game::GameConfiguration::SetIntegerGameKeyValue(key, value);
  if (!world.scenes().loadScene(1)) return 1;
  shots.settle();
  shots.tap("UIRoot/MainScreen/AchievementsButton");
  shots.tap("UIRoot/AchievementsScreen/List/Viewport/Content/Row1/Claim");
  shots.shoot("menu_achievements" + suffix);
  // The daily bonus mid-streak (two days claimed, the third due) with the free chest ready,
  // on a pinned clock; then that chest, opened.
  {
    const auto now = game::parseRoundTrip("2026-06-15T12:00:00.0000000+02:00");
    world.system<game::DeviceClock>().set(*now);
    game.store().setInt("LastReward", 2);
    game.store().setString("LastRewardTime", game::formatRoundTrip(now->plusSeconds(-25 * 3600.0)));
    game.store().setString("TimedRewardChest", game::formatRoundTrip(now->plusSeconds(-600.0)));
    if (!world.scenes().loadScene(1)) return 1;
    shots.settle();
  }
  shots.tap("UIRoot/MainScreen/DailyBonusButton");
  // The pictures show what a player's (release) build shows: no test buttons.
  if (engine::GameObject* testControls = world.find("UIRoot/DailyBonusScreen/TestControls"))
    testControls->setActive(false);
  shots.shoot("menu_daily" + suffix);
  shots.tap("UIRoot/DailyBonusScreen/TimedReward/Open");
  shots.tap("UIRoot/ChestBoxScreen/TapToOpen");
  shots.shoot("menu_chest" + suffix);
  // The chest collected and day 3 claimed: the countdown to day 4, the free chest counting.
  shots.tap("UIRoot/ChestBoxScreen/Collect");
  shots.tap("UIRoot/DailyBonusScreen/Days/Day3/Claim");
  shots.tap("UIRoot/Popup/Buttons/Button1");
  shots.shoot("menu_daily_claimed" + suffix);
  // The rating request a level-2 player meets at the menu start (home from a first win, with
  // its pay), and the starter pack shown on coming home from a session once the rating and
  // the daily bonus are behind.
  game.store().setInt("playerLevel", 2);
  game.store().setInt("playerXP", 40);
  game.store().setInt("dollars", 5300);
  game.store().setInt("goldBar", 30);
  if (!world.scenes().loadScene(1)) return 1;
  shots.settle();
  if (ui.text("UIRoot/Popup/Frame/Header/Title") != "Feed Back") {
    std::fprintf(stderr, "menu_shots: no rating request at the menu start\n");
    shots.ok = false;
  }
  // Laid out as the quit question, which is an earlier picture: only the texts differ.
  shots.shoot("menu_rate" + suffix, false);
  game.store().setInt("isRated", 1);
  game.store().setInt("dailyShown", 1);
  game.store().setInt("fromMainMenu", 1);
  if (!world.scenes().loadScene(1)) return 1;
  shots.settle();
  shots.shoot("menu_offer" + suffix);
  // The pause panel of a stage, with its comfort rows, over the arena once its loading cover
  // (five seconds) is gone.
  if (!world.scenes().loadScene(2)) return 1;
  shots.settle(6.0f);
  shots.tap("HUD/Canvas/SessionPanels/PauseButton");
  shots.shoot("pause_panel" + suffix);
  return shots.ok ? 0 : 1;
}
