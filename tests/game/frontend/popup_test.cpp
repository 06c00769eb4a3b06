// The menu's popup over its backdrop: buttons by popup type, actions in order, reopening,
// the scale and slide entrances, and dismissal.
#include <gtest/gtest.h>

#include "engine/ui/modal.h"
#include "engine/ui/rect_transform.h"
#include "menu_fixture.h"

namespace {

using game::PopupInEffects;
using game::UIPopupType;
using menu_test::MenuTest;

// Opens the menu's popup with ShowPopup, presses its buttons by scene path, and checks texts,
// visible buttons, listeners, scale, position and backdrop afterwards. The tests work on the one
// popup the menu holds, so those that loop dismiss it before the next case. settle lets an
// entrance or an exit finish, while a few frames of runFrames catch it midway, so the order of
// these calls decides what an expectation sees. The paths stand in button order, which lets a loop
// index double as the button's position.
constexpr const char* kButtons[] = {"UIRoot/Popup/Buttons/Button1", "UIRoot/Popup/Buttons/Button2",
                                    "UIRoot/Popup/Buttons/Button3"};

// Reads x alone, as the tests take the scale to be uniform: 0 is closed and 1 is full size.
float popupScale(game::UIManager* m) { return m->popup->gameObject().localScale().x; }
// Measured from the resting place, so (0, 0) means the middle of the canvas.
engine::Vec2 popupPosition(game::UIManager* m) {
  return m->popup->gameObject().getComponent<engine::ui::RectTransform>()->anchoredPosition;
}

TEST_F(MenuTest, EachPopupTypeShowsItsButtonsAndTheyRunTheirActionsInOrder) {
  openMenu();
  const std::pair<UIPopupType, int> cases[] = {
      {UIPopupType::OneButtonPopup, 1}, {UIPopupType::TwoButtonPopup, 2}, {UIPopupType::ThreeButtonPopup, 3}};
  for (const auto& [type, count] : cases) {
    std::vector<int> ran;
    // All three actions are passed for every type, so the type and not the length of the list
    // decides how many buttons show.
    menu->ShowPopup(type, "Title " + std::to_string(count), "Text " + std::to_string(count),
                    {{"First", [&] { ran.push_back(0); }}, {"Second", [&] { ran.push_back(1); }}, {"Third", [&] {
                                                                                                     ran.push_back(2);
                                                                                                   }}});
    settle();
    EXPECT_EQ(ui->text("UIRoot/Popup/Frame/Header/Title"), "Title " + std::to_string(count));
    EXPECT_EQ(ui->text("UIRoot/Popup/Description"), "Text " + std::to_string(count));
    const char* labels[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      // With a count of 2, buttons 0 and 1 must be active and button 2 hidden.
      EXPECT_EQ(ui->active(kButtons[i]), i < count) << count << " buttons, button " << i + 1;
      if (i < count) {
        EXPECT_EQ(ui->text(kButtons[i]), labels[i]);
      }
    }
    for (int i = 0; i < count; ++i) tap(kButtons[i]);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i) expected.push_back(i);
    EXPECT_EQ(ran, expected) << count << " buttons";
    game.runSeconds(0.5f);
    EXPECT_TRUE(menu->popup->isOpen()) << "actions that do not dismiss leave the popup open";
    // The actions hold a reference to ran, which ends with this iteration, so the popup is closed
    // first.
    menu->DismissPopup();
    settle();
  }
}

TEST_F(MenuTest, ReopeningAPopupReplacesItsTextsAndActions) {
  openMenu();
  int first = 0, second = 0;
  menu->ShowPopup(UIPopupType::TwoButtonPopup, "First", "one", {{"A", [&] { ++first; }}, {"B", [&] { ++first; }}});
  settle();
  // No dismissal comes between the two calls: the open popup is overwritten in place.
  menu->ShowPopup(UIPopupType::OneButtonPopup, "Second", "two", {{"OK", [&] { ++second; }}});
  settle();
  EXPECT_EQ(ui->text("UIRoot/Popup/Frame/Header/Title"), "Second");
  EXPECT_EQ(ui->text("UIRoot/Popup/Description"), "two");
  EXPECT_FALSE(ui->active(kButtons[1]));
  tap(kButtons[0]);
  // Both old actions raise first, so a listener left on button 1 would show here as 1.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(MenuTest, APopupGrowsInOverItsBackdropAndShrinksAwayWhenDismissed) {
  openMenu();
  engine::GameObject* backdrop = ui->find("UIRoot/Backdrop");
  auto* dim = backdrop->getComponent<engine::ui::CanvasGroup>();
  ASSERT_FLOAT_EQ(dim->alpha, 0.0f);
  EXPECT_FALSE(dim->blocksRaycasts);
  EXPECT_FLOAT_EQ(popupScale(menu), 0.0f);

  int ok = 0;
  menu->ShowPopup(UIPopupType::OneButtonPopup, "Hello", "text", {{"OK", [&] {
                                                                    ++ok;
                                                                    menu->DismissPopup();
                                                                  }}});
  // The open state and the modal are set by ShowPopup itself, before a frame has run.
  EXPECT_TRUE(engine::ui::modalShown(world));
  EXPECT_TRUE(menu->popup->isOpen());
  game.runFrames(2);
  EXPECT_GT(popupScale(menu), 0.0f);
  EXPECT_LT(popupScale(menu), 1.0f) << "it grows from nothing";
  settle();
  EXPECT_FLOAT_EQ(popupScale(menu), 1.0f);
  // The backdrop fades on its own, so it is polled instead of read straight after settle.
  EXPECT_TRUE(runUntil([&] { return dim->alpha == 1.0f && dim->blocksRaycasts; }));

  tap(kButtons[0]);
  EXPECT_EQ(ok, 1);
  // The popup counts as closed while it still has its shrinking to do; the scale is checked after
  // settle.
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_FALSE(engine::ui::modalShown(world));
  settle();
  EXPECT_FLOAT_EQ(popupScale(menu), 0.0f);
  EXPECT_TRUE(runUntil([&] { return dim->alpha == 0.0f && !dim->blocksRaycasts; }));
  // Closed, it is reset: every button back on and none of the actions left.
  for (const char* b : kButtons) EXPECT_TRUE(ui->activeSelf(b)) << b;
  EXPECT_EQ(menu->popup->button1->onClick.listenerCount(), 0u);
}

TEST_F(MenuTest, ASlidingPopupEntersFromItsSideAtFullSize) {
  openMenu();
  // Each slide starts one whole canvas away with y pointing up: Left at (-1280, 0), Top at (0,
  // 720).
  const engine::Vec2 canvas(1280.0f, 720.0f);
  const std::pair<PopupInEffects, engine::Vec2> cases[] = {{PopupInEffects::Left, {-canvas.x, 0}},
                                                           {PopupInEffects::Right, {canvas.x, 0}},
                                                           {PopupInEffects::Top, {0, canvas.y}},
                                                           {PopupInEffects::Bottom, {0, -canvas.y}}};
  for (const auto& [effect, start] : cases) {
    menu->ShowPopup(effect, UIPopupType::OneButtonPopup, "Slide", "in", {{"OK", [] {}}});
    // No frame has run yet, so ShowPopup must set both the full scale and the starting place
    // itself.
    EXPECT_FLOAT_EQ(popupScale(menu), 1.0f);
    EXPECT_EQ(popupPosition(menu), start);
    game.runFrames(3);
    const engine::Vec2 moving = popupPosition(menu);
    EXPECT_NE(moving, start);
    game.runSeconds(0.6f);
    EXPECT_EQ(popupPosition(menu), engine::Vec2(0.0f)) << "it rests in the middle";
    menu->DismissPopup();
    settle();
  }
}

TEST_F(MenuTest, APopupOpenedRightAfterADismissalStaysOpenWithItsOwnButtons) {
  openMenu();
  int yes = 0;
  menu->ShowPopup(UIPopupType::OneButtonPopup, "First", "", {{"OK", [&] { menu->DismissPopup(); }}});
  settle();
  // A confirmation that closes and opens the next one in the same press.
  menu->popup->button1->onClick.addListener([&] {
    // Added after the popup's own OK action, this opens the next popup while the dismissal has
    // only just begun.
    menu->ShowPopup(PopupInEffects::Right, UIPopupType::OneButtonPopup, "Next", "", {{"Yes", [&] { ++yes; }}});
  });
  tap(kButtons[0]);
  settle();
  EXPECT_TRUE(menu->popup->isOpen());
  // A shrink left over from the dismissal would have taken the new popup down to 0.
  EXPECT_FLOAT_EQ(popupScale(menu), 1.0f);
  EXPECT_EQ(ui->text("UIRoot/Popup/Frame/Header/Title"), "Next");
  tap(kButtons[0]);
  EXPECT_EQ(yes, 1);

  // Dismissed while it slides in, the next popup grows in the middle.
  menu->DismissPopup();
  settle();
  menu->ShowPopup(PopupInEffects::Left, UIPopupType::OneButtonPopup, "Slide", "", {{"OK", [] {}}});
  // Two frames leave the popup between x = -1280 and the middle when it is dismissed.
  game.runFrames(2);
  menu->DismissPopup();
  settle();
  menu->ShowPopup(UIPopupType::OneButtonPopup, "Grow", "", {{"OK", [] {}}});
  settle();
  // Growing in does not move the popup, so the offset of the interrupted slide has to be cleared.
  EXPECT_EQ(popupPosition(menu), engine::Vec2(0.0f));
}

TEST_F(MenuTest, TheLoadingPopupHasNoButtons) {
  openMenu();
  menu->ShowPopup(UIPopupType::LoadingPopup, "Please wait", "Loading the store", {});
  settle();
  EXPECT_EQ(ui->text("UIRoot/Popup/Frame/Header/Title"), "Please wait");
  // The parent of the three buttons is off, which hides them together.
  EXPECT_FALSE(ui->active("UIRoot/Popup/Buttons"));
  menu->popup->OnEscape();
  EXPECT_TRUE(menu->popup->isOpen()) << "Escape has nothing to press";
}

}  // namespace
