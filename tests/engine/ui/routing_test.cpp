// Touch routing: what takes a tap, what lets it through, taps versus drags, and listeners.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "ui_fixture.h"

namespace {
using namespace ui_test;

// Sends touches into small widget trees and checks which button hears them, then follows clicks
// and slider changes to their listeners. Most tests tap through the driver, whose result says
// whether the named object got the tap, not whether something else did. Others queue raw pointer
// events, which take effect when the world is stepped. This behaviour is the receiving end for
// events bound by name in a JSON scene; its fields start at -1 where a delivered value could
// otherwise be mistaken for the default.
class MenuActions : public engine::Behaviour {
 public:
  int played = 0;
  int lastArg = -1;
  float lastVolume = -1.0f;
  void OnPlay(int level) {
    ++played;
    lastArg = level;
  }
  void SetVolume(float v) { lastVolume = v; }
};
// These strings are the names a scene's bindings are matched against. A binding to a name that is
// not registered here makes the whole instantiate call fail.
ROTLINE_BEHAVIOUR(MenuActions) {
  t.method("OnPlay", &MenuActions::OnPlay);
  t.method("SetVolume", &MenuActions::SetVolume);
}

// One state of the covering panel and the expected outcome: reachesButton says whether the button
// below hears the tap.
struct OverlayCase {
  const char* what;
  bool overlayActive;
  float alpha;
  bool blocksRaycasts;
  bool interactable;
  bool reachesButton;
};

class OverlayTest : public UiFixture, public ::testing::WithParamInterface<OverlayCase> {};

// A full-screen panel drawn over a button: whether the button below hears a tap depends on
// the panel's canvas group, not on whether the panel can be seen.
TEST_P(OverlayTest, PanelOverButtonDecidesWhetherTheTapGetsThrough) {
  const OverlayCase& c = GetParam();
  int clicks = 0;
  // Created before the panel so that the panel is drawn over it and is the first to be asked about
  // the touch.
  button(canvas, "Play", Vec2(0), Vec2(200, 80), &clicks);
  GameObject* panel = stretched(canvas, "Panel");
  panel->addComponent<ui::Image>()->color = engine::Color{0, 0, 0, 0.6f};
  auto* group = panel->addComponent<ui::CanvasGroup>();
  group->alpha = c.alpha;
  group->blocksRaycasts = c.blocksRaycasts;
  group->interactable = c.interactable;
  panel->setActive(c.overlayActive);

  EXPECT_EQ(driver.tap("Canvas/Play"), c.reachesButton) << c.what;
  EXPECT_EQ(clicks, c.reachesButton ? 1 : 0) << c.what;
}

// Only turning blocksRaycasts off or the whole object inactive lets the tap through. Alpha and
// interactable leave the panel in the way, which matters when a faded-out panel stays active.
INSTANTIATE_TEST_SUITE_P(
    Groups, OverlayTest,
    ::testing::Values(OverlayCase{"a shown panel blocks", true, 1.0f, true, true, false},
                      OverlayCase{"a faded-out panel still blocks", true, 0.0f, true, true, false},
                      OverlayCase{"a locked panel still blocks", true, 1.0f, true, false, false},
                      OverlayCase{"blocksRaycasts off passes through", true, 1.0f, false, true, true},
                      OverlayCase{"an inactive panel is not there", false, 1.0f, true, true, true}));

using RoutingTest = UiFixture;

TEST_F(RoutingTest, NonInteractableButtonIgnoresTapsAndStillCoversWhatIsBelow) {
  int below = 0, top = 0;
  // Both buttons have the same rectangle, so a tap that slipped past Top would land on Below and
  // be counted.
  button(canvas, "Below", Vec2(0), Vec2(200, 80), &below);
  ui::Button* b = button(canvas, "Top", Vec2(0), Vec2(200, 80), &top);

  b->interactable = false;
  EXPECT_FALSE(driver.tap("Canvas/Top"));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(below, 0) << "the disabled button takes the touch; nothing below it hears it";
  EXPECT_FALSE(driver.interactable("Canvas/Top"));

  // A locked group around it works the same way, and shows the disabled tint.
  b->interactable = true;
  // The group sits on the button's own object, and the button's own flag is on again, so the
  // refusal can only come from the group.
  auto* group = b->gameObject().addComponent<ui::CanvasGroup>();
  group->interactable = false;
  EXPECT_FALSE(driver.tap("Canvas/Top"));
  EXPECT_EQ(top, 0);
  bool sawDisabledTint = false;
  // The flag stays false if the button is missing from the list, so this also checks that a locked
  // button is still drawn.
  for (const auto& d : engine::ui::collectDrawList(world, Vec2(1280, 720)))
    if (d.source == b->gameObject().id()) sawDisabledTint = d.color == b->disabledColor;
  EXPECT_TRUE(sawDisabledTint);

  group->interactable = true;
  EXPECT_TRUE(driver.tap("Canvas/Top"));
  EXPECT_EQ(top, 1);
}

TEST_F(RoutingTest, LabelOnAButtonPassesTheTapToTheButton) {
  int clicks = 0;
  ui::Button* b = button(canvas, "Play", Vec2(0), Vec2(200, 80), &clicks);
  GameObject* label = stretched(&b->gameObject(), "Label");
  label->addComponent<ui::Text>()->text = "PLAY";
  // The tap is aimed at the label, which has no click handler, and counts for the button above it
  // in the tree. Reading the text works the other way: the button's path finds the text of its
  // child.
  EXPECT_TRUE(driver.tap("Canvas/Play/Label"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(driver.text("Canvas/Play"), "PLAY");
}

TEST_F(RoutingTest, FingerThatTravelsIsADragNotATap) {
  int clicks = 0;
  ui::Button* b = button(canvas, "Play", Vec2(0), Vec2(300, 200), &clicks);
  const Vec2 c(640, 360);
  // Each pointer event gets a frame of its own, so the button's pressed state can be checked
  // between them.
  auto press = [&](Vec2 at) {
    input().pointerDown(1, at);
    world.step(1 / 60.0f);
  };
  auto moveTo = [&](Vec2 at) {
    input().pointerMove(1, at);
    world.step(1 / 60.0f);
  };
  auto release = [&](Vec2 at) {
    input().pointerUp(1, at);
    world.step(1 / 60.0f);
  };

  press(c);
  EXPECT_TRUE(b->isPressed());
  // The finger moves 5 pixels, which is 5 units on this screen and under the threshold of 10.
  moveTo(c + Vec2(4, 3));
  release(c + Vec2(4, 3));
  EXPECT_EQ(clicks, 1) << "a wobble within the threshold is still a tap";

  press(c);
  // The button is 300 wide and reaches 150 from its centre, so at 40 the finger is still on it.
  // The distance travelled ends the press, not leaving the button.
  moveTo(c + Vec2(40, 0));
  EXPECT_FALSE(b->isPressed()) << "the drag lets go of the button";
  moveTo(c);
  release(c);
  EXPECT_EQ(clicks, 1) << "past the threshold it is a drag, even if the finger comes back";

  press(c);
  release(c + Vec2(500, 0));
  EXPECT_EQ(clicks, 1) << "released off the button";
  EXPECT_FALSE(b->isPressed());

  // The threshold is in reference units: on a 1080p screen 10 units are 15 pixels.
  layout().setScreenSize(Vec2(1920, 1080));
  const Vec2 c2(960, 540);
  press(c2);
  // 12 pixels are 12 / 1.5 = 8 units here, so this is still a tap. Measured in pixels against 10,
  // it would have been a drag.
  moveTo(c2 + Vec2(12, 0));
  release(c2 + Vec2(12, 0));
  EXPECT_EQ(clicks, 2);
}

TEST_F(RoutingTest, ReportsWhichPointersTheUiTook) {
  button(canvas, "Fire", Vec2(-400, -200), Vec2(150, 150));
  // The button is 400 left of and 200 below the centre. From 640, 360 with y down, that is 240,
  // 560.
  input().pointerDown(1, Vec2(240, 560));  // on the button
  input().pointerDown(2, Vec2(900, 200));  // open sky: the look control's
  world.step(1 / 60.0f);
  // isPointerOverUi asks about a finger by its id, while isOverUi asks about a point on the screen
  // whether or not a finger is there.
  EXPECT_TRUE(input().isPointerOverUi(1));
  EXPECT_FALSE(input().isPointerOverUi(2));
  EXPECT_TRUE(input().anyPointerOverUi());
  EXPECT_TRUE(input().isOverUi(Vec2(240, 560)));
  EXPECT_FALSE(input().isOverUi(Vec2(900, 200)));
  input().pointerUp(1, Vec2(240, 560));
  input().pointerUp(2, Vec2(900, 200));
  world.step(1 / 60.0f);
  // Once its finger is up, an id no longer counts as over the UI, so a later touch starts afresh.
  EXPECT_FALSE(input().isPointerOverUi(1));
  EXPECT_FALSE(input().anyPointerOverUi());
}

TEST_F(RoutingTest, TwoFingersTapTwoButtonsInTheSameFrame) {
  int left = 0, right = 0;
  button(canvas, "Left", Vec2(-300, 0), Vec2(100, 100), &left);
  button(canvas, "Right", Vec2(300, 0), Vec2(100, 100), &right);
  // All four events are queued before a single step, so neither button is seen held between
  // frames. Both taps count only if the events are handled in order and each finger keeps its own
  // press; the fingers lift in reverse to show that.
  input().pointerDown(1, Vec2(340, 360));
  input().pointerDown(2, Vec2(940, 360));
  input().pointerUp(2, Vec2(940, 360));
  input().pointerUp(1, Vec2(340, 360));
  world.step(1 / 60.0f);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
}

TEST_F(RoutingTest, HigherCanvasTakesTouchesFirst) {
  int menu = 0, popup = 0;
  button(canvas, "Menu", Vec2(0), Vec2(200, 80), &menu);
  GameObject* top = makeCanvas("PopupCanvas", 5);
  button(top, "Ok", Vec2(0), Vec2(200, 80), &popup);
  // Both buttons are at the same spot. The tap is aimed at Menu but Ok gets it, so the driver
  // reports false although a click did happen.
  EXPECT_FALSE(driver.tap("Canvas/Menu"));
  EXPECT_EQ(popup, 1);
  EXPECT_EQ(menu, 0);
  // The order is read again for the next tap, so a canvas can move behind another while the game
  // runs.
  top->getComponent<ui::Canvas>()->sortingOrder = -5;
  EXPECT_TRUE(driver.tap("Canvas/Menu"));
  EXPECT_EQ(menu, 1);
}

// A menu as a scene file would write it: the button's click is bound to a method by name.
const char* kMenuTemplate = R"({"object": {"name": "Menu",
  "behaviours": [{"type": "Canvas"}, {"type": "MenuActions"}],
  "children": [
    {"name": "Play", "behaviours": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 80]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [{"target": ".", "method": "OnPlay", "arg": 3}]}}]},
    {"name": "Volume", "behaviours": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -200], "sizeDelta": [300, 40]}},
      {"type": "Image"},
      {"type": "Slider", "fields": {"onValueChanged": {"target": ".", "method": "SetVolume"}}}]}]}})";

TEST_F(RoutingTest, ResetDropsRunTimeListenersButKeepsSceneBindings) {
  // The bindings sit on the children but their target "." finds MenuActions on the Menu object, so
  // it means the root of the template and not the button itself.
  GameObject* menu = engine::instantiate(world, nlohmann::json::parse(kMenuTemplate), "menu.json");
  ASSERT_NE(menu, nullptr);
  auto* actions = menu->getComponent<MenuActions>();
  auto* play = menu->findChild("Play")->getComponent<ui::Button>();

  int first = 0, second = 0;
  const ui::ListenerId a = play->onClick.addListener([&] { ++first; });
  play->onClick.addListener([&] { ++second; });
  EXPECT_TRUE(driver.tap("Menu/Play"));
  EXPECT_EQ(actions->played, 1);
  EXPECT_EQ(actions->lastArg, 3) << "the binding's own argument";
  EXPECT_EQ(first + second, 2);

  EXPECT_TRUE(play->onClick.removeListener(a));
  // An id is good for one removal; the second call finds nothing and says so.
  EXPECT_FALSE(play->onClick.removeListener(a));
  driver.tap("Menu/Play");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  play->onClick.removeAllListeners();
  // The count covers only listeners added at run time. The scene's binding is not in it and still
  // runs on the next tap.
  EXPECT_EQ(play->onClick.listenerCount(), 0u);
  driver.tap("Menu/Play");
  EXPECT_EQ(first + second, 3) << "the reset listeners no longer run";
  EXPECT_EQ(actions->played, 3) << "the scene's binding stays";

  // With no argument of its own, a binding gets the event's value.
  menu->findChild("Volume")->getComponent<ui::Slider>()->setValue(0.25f);
  EXPECT_FLOAT_EQ(actions->lastVolume, 0.25f);
}

TEST_F(RoutingTest, ListenerThatRemovesOthersWhileRunningStopsThemAtOnce) {
  int clicks = 0;
  ui::Button* b = button(canvas, "Ok", Vec2(0), Vec2(100, 100));
  b->onClick.addListener([&] {
    ++clicks;
    // This also removes the listener that is running, so its ++clicks happens once in the whole
    // test. The event must keep it alive until it returns, since the next line still uses its
    // captures.
    b->onClick.removeAllListeners();
    b->onClick.addListener([&] { clicks += 100; });  // waits for the next click
  });
  b->onClick.addListener([&] { clicks += 10; });
  b->onClick.addListener([] { throw std::runtime_error("broken listener"); });
  engine::LogCapture log;
  driver.tap("Canvas/Ok");
  EXPECT_EQ(clicks, 1);
  driver.tap("Canvas/Ok");
  EXPECT_EQ(clicks, 101);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0) << "the thrower was removed before it ran";
  b->onClick.addListener([] { throw std::runtime_error("broken listener"); });
  b->onClick.addListener([&] { clicks += 1000; });
  driver.tap("Canvas/Ok");
  // The listener added during the first click gives 101 + 100, then the thrower fails, then 1000
  // more are added.
  EXPECT_EQ(clicks, 1201) << "a throwing listener is logged and the next still runs";
  EXPECT_EQ(log.count(engine::LogLevel::Error, "broken listener"), 1);
}

TEST_F(RoutingTest, BindingToAMissingMethodIsRejectedWithItsPlace) {
  std::string doc = kMenuTemplate;
  // The quoted name is 8 characters long, quotes included, so only the binding's method changes
  // and the JSON stays valid.
  doc.replace(doc.find("\"OnPlay\""), 8, "\"OnPlai\"");
  engine::LogCapture log;
  EXPECT_EQ(engine::instantiate(world, nlohmann::json::parse(doc), "menu.json"), nullptr);
  // The path leads to the binding: Play is child 0 and its Button is behaviour 2. One bad binding
  // rejects the whole menu, and the failure message shows the last line logged.
  EXPECT_EQ(log.count(engine::LogLevel::Error,
                      "menu.json: /object/children/0/behaviours/2/fields/onClick/0/target: object \".\" has no "
                      "behaviour with a method \"OnPlai\""),
            1)
      << (log.records().empty() ? "" : log.records().back().message);

  std::string badArg = kMenuTemplate;
  badArg.replace(badArg.find("\"arg\": 3"), 8, "\"arg\": {}");
  EXPECT_EQ(engine::instantiate(world, nlohmann::json::parse(badArg), "menu.json"), nullptr);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "fields/onClick/0/arg: a binding argument is"), 1);
}

TEST_F(RoutingTest, ButtonDestroyedByItsOwnClickGoesAtTheEndOfTheFrame) {
  int clicks = 0;
  ui::Button* b = button(canvas, "Close", Vec2(0), Vec2(100, 100), &clicks);
  // Runs after the counter, in the middle of the button's own click. The destroy call only marks
  // the object, so the button stays valid until the click is over.
  b->onClick.addListener([&] { world.destroy(&b->gameObject()); });
  EXPECT_TRUE(driver.tap("Canvas/Close"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(world.find("Canvas/Close"), nullptr);
  // The button covered the centre of the screen, so a tap there now finds nothing to take it.
  EXPECT_FALSE(driver.tapAt(Vec2(640, 360)));
}

}  // namespace
