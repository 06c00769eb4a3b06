// The scripted driver over a HUD written as scene data: finding, reading and describing widgets.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "ui_fixture.h"

namespace {
using namespace ui_test;

// A canvas with a top strip holding a label and a locked button, plus an inactive, partly filled
// image. The last test finds and replaces pieces of this text literally, so the spelling and
// spacing of the alignment and fillAmount entries matter.
const char* kHud = R"({"object": {"name": "Hud",
  "behaviours": [{"type": "Canvas", "fields": {"sortingOrder": 2}}],
  "children": [
    {"name": "Top", "behaviours": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                           "sizeDelta": [0, 90]}},
      {"type": "HorizontalLayoutGroup", "fields": {"spacing": 20, "padding": {"left": 10, "top": 10},
                                                   "childAlignment": "UpperLeft"}}],
     "children": [
       {"name": "Kills", "behaviours": [
         {"type": "RectTransform", "fields": {"sizeDelta": [160, 60]}},
         {"type": "Text", "fields": {"text": "0", "fontSize": 32, "alignment": "MiddleRight",
                                     "color": "#ffcc00", "raycastTarget": false}}]},
       {"name": "Shield", "behaviours": [
         {"type": "RectTransform", "fields": {"sizeDelta": [70, 70]}},
         {"type": "Image", "fields": {"sprite": "shield"}},
         {"type": "Button", "fields": {"transition": "SpriteSwap", "pressedSprite": "shield_down",
                                       "disabledSprite": "shield_off", "interactable": false}}]}]},
    {"name": "Reload", "active": false, "behaviours": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -100], "sizeDelta": [64, 64]}},
      {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Radial360", "fillAmount": 0.4,
                                   "fillOrigin": 2, "fillClockwise": false}}]}]}})";

using DriverTest = UiFixture;

TEST_F(DriverTest, FindsAndReadsWidgetsBuiltFromSceneData) {
  // The inset of 8 given here comes back as 12 further down, once the screen is larger.
  world.system<ui::SpriteRegistry>().define("shield", Vec2(70, 70), engine::Vec4(8));
  GameObject* hud = engine::instantiate(world, nlohmann::json::parse(kHud), "hud.json");
  ASSERT_NE(hud, nullptr);

  // A bare name finds the same object as the full path, even two levels down.
  EXPECT_EQ(driver.find("Hud/Top/Kills"), driver.find("Kills"));
  EXPECT_EQ(driver.text("Kills"), "0");
  EXPECT_FALSE(driver.interactable("Hud/Top/Shield"));
  EXPECT_FALSE(driver.active("Hud/Reload"));
  EXPECT_FALSE(driver.activeSelf("Hud/Reload"));
  EXPECT_FLOAT_EQ(driver.fill("Hud/Reload"), 0.4f) << "readable while inactive";
  EXPECT_EQ(driver.screenRect("Hud/Reload"), std::nullopt) << "but not on screen";

  // The layout group put the shield after the label, 20 apart, 10 in from the top-left.
  EXPECT_EQ(driver.screenRect("Hud/Top/Kills")->min, Vec2(10, 10));
  // 10 of padding, 160 for the label's width and 20 of spacing give x = 190; the top padding gives
  // y = 10.
  EXPECT_EQ(driver.screenRect("Hud/Top/Shield")->min, Vec2(190, 10));

  // The label draws as written in the data; the locked shield shows its disabled picture.
  bool label = false, shield = false;
  // The flags record that both widgets were met; without them an empty draw list would pass, as
  // the checks inside the loop would never run.
  for (const auto& d : ui::collectDrawList(world, Vec2(1280, 720))) {
    if (d.kind == ui::DrawItem::Kind::Text) {
      label = true;
      EXPECT_EQ(d.text, "0");
      EXPECT_FLOAT_EQ(d.fontSize, 32);
      EXPECT_EQ(d.alignment, ui::TextAnchor::MiddleRight);
      // #ffcc00 is 255, 204, 0, and 204 / 255 = 0.8.
      EXPECT_EQ(d.color, (engine::Color{1, 0.8f, 0, 1}));
    } else if (d.source == driver.find("Shield")->id()) {
      shield = true;
      EXPECT_EQ(d.sprite, "shield_off");
    }
  }
  EXPECT_TRUE(label && shield);
  driver.find("Shield")->getComponent<ui::Button>()->interactable = true;
  // This screen is 1920 / 1280 = 1.5 times as wide as the first, so the inset of 8 becomes 12.
  for (const auto& d : ui::collectDrawList(world, Vec2(1920, 1080)))
    if (d.source == driver.find("Shield")->id()) {
      EXPECT_EQ(d.sprite, "shield") << "its own picture when it can be used";
      EXPECT_EQ(d.border, engine::Vec4(12)) << "9-slice insets in screen pixels";
    }

  driver.find("Reload")->setActive(true);
  // Taken after the button was unlocked and the image switched on, so the expected lines show the
  // current state and not what the data said.
  const std::string dump = driver.describe();
  EXPECT_NE(dump.find("Hud/Top/Kills [Text] \"0\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("Hud/Top/Shield [Button] interactable"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Hud/Reload [Image] value=0.4"), std::string::npos) << dump;
  const auto all = driver.widgets();
  // The label, the button and the filled image. The shield has both an Image and a Button but
  // counts once, and the canvas and the layout strip are not counted.
  EXPECT_EQ(all.size(), 3u);
}

// A lookup that fails gives false, an empty string or 0 and leaves a warning, so a script can
// carry on past a missing widget.
TEST_F(DriverTest, MissingWidgetsAreLoggedAndReadAsDefaults) {
  engine::LogCapture log;
  EXPECT_FALSE(driver.tap("Canvas/Nowhere"));
  EXPECT_EQ(driver.text("Nowhere"), "");
  EXPECT_FLOAT_EQ(driver.sliderValue("Nowhere"), 0.0f);
  // The filter includes the full path, so the two later misses on plain "Nowhere" do not add to
  // this count.
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "no object \"Canvas/Nowhere\""), 1);
}

TEST_F(DriverTest, BadWidgetDataIsRejectedWithItsPlace) {
  engine::LogCapture log;
  std::string doc = kHud;
  // 13 is the length of the search text with its two quotes. The new value is still valid JSON, so
  // the parse succeeds and the rejection has to come from reading the field.
  doc.replace(doc.find("\"MiddleRight\""), 13, "\"Sideways\"");
  EXPECT_EQ(engine::instantiate(world, nlohmann::json::parse(doc), "hud.json"), nullptr);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "fields/alignment: unknown value \"Sideways\""), 1);
  // Starts again from the intact text, so the second attempt has only its own fault.
  doc = kHud;
  // 17 characters cover the key, the colon, the space and 0.4. This fault sits in the last child,
  // after the whole top strip in the document, which makes the check for leftovers below a
  // stricter one.
  doc.replace(doc.find("\"fillAmount\": 0.4"), 17, "\"fillAmount\": 4");
  EXPECT_EQ(engine::instantiate(world, nlohmann::json::parse(doc), "hud.json"), nullptr);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "fields/fillAmount: value 4 is outside"), 1);
  EXPECT_EQ(world.find("Hud"), nullptr) << "nothing half-built is left behind";
}

}  // namespace
