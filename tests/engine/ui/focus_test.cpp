// Keyboard and gamepad focus on small widget trees: where a direction leads, which buttons
// focus skips, a modal panel keeping focus to itself, presses, the ring, and the pad's B as
// the way back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/key_shortcut.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/modal.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

namespace {

using namespace ui_test;
using engine::Key;
using ui::FocusDirection;

constexpr float kDt = 1.0f / 60.0f;

struct Focus : UiFixture {
  ui::FocusNavigator* nav = nullptr;
  engine::ScriptedInput* keys = nullptr;
  engine::Gamepad* pad = nullptr;
  std::map<std::string, int> clicks;

  void SetUp() override {
    UiFixture::SetUp();
    ui::install(world);
    nav = &world.system<ui::FocusNavigator>();
    auto& input = world.system<engine::Input>();
    keys = &input.addSource<engine::ScriptedInput>();
    pad = &input.addSource<engine::Gamepad>();
  }

  ui::Button* add(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size = Vec2(160, 80)) {
    return button(parent, name, pos, size, &clicks[name]);
  }
  // A menu: the canvas is a focus scope.
  void scope() { canvas->addComponent<ui::FocusScope>(); }

  // As drawn: the renderer lays the UI out every frame, which keeps the focus on a button
  // that qualifies.
  std::string focusedName() {
    layout().layout();
    const ui::Selectable* b = nav->focused();
    return b ? b->gameObject().name() : "";
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(kDt);
  }
  // Down in one frame, up in the next.
  void key(Key k) {
    keys->pressKey(k);
    step(2);
  }
  void padButton(int id) {
    pad->button(id, true);
    step();
    pad->button(id, false);
    step();
  }
  const ui::DrawItem* ring() {
    layout().layout();
    for (const ui::DrawItem& d : layout().drawList())
      if (d.sprite == "focus_ring") return &d;
    return nullptr;
  }
};

// A plus of buttons round a large middle one, and one far off to the upper right.
//          Top                Far
//   Left   Middle   Right
//          Bottom
TEST_F(Focus, EachDirectionLeadsToTheNearestButtonThatWayAndStopsAtTheEdge) {
  scope();
  add(canvas, "Middle", {0, 0}, {300, 120});
  add(canvas, "Left", {-360, -20});
  add(canvas, "Right", {360, 30});
  add(canvas, "Top", {0, 200});
  add(canvas, "Bottom", {-60, -200});
  add(canvas, "Far", {500, 280});
  add(canvas, "FarLeft", {-560, 0});

  struct Case {
    const char* from;
    FocusDirection d;
    const char* to;
  };
  const Case cases[] = {
      {"Middle", FocusDirection::Right, "Right"},   {"Right", FocusDirection::Left, "Middle"},
      {"Middle", FocusDirection::Left, "Left"},     {"Left", FocusDirection::Left, "FarLeft"},
      {"FarLeft", FocusDirection::Left, "FarLeft"},  // nothing further: focus stays
      {"FarLeft", FocusDirection::Right, "Left"},   {"Left", FocusDirection::Right, "Middle"},
      {"Middle", FocusDirection::Up, "Top"},        {"Top", FocusDirection::Right, "Far"},
      {"Far", FocusDirection::Up, "Far"},           {"Far", FocusDirection::Down, "Right"},
      {"Right", FocusDirection::Down, "Bottom"},    {"Bottom", FocusDirection::Up, "Middle"},
  };
  // The first key only shows the focus, on the largest button.
  EXPECT_FALSE(nav->visible());
  key(Key::Down);
  EXPECT_TRUE(nav->visible());
  ASSERT_EQ(focusedName(), "Middle");
  for (const Case& c : cases) {
    ASSERT_EQ(focusedName(), c.from);
    nav->move(c.d);
    EXPECT_EQ(focusedName(), c.to) << "from " << c.from << " going " << static_cast<int>(c.d);
  }
  // The keyboard's arrows and the pad's d-pad and stick are the same directions.
  key(Key::Left);
  EXPECT_EQ(focusedName(), "Left");
  padButton(engine::gamepad::kButtonDpadRight);
  EXPECT_EQ(focusedName(), "Middle");
  pad->axis(engine::gamepad::kAxisLeftY, -0.9f);  // stick up
  step();
  EXPECT_EQ(focusedName(), "Top");
  pad->axis(engine::gamepad::kAxisLeftY, 0.0f);
  step();
  for (const auto& [name, n] : clicks) EXPECT_EQ(n, 0) << name << " was clicked by moving";
}

TEST_F(Focus, AHeldDirectionStepsAgainAfterADelay) {
  scope();
  for (int i = 0; i < 6; ++i) add(canvas, "B" + std::to_string(i), {-500.0f + 200.0f * i, 0});
  key(Key::Right);
  ASSERT_EQ(focusedName(), "B0");
  pad->button(engine::gamepad::kButtonDpadRight, true);
  step();
  EXPECT_EQ(focusedName(), "B1");
  step(20);  // a third of a second: still one step
  EXPECT_EQ(focusedName(), "B1");
  step(10);  // past 0.4 s, then every 0.12 s
  EXPECT_EQ(focusedName(), "B2");
  step(8);
  EXPECT_EQ(focusedName(), "B3");
  pad->button(engine::gamepad::kButtonDpadRight, false);
  step(30);
  EXPECT_EQ(focusedName(), "B3");
}

TEST_F(Focus, SkipsButtonsThatCouldNotTakeATap) {
  scope();
  add(canvas, "Start", {-400, 0}, {200, 100});
  add(canvas, "Inactive", {-200, 0})->gameObject().setActive(false);
  add(canvas, "Off", {-100, 0})->interactable = false;
  GameObject* hiddenGroup = node(canvas, "Hidden", Vec2(0.5f), {0, 0}, {160, 80});
  hiddenGroup->addComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  add(hiddenGroup, "InHiddenGroup", {0, 0});
  add(canvas, "Covered", {200, 0});
  image(canvas, "Cover", {200, 0}, {200, 100});  // drawn over it, takes its touches
  add(canvas, "Reachable", {400, 0});

  key(Key::Return);
  ASSERT_EQ(focusedName(), "Start");
  EXPECT_EQ(nav->candidates().size(), 2u);
  key(Key::Right);
  EXPECT_EQ(focusedName(), "Reachable");
  // A button that goes while focused hands focus on at the next look.
  world.find("Reachable")->setActive(false);
  key(Key::Left);
  EXPECT_EQ(focusedName(), "Start");
}

TEST_F(Focus, AModalPanelKeepsFocusToItselfAndGivesItBackWhenItCloses) {
  scope();
  add(canvas, "Left", {-500, 0});
  add(canvas, "Main", {0, 0}, {300, 120});
  add(canvas, "Right", {500, 0});
  key(Key::Right);
  key(Key::Right);
  ASSERT_EQ(focusedName(), "Right");

  GameObject* popup = node(canvas, "Popup", Vec2(0.5f), {0, 0}, {500, 300});
  popup->addComponent<ui::Modal>();
  add(popup, "Yes", {-100, -80});
  add(popup, "No", {100, -80});
  step();
  EXPECT_EQ(focusedName(), "Yes");
  for (Key k : {Key::Left, Key::Up, Key::Down}) {
    key(k);
    EXPECT_EQ(focusedName(), "Yes") << "left the popup";
  }
  key(Key::Right);
  EXPECT_EQ(focusedName(), "No");
  key(Key::Right);
  EXPECT_EQ(focusedName(), "No") << "Right (outside the popup) took the focus";

  // Without a scope (a play screen) only the panel is walked, and only while it shows.
  canvas->getComponent<ui::FocusScope>()->setEnabled(false);
  EXPECT_TRUE(nav->engaged());
  popup->setActive(false);
  EXPECT_FALSE(nav->engaged());
  canvas->getComponent<ui::FocusScope>()->setEnabled(true);
  key(Key::Left);
  EXPECT_EQ(focusedName(), "Main") << "focus came back on Right, then stepped left";
}

TEST_F(Focus, EnterAndTheButtonAPressTheFocusedButtonAndATapHidesTheFocus) {
  scope();
  add(canvas, "One", {-200, 0});
  add(canvas, "Two", {200, 0});
  key(Key::Return);  // wakes the focus only
  ASSERT_EQ(focusedName(), "One");
  EXPECT_EQ(clicks["One"], 0);
  key(Key::Return);
  EXPECT_EQ(clicks["One"], 1);
  padButton(engine::gamepad::kButtonA);
  EXPECT_EQ(clicks["One"], 2);

  // The ring sits over the focused button, on top of everything.
  const ui::DrawItem* r = ring();
  ASSERT_NE(r, nullptr);
  const ui::Rect button = rectOf(world.find("One"));
  EXPECT_LT(r->rect.min.x, button.min.x);
  EXPECT_GT(r->rect.max.x, button.max.x);
  EXPECT_EQ(&layout().drawList().back(), r);

  // A mouse click or a touch: the ring goes, and the next key only brings it back.
  EXPECT_TRUE(driver.tap("Two"));
  EXPECT_EQ(clicks["Two"], 1);
  EXPECT_FALSE(nav->visible());
  EXPECT_EQ(ring(), nullptr);
  key(Key::Return);
  EXPECT_TRUE(nav->visible());
  EXPECT_EQ(clicks["One"], 2);
  EXPECT_EQ(clicks["Two"], 1);
}

// A slider takes the directions along it as its value and hands the others on.
TEST_F(Focus, ASliderMovesItsValueAlongItAndPassesTheOtherDirections) {
  scope();
  add(canvas, "Above", {0, 200}, {300, 120});
  GameObject* track = node(canvas, "Slider", Vec2(0.5f), {0, 0}, {400, 40});
  track->addComponent<ui::Image>();
  auto* slider = track->addComponent<ui::Slider>();
  slider->setMinValue(0.5f);
  slider->setMaxValue(6.0f);
  slider->setValue(4.0f);
  add(canvas, "Below", {0, -200});

  key(Key::Down);  // wakes on Above, the largest
  key(Key::Down);
  ASSERT_EQ(focusedName(), "Slider");
  key(Key::Right);
  EXPECT_NEAR(slider->value(), 4.275f, 1e-4f);
  for (int i = 0; i < 30; ++i) key(Key::Left);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f) << "kept in its range";
  EXPECT_EQ(focusedName(), "Slider");
  key(Key::Down);
  EXPECT_EQ(focusedName(), "Below");
}

TEST_F(Focus, ThePadsBIsEscapeWhereFocusWalksAndTheCrouchInPlay) {
  ui::Button* back = add(canvas, "Back", {-500, 300});
  back->gameObject().setActive(false);
  back->gameObject().addComponent<engine::KeyShortcut>()->key = "Escape";
  back->gameObject().setActive(true);
  auto& input = world.system<engine::Input>();

  // In play (no scope, no panel): B crouches and backs out of nothing.
  pad->button(engine::gamepad::kButtonB, true);
  step();
  EXPECT_TRUE(input.getButton(engine::Button::Crouch));
  pad->button(engine::gamepad::kButtonB, false);
  step();
  EXPECT_EQ(clicks["Back"], 0);

  // In a menu B presses the back button once, and B with Escape together still only once.
  scope();
  padButton(engine::gamepad::kButtonB);
  EXPECT_EQ(clicks["Back"], 1);
  pad->button(engine::gamepad::kButtonB, true);
  keys->pressKey(Key::Escape);
  step();
  pad->button(engine::gamepad::kButtonB, false);
  step();
  EXPECT_EQ(clicks["Back"], 2);
}

TEST_F(Focus, AButtonScrolledOutOfViewIsScrolledIntoViewWhenFocusReachesIt) {
  scope();
  GameObject* view = node(canvas, "View", Vec2(0.5f), {0, 0}, {300, 300});
  view->addComponent<ui::Image>();
  auto* scroll = view->addComponent<ui::ScrollRect>();
  GameObject* content = node(view, "Content", {0.5f, 1.0f}, {0, 0}, {300, 1000}, {0.5f, 1.0f});
  scroll->content = content;
  scroll->horizontal = false;
  scroll->movementType = ui::MovementType::Clamped;
  for (int i = 0; i < 8; ++i) add(content, "Row" + std::to_string(i), {0, -60.0f - 120.0f * i}, {260, 100});
  // Rows hang from the content's top edge.
  for (GameObject* row : content->children())
    row->getComponent<ui::RectTransform>()->setAnchors(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));

  key(Key::Down);
  ASSERT_EQ(focusedName(), "Row0");
  for (int i = 1; i < 8; ++i) {
    key(Key::Down);
    ASSERT_EQ(focusedName(), "Row" + std::to_string(i));
    layout().layout();
    const ui::Rect row = rectOf(world.find("Row" + std::to_string(i)));
    const ui::Rect v = rectOf(view);
    EXPECT_GE(row.min.y, v.min.y - 0.5f) << "row " << i;
    EXPECT_LE(row.max.y, v.max.y + 0.5f) << "row " << i << " is below the view";
  }
  key(Key::Return);
  EXPECT_EQ(clicks["Row7"], 1);
}

}  // namespace
