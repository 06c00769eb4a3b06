// Sliders, text inputs and toggles: their rules, whether set from code or by touch.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene_loader.h"

#include "ui_fixture.h"

namespace {
using namespace ui_test;

using WidgetTest = UiFixture;

// Checks sliders, text inputs and toggles by two routes: setters called from code, and touches or
// typing sent through the driver or the input system. Listeners record what a widget reports, so
// that silent and reported changes can be told apart. SliderStep is one row of the slider table: a
// value to set, the value expected back, and whether the listener must hear it. The text tests
// share a fixture that wires a field to its text and placeholder.
struct SliderStep {
  const char* what;
  float set;
  float expected;
  bool heard;
};

TEST_F(WidgetTest, SliderClampsToItsRangeAndTellsListenersOnlyOfChanges) {
  auto* slider = node(canvas, "Sensitivity", Vec2(0.5f), Vec2(0), Vec2(300, 30))->addComponent<ui::Slider>();
  slider->setMaxValue(6);
  slider->setMinValue(0.5f);
  std::vector<float> heard;
  slider->onValueChanged.addListener([&](float v) { heard.push_back(v); });

  // Rows build on one another: each starts from the value the row before left, so "the same again"
  // is silent only because 4.3 is already set. NaN is ignored, while infinity clamps to 6.
  const SliderStep steps[] = {
      {"inside the range", 4.3f, 4.3f, true},   {"the same again", 4.3f, 4.3f, false},
      {"above the maximum", 9.0f, 6.0f, true},  {"above it again: still 6", 12.0f, 6.0f, false},
      {"below the minimum", -3.0f, 0.5f, true}, {"not a number", NAN, 0.5f, false},
      {"infinity", INFINITY, 6.0f, true},
  };
  for (const auto& s : steps) {
    const std::size_t before = heard.size();
    slider->setValue(s.set);
    EXPECT_FLOAT_EQ(slider->value(), s.expected) << s.what;
    ASSERT_EQ(heard.size(), before + (s.heard ? 1 : 0)) << s.what;
    if (s.heard) {
      EXPECT_FLOAT_EQ(heard.back(), s.expected) << s.what;
    }
  }

  // Narrowing the range pulls the value in, and the listeners hear it.
  slider->setMaxValue(5);
  EXPECT_FLOAT_EQ(slider->value(), 5.0f);
  EXPECT_FLOAT_EQ(heard.back(), 5.0f);
  slider->setWholeNumbers(true);
  slider->setValue(2.6f);
  EXPECT_FLOAT_EQ(slider->value(), 3.0f);
  // Whole-number mode rounds 2.6 to 3 although the range starts at 0.5. The normalized value is
  // 2.5 / 4.5, measured over the narrowed range of 0.5 to 5.
  EXPECT_FLOAT_EQ(slider->normalizedValue(), (3.0f - 0.5f) / 4.5f);
  const std::size_t before = heard.size();
  slider->setValueWithoutNotify(1.0f);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_EQ(heard.size(), before);
}

TEST_F(WidgetTest, SliderFollowsTheFingerAndStaysInRange) {
  auto* slider = node(canvas, "Volume", Vec2(0.5f), Vec2(0), Vec2(400, 40))->addComponent<ui::Slider>();
  slider->gameObject().addComponent<ui::Image>();
  slider->setMaxValue(10);
  int changes = 0;
  slider->onValueChanged.addListener([&](float) { ++changes; });
  // The slider spans x 440..840 on the reference screen.
  driver.dragAt(Vec2(540, 360), Vec2(740, 360), 4);
  // The value follows the finger's place on the track, not the distance dragged: (740 - 440) / 400
  // * 10 = 7.5.
  EXPECT_NEAR(slider->value(), 7.5f, 1e-4);
  EXPECT_GE(changes, 2);
  driver.dragAt(Vec2(740, 360), Vec2(1200, 360), 2);
  EXPECT_FLOAT_EQ(slider->value(), 10.0f) << "past the end of the track";
  slider->interactable = false;
  driver.dragAt(Vec2(640, 360), Vec2(450, 360), 2);
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
}

TEST_F(WidgetTest, SliderFromDataOutsideItsRangeStartsClamped) {
  // The loader sets these fields, not a setValue call here, and 40 must still read as the maximum,
  // 6.
  const char* doc = R"({"object": {"name": "Bar", "behaviours": [{"type": "Canvas"}],
    "children": [{"name": "S", "behaviours": [{"type": "Slider",
      "fields": {"minValue": 1, "maxValue": 6, "value": 40, "wholeNumbers": true}}]}]}})";
  GameObject* bar = engine::instantiate(world, nlohmann::json::parse(doc), "bar.json");
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->findChild("S")->getComponent<ui::Slider>()->value(), 6.0f);
}

// Builds an input field whose text and placeholder are stretched children, and records each change
// and each end of editing in order.
struct InputFixture : UiFixture {
  ui::InputField* field = nullptr;
  ui::Text* shown = nullptr;
  ui::Text* placeholder = nullptr;
  std::vector<std::string> changes, ends;
  void SetUp() override {
    UiFixture::SetUp();
    GameObject* o = node(canvas, "Name", Vec2(0.5f), Vec2(0), Vec2(400, 60));
    o->addComponent<ui::Image>();
    field = o->addComponent<ui::InputField>();
    shown = stretched(o, "Text")->addComponent<ui::Text>();
    placeholder = stretched(o, "Placeholder")->addComponent<ui::Text>();
    placeholder->text = "Enter name...";
    field->textComponent = shown;
    field->placeholder = placeholder;
    field->onValueChanged.addListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.addListener([this](const std::string& s) { ends.push_back(s); });
  }
};

TEST_F(InputFixture, TypedTextRespectsTheLengthLimitInCharacters) {
  field->setCharacterLimit(5);
  // Types and submits in one call, which is why exactly one end of edit is expected below.
  EXPECT_TRUE(driver.typeText("Canvas/Name", "ABCDEFGHIJ"));
  EXPECT_EQ(field->text(), "ABCDE");
  EXPECT_EQ(shown->text, "ABCDE");
  EXPECT_FALSE(placeholder->enabled()) << "the placeholder hides once there is text";
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends.back(), "ABCDE");
  EXPECT_FALSE(field->isFocused()) << "submitting ends the edit";

  // Code is held to the same rules, and a name in another script counts characters, not bytes.
  field->setText("Zoë Ångström");
  // Five characters but seven UTF-8 bytes, since ë and Å take two each.
  EXPECT_EQ(field->text(), "Zoë Å");
  // A lower limit cuts the text already there, without another setText.
  field->setCharacterLimit(3);
  EXPECT_EQ(field->text(), "Zoë");
  field->setCharacterLimit(0);
  field->setText("no limit at all, any length");
  EXPECT_EQ(field->text(), "no limit at all, any length");
  field->setText("two\nlines\t");
  EXPECT_EQ(field->text(), "twolines") << "one line: control characters are dropped";
}

TEST_F(InputFixture, KeyboardEditsAndEndsOnATapElsewhere) {
  int clicks = 0;
  button(canvas, "Ok", Vec2(0, -200), Vec2(100, 50), &clicks);
  ASSERT_TRUE(driver.tap("Canvas/Name"));
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(input().focusedInput(), field);
  // Fed straight to the input system instead of through typeText, so the edit stays open between
  // keys.
  input().textInput("Bob");
  input().backspace();
  input().textInput("é");
  // One backspace removes the whole two-byte é and leaves "Bo", not a stray byte.
  input().backspace();
  input().textInput("x");
  world.step(1 / 60.0f);
  EXPECT_EQ(field->text(), "Box");
  EXPECT_EQ(changes, (std::vector<std::string>{"Bob", "Bo", "Boé", "Bo", "Box"}));
  EXPECT_TRUE(ends.empty());

  // One tap does both jobs: it presses the button and ends the edit, which is reported once with
  // the final text.
  EXPECT_TRUE(driver.tap("Canvas/Ok"));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(input().focusedInput(), nullptr);
  EXPECT_EQ(ends, (std::vector<std::string>{"Box"}));
  input().textInput("ignored");
  world.step(1 / 60.0f);
  EXPECT_EQ(field->text(), "Box") << "no focus, no typing";
}

TEST_F(InputFixture, IntegerFieldKeepsOnlyAWholeNumber) {
  field->setContentType(ui::ContentType::IntegerNumber);
  // Only a leading minus counts; the letter, the second minus and the point are dropped and the
  // digits close up.
  field->setText("-12a3-4.5");
  EXPECT_EQ(field->text(), "-12345");
  field->setContentType(ui::ContentType::Alphanumeric);
  field->setText("R2-D2 unit");
  EXPECT_EQ(field->text(), "R2D2unit");
  field->interactable = false;
  EXPECT_FALSE(driver.tap("Canvas/Name"));
  EXPECT_FALSE(field->isFocused());
}

TEST_F(WidgetTest, ToggleFlipsOnTapAndShowsItsCheckmarkOnlyWhileOn) {
  GameObject* o = node(canvas, "Sound", Vec2(0.5f), Vec2(0), Vec2(60, 60));
  o->addComponent<ui::Image>();
  auto* toggle = o->addComponent<ui::Toggle>();
  auto* check = image(o, "Check", Vec2(0), Vec2(40, 40));
  toggle->checkmark = check;
  std::vector<bool> heard;
  toggle->onValueChanged.addListener([&](bool on) { heard.push_back(on); });
  // Looks for the checkmark's id in the collected draw list, so the test sees whether it would be
  // drawn, not just a flag.
  auto checkDrawn = [&] {
    for (const auto& d : ui::collectDrawList(world, Vec2(1280, 720)))
      if (d.source == check->gameObject().id()) return true;
    return false;
  };
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(checkDrawn());
  // The tap lands on the checkmark, a child without a toggle of its own, and reaches the toggle
  // above it.
  EXPECT_TRUE(driver.tap("Canvas/Sound/Check"));
  EXPECT_FALSE(driver.isOn("Canvas/Sound"));
  EXPECT_FALSE(checkDrawn());
  // Already off, so the listener hears nothing: heard holds just the two taps.
  toggle->setIsOn(false);
  driver.tap("Canvas/Sound");
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

}  // namespace
