// The touch layout page and the stored layout: a control moved and resized in the menu is
// where a finger finds it in play, after the store is read again from its file and a fresh
// gameplay scene; the mirror and the reset do what they say; controls are kept clear of
// each other; and tampered stored places are logged by key and fall back to the shipped ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/input/touch_controls.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/touch_layout_editor.h"
#include "game/state/game_configuration.h"
#include "game/state/touch_layout_settings.h"
#include "menu_fixture.h"
#include "support/game_world.h"
#include "support/temp_dir.h"

namespace {

using engine::Vec2;
using menu_test::MenuTest;
using TLS = game::TouchLayoutSettings;

constexpr const char* kPage = "UIRoot/TouchLayoutScreen";
std::string part(const std::string& p) { return std::string(kPage) + "/" + p; }

struct TouchLayoutPage : MenuTest {
  game::TouchLayoutEditor* editor = nullptr;

  void open() {
    tapAndSettle("UIRoot/MainScreen/SettingsButton");
    tap("UIRoot/SettingsScreen/Box/TouchLayoutButton");
    game.runFrames(1);
    ASSERT_TRUE(ui->active(kPage));
    engine::GameObject* page = ui->find(kPage);
    editor = page ? page->getComponent<game::TouchLayoutEditor>() : nullptr;
    ASSERT_NE(editor, nullptr);
  }
  const engine::TouchControl& control(const char* name) const {
    const engine::TouchControl* c = editor->preview().control(name);
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return *c;
  }
  // No two controls overlap on a screen of that size.
  static void expectClear(const engine::TouchLayout& layout, Vec2 screen) {
    engine::TouchControls t(layout);
    t.setScreenSize(screen.x, screen.y);
    const auto& c = t.controls();
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = i + 1; j < c.size(); ++j)
        EXPECT_GE(glm::length(c[i].center - c[j].center), c[i].radius + c[j].radius - 0.01f)
            << c[i].name << " and " << c[j].name << " at " << screen.x << "x" << screen.y;
  }
};

// A gameplay world on the store in `file`, with touch controls kept on the stored layout.
struct Play {
  testing_support::GameWorld game;
  std::unique_ptr<engine::Prefs> store;
  engine::TouchControls* touch = nullptr;

  explicit Play(const std::filesystem::path& file) : store(engine::Prefs::open(file)) {
    engine::Prefs::setCurrent(store.get());
    touch = &game.world().system<engine::Input>().addSource<engine::TouchControls>();
    touch->setScreenSize(1280, 720);
    game.world().system<game::TouchLayoutSync>();
    EXPECT_TRUE(game.loadScene(2));
    game.runFrames(1);
  }
  ~Play() {
    if (engine::Prefs::current() == store.get()) engine::Prefs::setCurrent(nullptr);
  }
  // What a finger landing there holds: a button's name, "stick", "look" or "nothing".
  std::string fingerAt(Vec2 p) const {
    if (const engine::TouchControl* b = touch->buttonAt(p)) return b->name;
    if (touch->stickZone().contains(p)) return "stick";
    return touch->lookZone().contains(p) ? "look" : "nothing";
  }
};

TEST_F(TouchLayoutPage, AMovedAndResizedControlIsWhereAFingerFindsItAfterARestart) {
  testing_support::TempDir dir;
  const auto file = dir / "store.db";
  auto store = engine::Prefs::open(file);
  openMenu([&] {
    store->setInt("ConsentStatus", 1);
    engine::Prefs::setCurrent(store.get());
  });
  open();
  const Vec2 oldCenter = control("fire").center;
  const float oldRadius = control("fire").radius;
  // Fire across to the open ground at the top middle, below the HUD's bars, then two steps larger.
  EXPECT_TRUE(ui->drag(part("Controls/fire"), {-470.0f, 250.0f}));
  EXPECT_EQ(editor->selected(), "fire");
  EXPECT_EQ(ui->text(part("Toolbar/Selected/Value")), "FIRE");
  tap(part("Toolbar/Size/Plus"));
  tap(part("Toolbar/Size/Plus"));
  EXPECT_EQ(ui->text(part("Toolbar/Size/Value")), "120%");
  const Vec2 newCenter = control("fire").center;
  EXPECT_NEAR(newCenter.x, oldCenter.x - 470.0f, 1.0f);
  EXPECT_NEAR(newCenter.y, oldCenter.y - 250.0f, 1.0f);
  EXPECT_NEAR(control("fire").radius, oldRadius * 1.2f, 0.01f);
  // The picture shows it there.
  EXPECT_NEAR(ui->center(part("Controls/fire"))->x, newCenter.x, 1.0f);
  EXPECT_EQ(store->getString("touchPlaceFire"), "left 640.0 250.0 1.20");
  ASSERT_TRUE(store->flush());
  engine::Prefs::setCurrent(nullptr);
  store.reset();

  Play play(file);
  EXPECT_EQ(play.fingerAt(newCenter), "fire");
  // Within the new, larger circle, beyond where the old one reached.
  EXPECT_EQ(play.fingerAt(newCenter + Vec2(0.0f, -oldRadius * 1.3f)), "fire");
  EXPECT_NE(play.fingerAt(oldCenter + Vec2(0.0f, 20.0f)), "fire");
  play.touch->touchDown(1, newCenter.x, newCenter.y);
  EXPECT_TRUE(play.touch->control("fire")->pressed);
}

// The HUD's shield and pause buttons are places in the same layout: moved and resized on the
// page, they are where a tap finds them in play, after the store is read again.
TEST_F(TouchLayoutPage, TheShieldAndPauseButtonsMoveAndAreTappedWhereTheyWerePut) {
  testing_support::TempDir dir;
  const auto file = dir / "store.db";
  auto store = engine::Prefs::open(file);
  openMenu([&] {
    store->setInt("ConsentStatus", 1);
    engine::Prefs::setCurrent(store.get());
  });
  open();
  // Shown where the HUD has them today: pause at the top right, shield above melee.
  EXPECT_EQ(control("pause").center, Vec2(1280.0f - 254.0f, 42.0f));
  EXPECT_EQ(control("shield").center, Vec2(1280.0f - 80.0f, 240.0f));
  // A control dropped on the shield is nudged clear of it.
  const Vec2 melee = control("melee").center;
  ui->drag(part("Controls/melee"), {0.0f, melee.y - control("shield").center.y});
  EXPECT_GE(glm::length(control("melee").center - control("shield").center),
            control("melee").radius + control("shield").radius);

  const Vec2 pauseAt(560.0f, 140.0f), shieldAt(700.0f, 200.0f);
  ASSERT_TRUE(ui->drag(part("Controls/pause"), {pauseAt.x - 1026.0f, 42.0f - pauseAt.y}));
  ASSERT_TRUE(ui->drag(part("Controls/shield"), {shieldAt.x - 1200.0f, 240.0f - shieldAt.y}));
  EXPECT_EQ(ui->text(part("Toolbar/Selected/Value")), "SHIELD");
  tap(part("Toolbar/Size/Plus"));
  tap(part("Toolbar/Size/Plus"));
  EXPECT_EQ(store->getString("touchPlacePause"), "left 560.0 140.0 1.00");
  EXPECT_EQ(store->getString("touchPlaceShield"), "right 580.0 200.0 1.20");
  store->setInt(game::GameConfiguration::shieldKey, 2);
  ASSERT_TRUE(store->flush());
  engine::Prefs::setCurrent(nullptr);
  store.reset();

  Play play(file);
  engine::ui::UiDriver hud(play.game.world(), {1280.0f, 720.0f});
  play.game.runFrames(6 * 60);  // past the loading cover
  const char* pause = "HUD/Canvas/SessionPanels/PauseButton";
  const char* shield = "HUD/Canvas/SessionPanels/ShieldButton";
  ASSERT_TRUE(hud.center(pause));
  EXPECT_NEAR(glm::length(*hud.center(pause) - pauseAt), 0.0f, 0.5f);
  EXPECT_NEAR(glm::length(*hud.center(shield) - shieldAt), 0.0f, 0.5f);
  EXPECT_NEAR(hud.screenRect(shield)->size().x, 84.0f * 1.2f, 0.1f) << "grown with its place";
  EXPECT_EQ(play.touch->buttonAt(shieldAt), nullptr) << "the HUD's button takes the tap, not the controls";
  // Where they stood, nothing of theirs answers.
  hud.tapAt({1026.0f, 42.0f});
  hud.tapAt({1200.0f, 240.0f});
  EXPECT_FALSE(hud.active("HUD/Canvas/SessionPanels/PausePanel"));
  EXPECT_FALSE(hud.active("HUD/Canvas/SessionPanels/ShieldImage"));
  // Within the larger shield, beyond where the shipped one reached.
  hud.tapAt(shieldAt + Vec2(0.0f, 46.0f));
  play.game.runFrames(1);
  EXPECT_TRUE(hud.active("HUD/Canvas/SessionPanels/ShieldImage"));
  EXPECT_EQ(hud.text(std::string(shield) + "/Badge/Count"), "x1");
  hud.tapAt(pauseAt);
  play.game.runFrames(1);
  EXPECT_TRUE(hud.active("HUD/Canvas/SessionPanels/PausePanel"));
}

TEST(TouchLayoutPlay, TheGrenadeChargeCountKeepsToItsButtonWhereverItGoes) {
  testing_support::TempDir dir;
  const auto file = dir / "store.db";
  {
    auto store = engine::Prefs::open(file);
    engine::Prefs::setCurrent(store.get());
    TLS::setPlace("grenadeCharge", {engine::TouchAnchor::Right, {300.0f, 200.0f}, 1.5f});
    TLS::setMirror(true);
    ASSERT_TRUE(store->flush());
    engine::Prefs::setCurrent(nullptr);
  }
  Play play(file);
  play.game.runFrames(1);
  engine::GameObject* badge = play.game.world().find("HUD/Canvas/ChargeCount");
  ASSERT_NE(badge, nullptr);
  const engine::TouchControl* charge = play.touch->control("grenadeCharge");
  // Mirrored: 300 from the left; the count at its rim, half as far again out for the size.
  EXPECT_FLOAT_EQ(charge->center.x, 300.0f);
  const Vec2 at = badge->getComponent<engine::ui::RectTransform>()->anchoredPosition;
  EXPECT_NEAR(at.x, 300.0f + 32.0f * 1.5f, 0.01f);
  EXPECT_NEAR(at.y, -200.0f - 34.0f * 1.5f, 0.01f);
}

TEST(TouchLayoutPlay, ATamperedShieldOrPausePlaceLeavesItsWidgetWhereItShips) {
  struct Case {
    const char* key;
    const char* value;
    const char* widget;
    Vec2 shipped;  // its centre at 1280x720
  };
  for (const Case c : {Case{"touchPlacePause", "right 254 42 nan", "PauseButton", {1026.0f, 42.0f}},
                       Case{"touchPlaceShield", "left 80 -240 1", "ShieldButton", {1200.0f, 240.0f}},
                       Case{"touchPlaceShield", "right 80 240 9", "ShieldButton", {1200.0f, 240.0f}}}) {
    SCOPED_TRACE(c.value);
    testing_support::TempDir dir;
    const auto file = dir / "store.db";
    {
      auto store = engine::Prefs::open(file);
      store->setString(c.key, c.value);
      ASSERT_TRUE(store->flush());
    }
    engine::LogCapture logs;
    Play play(file);
    engine::ui::UiDriver hud(play.game.world(), {1280.0f, 720.0f});
    play.game.runFrames(1);
    EXPECT_GE(logs.count(engine::LogLevel::Warning, std::string("\"") + c.key + "\""), 1);
    const std::string widget = std::string("HUD/Canvas/SessionPanels/") + c.widget;
    ASSERT_TRUE(hud.center(widget));
    EXPECT_NEAR(glm::length(*hud.center(widget) - c.shipped), 0.0f, 0.5f);
    EXPECT_NEAR(hud.screenRect(widget)->size().y, c.widget[0] == 'P' ? 52.0f : 84.0f, 0.1f);
  }
}

TEST_F(TouchLayoutPage, MirrorSwapsTheSidesAndResetBringsBackTheShippedLayout) {
  openMenu();
  open();
  const engine::TouchLayout shipped = engine::TouchLayout::load();
  engine::TouchControls right(shipped);
  right.setScreenSize(1280, 720);
  ui->drag(part("Controls/jump"), {-40.0f, 60.0f});
  ASSERT_TRUE(TLS::place("jump"));

  tap(part("Toolbar/Mirror/Button"));
  EXPECT_TRUE(TLS::mirror());
  EXPECT_EQ(ui->text(part("Toolbar/Mirror/Button/Label")), "ON");
  // Every control at the same distance from the other edge; the move side goes right.
  for (const char* name : {"stick", "fire", "aim", "run", "grenadeCharge", "shield"}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(control(name).center.x, 1280.0f - right.control(name)->center.x, 0.5f);
    EXPECT_NEAR(control(name).center.y, right.control(name)->center.y, 0.5f);
  }
  // Pause goes to its own left-handed place, clear of the health bar its mirror image would hide.
  EXPECT_EQ(control("pause").center, Vec2(420.0f, 42.0f));
  tap(part("Controls/pause"));
  tap(part("Toolbar/Size/Plus"));
  EXPECT_NEAR(control("pause").center.x, 420.0f, 0.5f) << "resized where it stands";
  EXPECT_TRUE(editor->preview().stickZone().contains({1200.0f, 400.0f}));
  EXPECT_TRUE(editor->preview().lookZone().contains({300.0f, 200.0f}));
  // A control moved while mirrored is kept as its right-handed place.
  ui->drag(part("Controls/reload"), {30.0f, 0.0f});
  const Vec2 reload = control("reload").center;
  tap(part("Toolbar/Mirror/Button"));
  EXPECT_NEAR(control("reload").center.x, 1280.0f - reload.x, 0.5f);

  ui->drag(part("Controls/pause"), {-200.0f, -60.0f});
  ASSERT_TRUE(TLS::place("pause"));

  tap(part("Toolbar/Reset"));
  EXPECT_FALSE(TLS::mirror());
  EXPECT_FALSE(TLS::place("jump"));
  EXPECT_FALSE(TLS::place("reload"));
  EXPECT_FALSE(TLS::place("pause"));
  for (const engine::TouchControl& c : right.controls()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(control(c.name.c_str()).center, c.center);
    EXPECT_EQ(control(c.name.c_str()).radius, c.radius);
  }
}

TEST_F(TouchLayoutPage, ControlsAreKeptClearOfEachOtherOnEveryPhoneShape) {
  openMenu();
  open();
  const Vec2 jump = control("jump").center;
  const Vec2 crouch = control("crouch").center;
  // Jump dropped right on crouch is nudged clear of it, near where it was let go.
  ui->drag(part("Controls/jump"), {(crouch.x - jump.x), -(crouch.y - jump.y)});
  EXPECT_GE(glm::length(control("jump").center - control("crouch").center),
            control("jump").radius + control("crouch").radius);
  EXPECT_LT(glm::length(control("jump").center - crouch), 3.0f * control("jump").radius);
  // Fire (a tap selects it) grown as far as it goes only grows while there is room.
  tap(part("Controls/fire"));
  EXPECT_EQ(ui->text(part("Toolbar/Selected/Value")), "FIRE");
  for (int i = 0; i < 10; ++i) tap(part("Toolbar/Size/Plus"));
  ASSERT_TRUE(TLS::place("fire"));
  EXPECT_GT(TLS::place("fire")->size, 1.0f);
  EXPECT_LT(TLS::place("fire")->size, TLS::kMaxSize) << "there is no room for it that big";
  for (Vec2 screen : {Vec2(1280, 720), Vec2(1680, 720), Vec2(1560, 720)})
    expectClear(TLS::apply(engine::TouchLayout::load()), screen);
  // The stick dragged toward the middle of a 21:9 screen would sit on the weapon switch on a
  // 16:9 one, where the same place is kept: it is refused and goes back.
  ui = std::make_unique<engine::ui::UiDriver>(world, Vec2(1680, 720));
  game.runFrames(1);
  const Vec2 stick = control("stick").center;
  ui->drag(part("Controls/stick"), {580.0f, 240.0f});
  EXPECT_FALSE(TLS::place("stick"));
  EXPECT_EQ(control("stick").center, stick);
  EXPECT_NEAR(ui->center(part("Controls/stick"))->x, stick.x, 1.0f);
  EXPECT_EQ(ui->text(part("Toolbar/Hint")), "NO ROOM THERE: IT WENT BACK");
  // The same drag a little shorter is clear on both and kept.
  ui->drag(part("Controls/stick"), {380.0f, 0.0f});
  EXPECT_TRUE(TLS::place("stick"));
  for (Vec2 screen : {Vec2(1280, 720), Vec2(1680, 720)}) expectClear(TLS::apply(engine::TouchLayout::load()), screen);
}

TEST_F(TouchLayoutPage, FocusWalksThePageAndEscapeReturnsToTheSettings) {
  openMenu();
  auto& keys = world.system<engine::Input>().addSource<engine::KeyboardMouse>();
  open();
  world.system<engine::ui::UiSystem>().layout();
  std::vector<std::string> reachable;
  for (engine::ui::Selectable* s : world.system<engine::ui::FocusNavigator>().candidates())
    reachable.push_back(s->gameObject().path());
  for (const char* p : {"Controls/stick", "Controls/fire", "Toolbar/Size/Minus", "Toolbar/Size/Plus",
                        "Toolbar/Opacity/Slider", "Toolbar/Mirror/Button", "Toolbar/Reset", "Toolbar/Back"})
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), part(p)), reachable.end()) << p;
  EXPECT_EQ(std::find(reachable.begin(), reachable.end(), "UIRoot/SettingsScreen/Box/Back"), reachable.end())
      << "the settings behind the page take no focus";
  // A control pressed (a tap, or the pad's A on it) is the one the size buttons change.
  tap(part("Controls/aim"));
  tap(part("Toolbar/Size/Minus"));
  EXPECT_FLOAT_EQ(TLS::place("aim")->size, 0.9f);

  keys.keyDown(engine::Key::Escape);
  game.runFrames(1);
  keys.keyUp(engine::Key::Escape);
  game.runFrames(1);
  EXPECT_FALSE(ui->active(kPage));
  EXPECT_TRUE(ui->active("UIRoot/SettingsScreen"));
  EXPECT_GT(ui->alpha("UIRoot/SettingsScreen"), 0.99f);
}

TEST_F(TouchLayoutPage, MoveLetsTheArrowsNudgeTheSelectedControlAndHoldsTheFocus) {
  openMenu();
  auto& keys = world.system<engine::Input>().addSource<engine::KeyboardMouse>();
  open();
  auto press = [&](engine::Key k, int heldFrames = 1) {
    keys.keyDown(k);
    game.runFrames(heldFrames);
    keys.keyUp(k);
    game.runFrames(1);
  };
  auto& focus = world.system<engine::ui::FocusNavigator>();
  tap(part("Controls/aim"));
  const Vec2 aim = control("aim").center;
  // Walk the focus to MOVE and press it, as a pad player would.
  auto onMove = [&] { return focus.focused() && focus.focused()->gameObject().path() == part("Toolbar/Move"); };
  press(engine::Key::Down);  // only shows the focus
  // From the stick, at the bottom left, rightwards along the bottom row.
  press(engine::Key::Left);
  press(engine::Key::Down);
  for (int i = 0; i < 6 && !onMove(); ++i) press(engine::Key::Right);
  ASSERT_TRUE(focus.focused());
  ASSERT_EQ(focus.focused()->gameObject().path(), part("Toolbar/Move"));
  press(engine::Key::Return);
  EXPECT_TRUE(editor->moving());
  EXPECT_EQ(ui->text(part("Toolbar/Hint")), "ARROWS OR D-PAD MOVE IT");

  press(engine::Key::Up);
  press(engine::Key::Left);
  EXPECT_NEAR(control("aim").center.x, aim.x - 20.0f, 0.5f);
  EXPECT_NEAR(control("aim").center.y, aim.y - 20.0f, 0.5f);
  EXPECT_EQ(focus.focused()->gameObject().path(), part("Toolbar/Move")) << "the arrows moved the control, not focus";
  // Held, the arrow repeats.
  press(engine::Key::Left, 60);
  EXPECT_LT(control("aim").center.x, aim.x - 20.0f * 4.0f);
  ASSERT_TRUE(TLS::place("aim"));
  EXPECT_NEAR(TLS::place("aim")->position.y, aim.y - 20.0f, 0.5f);

  // The pause place pressed up against the top edge stops with its whole circle on the screen.
  tap(part("Controls/pause"));
  press(engine::Key::Up);
  press(engine::Key::Up);
  EXPECT_FLOAT_EQ(control("pause").center.y, control("pause").radius);

  press(engine::Key::Return);
  EXPECT_FALSE(editor->moving());
  EXPECT_FALSE(focus.captured());
  const Vec2 kept = control("pause").center;
  press(engine::Key::Up);
  EXPECT_EQ(control("pause").center, kept) << "MOVE is off: the arrows walk the focus again";
}

TEST(TouchLayoutStore, TamperedPlacesAreLoggedByKeyAndFallBackToTheShippedOnes) {
  auto store = engine::Prefs::inMemory();
  engine::Prefs::setCurrent(store.get());
  const engine::TouchLayout shipped = engine::TouchLayout::load();
  const engine::TouchButton& shippedFire = shipped.buttons.front();
  ASSERT_EQ(shippedFire.name, "fire");
  // Aim is moved soundly and must stay where it was put whatever happens to fire.
  TLS::setPlace("aim", {engine::TouchAnchor::Left, {640.0f, 200.0f}, 1.5f});
  struct Case {
    const char* value;
    const char* why;
  };
  for (const Case c :
       {Case{"left -20 300 1", "off the screen"}, Case{"right 100 900 1", "off the screen"},
        Case{"right 5000 300 1", "off the screen"}, Case{"right 100 300 -1", "size"}, Case{"right 100 300 40", "size"},
        Case{"left nan 300 1", "finite"}, Case{"right 100 inf 1", "finite"}, Case{"right 100 300", "is not"},
        Case{"up 100 300 1", "is not"}, Case{"right 1e 300 1", "finite"}, Case{"\x01\xff garbage", "is not"},
        Case{"right 100 300 1 extra", "is not"}}) {
    SCOPED_TRACE(c.value);
    store->setString("touchPlaceFire", c.value);
    engine::LogCapture logs;
    const engine::TouchLayout l = TLS::apply(shipped);
    EXPECT_EQ(logs.count(engine::LogLevel::Warning, "\"touchPlaceFire\""), 1);
    EXPECT_EQ(logs.count(engine::LogLevel::Warning, c.why), 1);
    EXPECT_EQ(l.buttons.front().position, shippedFire.position);
    EXPECT_EQ(l.buttons.front().radius, shippedFire.radius);
    EXPECT_EQ(l.buttons[1].position, Vec2(640.0f, 200.0f));
    EXPECT_FLOAT_EQ(l.buttons[1].radius, shipped.buttons[1].radius * 1.5f);
  }
  // A number where text belongs, and an opacity out of range.
  store->deleteKey("touchPlaceFire");
  store->setFloat("touchPlaceFire", 3.0f);
  store->setFloat(TLS::opacityKey, 7.0f);
  engine::LogCapture logs;
  const engine::TouchLayout l = TLS::apply(shipped);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "\"touchPlaceFire\""), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "\"touchOpacity\""), 1);
  EXPECT_EQ(l.buttons.front().position, shippedFire.position);
  EXPECT_FLOAT_EQ(l.opacity, engine::TouchLayout::kDefaultOpacity);
  // And the touch controls run on it: the fallen-back fire answers at its shipped place.
  engine::TouchControls touch(l);
  touch.setScreenSize(1280, 720);
  ASSERT_NE(touch.buttonAt({1280.0f - shippedFire.position.x, shippedFire.position.y}), nullptr);
  EXPECT_EQ(touch.buttonAt({1280.0f - shippedFire.position.x, shippedFire.position.y})->name, "fire");
  engine::Prefs::setCurrent(nullptr);
}

TEST(TouchLayoutStore, PlayPicksUpAChangeAtOnce) {
  testing_support::GameWorld game;
  auto& touch = game.world().system<engine::Input>().addSource<engine::TouchControls>();
  touch.setScreenSize(1280, 720);
  game.world().system<game::TouchLayoutSync>();
  game.runFrames(1);
  ASSERT_NE(touch.buttonAt({1110.0f, 500.0f}), nullptr);
  EXPECT_EQ(touch.buttonAt({1110.0f, 500.0f})->name, "fire");
  TLS::setPlace("fire", {engine::TouchAnchor::Right, {500.0f, 200.0f}, 1.0f});
  TLS::setOpacity(0.3f);
  game.runFrames(1);
  EXPECT_EQ(touch.buttonAt({1110.0f, 500.0f}), nullptr);
  ASSERT_NE(touch.buttonAt({780.0f, 200.0f}), nullptr);
  EXPECT_EQ(touch.buttonAt({780.0f, 200.0f})->name, "fire");
  EXPECT_FLOAT_EQ(touch.layout().opacity, 0.3f);
}

}  // namespace

namespace {

// The circle is wholly clear of every HUD bar the layout keeps clear.
void expectClearOfBars(const engine::TouchControls& t, const engine::TouchControl& c, const std::string& what) {
  for (std::size_t i = 0; i < t.keepClear().size(); ++i)
    EXPECT_EQ(engine::pushOutOf(t.keepClear()[i], c.center, c.radius - 0.01f), Vec2(0.0f))
        << what << ": " << c.name << " is under " << t.layout().keepClear[i].name;
}

}  // namespace

// The HUD's top bars have no place in the layout, but play draws them where a control could be
// put: the page shows them, and a control dropped on one is nudged out from under it.
TEST_F(TouchLayoutPage, AControlDroppedOnAHudBarIsNudgedOutFromUnderIt) {
  testing_support::TempDir dir;
  auto store = engine::Prefs::open(dir / "store.db");
  openMenu([&] {
    store->setInt("ConsentStatus", 1);
    engine::Prefs::setCurrent(store.get());
  });
  open();
  const engine::TouchControls& preview = editor->preview();
  ASSERT_EQ(preview.keepClear().size(), preview.layout().keepClear.size());
  ASSERT_FALSE(preview.keepClear().empty());
  for (std::size_t i = 0; i < preview.keepClear().size(); ++i) {
    const auto drawn = ui->screenRect(part("Controls/KeepClear" + preview.layout().keepClear[i].name));
    ASSERT_TRUE(drawn) << preview.layout().keepClear[i].name;
    EXPECT_NEAR(glm::length(drawn->min - preview.keepClear()[i].min), 0.0f, 0.5f);
    EXPECT_NEAR(glm::length(drawn->max - preview.keepClear()[i].max), 0.0f, 0.5f);
  }
  // Jump onto the health bar, the kill count's bar and the wave counter in turn.
  for (const char* bar : {"HealthPanel", "KillsPanel", "TopPanel"}) {
    SCOPED_TRACE(bar);
    const auto target = ui->screenRect(part(std::string("Controls/KeepClear") + bar));
    ASSERT_TRUE(target);
    const Vec2 by = target->center() - control("jump").center;
    ASSERT_TRUE(ui->drag(part("Controls/jump"), {by.x, -by.y}));  // the driver's y is up
    EXPECT_EQ(ui->text(part("Toolbar/Hint")), "DRAG A CONTROL TO MOVE IT") << "nudged, not refused";
    expectClearOfBars(preview, control("jump"), "on the page");
    EXPECT_LT(glm::length(control("jump").center - target->center()), target->height() + 2.0f * control("jump").radius)
        << "kept near where it was dropped";
    // What is stored is clear of them, and of the other controls, on every phone shape.
    for (Vec2 shape : {Vec2(1280.0f, 720.0f), Vec2(1680.0f, 720.0f)}) {
      engine::TouchControls t(TLS::apply(engine::TouchLayout::load()));
      t.setScreenSize(shape.x, shape.y);
      expectClearOfBars(t, *t.control("jump"), "stored");
      expectClear(TLS::apply(engine::TouchLayout::load()), shape);
    }
  }
}

// A place stored before the bars were kept clear (or on an edited store) still plays: the
// control is pulled out from under the bar, just far enough, and a finger finds it there.
TEST(TouchLayoutPlay, AStoredPlaceUnderAHudBarIsPulledClearOfIt) {
  struct Case {
    const char* control;
    const char* place;
    bool mirror;
  };
  const Case cases[] = {
      {"jump", "left 200.0 40.0 1.00", false},    // the health bar
      {"crouch", "left 300.0 90.0 1.00", false},  // the mode line under it
      {"reload", "center 0.0 40.0 1.40", false},  // the wave counter
      {"melee", "right 100.0 60.0 1.00", false},  // the kill count and the ammunition
      {"aim", "right 200.0 40.0 1.00", true},     // left-handed: onto the health bar
      {"pause", "right 120.0 50.0 1.00", false},  // a HUD place too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    testing_support::TempDir dir;
    auto store = engine::Prefs::open(dir / "store.db");
    engine::Prefs::setCurrent(store.get());
    store->setString(TLS::placeKey(c.control), c.place);
    TLS::setMirror(c.mirror);
    for (Vec2 shape : {Vec2(1280.0f, 720.0f), Vec2(1680.0f, 720.0f), Vec2(960.0f, 720.0f)}) {
      engine::TouchControls t(TLS::apply(engine::TouchLayout::load()));
      t.setScreenSize(shape.x, shape.y);
      const engine::TouchControl& moved = *t.control(c.control);
      expectClearOfBars(t, moved, std::to_string(static_cast<int>(shape.x)) + " wide");
      EXPECT_GE(moved.center.y - moved.radius, 0.0f);
      EXPECT_LE(moved.center.y + moved.radius, shape.y);
      // Out by the shortest way, not sent across the screen.
      EXPECT_LT(moved.center.y, 260.0f);
      if (!moved.hud) {
        ASSERT_NE(t.buttonAt(moved.center), nullptr);
        EXPECT_EQ(t.buttonAt(moved.center)->name, c.control);
      }
    }
    engine::Prefs::setCurrent(nullptr);
  }
}

// The bars kept clear are where the gameplay HUD draws them, on a 16:9 and a 21:9 screen.
TEST(TouchLayoutPlay, TheBarsKeptClearAreWhereTheHudDrawsThem) {
  testing_support::TempDir dir;
  Play play(dir / "store.db");
  ASSERT_FALSE(play.touch->layout().keepClear.empty());
  for (Vec2 shape : {Vec2(1280.0f, 720.0f), Vec2(1680.0f, 720.0f)}) {
    play.touch->setScreenSize(shape.x, shape.y);
    engine::ui::UiDriver hud(play.game.world(), shape);
    for (std::size_t i = 0; i < play.touch->keepClear().size(); ++i) {
      const std::string name = play.touch->layout().keepClear[i].name;
      const auto drawn = hud.screenRect("HUD/Canvas/" + name);
      ASSERT_TRUE(drawn) << name;
      EXPECT_NEAR(glm::length(drawn->min - play.touch->keepClear()[i].min), 0.0f, 0.5f) << name << " at " << shape.x;
      EXPECT_NEAR(glm::length(drawn->max - play.touch->keepClear()[i].max), 0.0f, 0.5f) << name << " at " << shape.x;
    }
  }
}

// The page draws the HUD's own widgets (pause, shield) as the HUD does in play, whatever the
// controls' opacity: the pause button a rounded square, not a touch control's circle.
TEST_F(TouchLayoutPage, TheShieldAndPauseAreDrawnAsTheHudDrawsThem) {
  struct Look {
    std::string sprite, icon;
    engine::ui::ImageType type;
    engine::Color color, iconColor;
    float aspect;
  };
  auto lookOf = [](engine::GameObject* o, const engine::ui::Rect& r) {
    const auto* image = o->getComponent<engine::ui::Image>();
    const auto* icon = o->findChild("Icon")->getComponent<engine::ui::Image>();
    return Look{image->sprite, icon->sprite, image->type, image->color, icon->color, r.height() / r.width()};
  };
  testing_support::TempDir dir;
  auto store = engine::Prefs::open(dir / "store.db");
  openMenu([&] {
    store->setInt("ConsentStatus", 1);
    engine::Prefs::setCurrent(store.get());
  });
  TLS::setOpacity(0.25f);
  open();
  std::map<std::string, Look> onPage;
  for (const char* name : {"pause", "shield"}) {
    const std::string path = part(std::string("Controls/") + name);
    onPage[name] = lookOf(ui->find(path), *ui->screenRect(path));
  }
  Play play(dir / "play.db");
  engine::ui::UiDriver hud(play.game.world(), {1280.0f, 720.0f});
  for (const char* name : {"pause", "shield"}) {
    SCOPED_TRACE(name);
    const std::string path =
        std::string("HUD/Canvas/SessionPanels/") + (std::string(name) == "pause" ? "PauseButton" : "ShieldButton");
    const Look want = lookOf(hud.find(path), *hud.screenRect(path));
    const Look& shown = onPage[name];
    EXPECT_EQ(shown.sprite, want.sprite);
    EXPECT_EQ(shown.type, want.type);
    EXPECT_EQ(shown.icon, want.icon);
    EXPECT_NEAR(shown.aspect, want.aspect, 0.01f);
    for (auto [a, b] : {std::pair{shown.color, want.color}, std::pair{shown.iconColor, want.iconColor}}) {
      EXPECT_NEAR(a.r, b.r, 0.003f);
      EXPECT_NEAR(a.g, b.g, 0.003f);
      EXPECT_NEAR(a.b, b.b, 0.003f);
      EXPECT_NEAR(a.a, b.a, 0.003f);
    }
  }
}
