// The touch layout file: the shipped one is complete and sane, and a broken one is named
// precisely and leaves the game without on-screen controls rather than crashing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/input/touch_controls.h"
#include "engine/input/touch_layout.h"
#include "engine/scene/data_file.h"
#include "support/temp_dir.h"

namespace {

using engine::TouchLayout;
using json = nlohmann::json;

// Checks that the shipped touch layout is complete and keeps its controls apart, and that faulty
// layout data is reported at the right place. Some tests pass JSON straight to TouchLayout::parse,
// which throws DataError on a fault; others go through the data file, where a default-built
// TouchControls turns a fault into logged errors and an empty layout. Data files are cached across
// tests, so tests that read the file clear the cache first. The last test also moves the asset
// root and has to put it back.
TEST(TouchLayoutTest, ShippedLayoutLoadsCleanlyAndCoversEveryControlTheGameReads) {
  engine::clearDataFileCache();
  engine::LogCapture logs;
  const TouchLayout layout = TouchLayout::load();
  EXPECT_EQ(logs.count(engine::LogLevel::Warning), 0);

  // Sets, because only presence matters: two entries may drive the same button or key.
  std::set<engine::Button> buttons;
  std::set<engine::Key> keys;
  // An entry drives a button or a key, so both are optional and tested before use.
  for (const auto& b : layout.buttons) {
    if (b.button) buttons.insert(*b.button);
    if (b.key) keys.insert(*b.key);
  }
  // Walks the whole enum by value, so a Button added without an on-screen control fails here.
  for (std::size_t i = 0; i < engine::kButtonCount; ++i)
    EXPECT_TRUE(buttons.count(static_cast<engine::Button>(i))) << engine::buttonName(static_cast<engine::Button>(i));
  EXPECT_TRUE(keys.count(engine::Key::K));
  EXPECT_TRUE(keys.count(engine::Key::LeftBracket));
}

TEST(TouchLayoutTest, ShippedButtonsDoNotOverlapEachOtherOrTheStick) {
  engine::clearDataFileCache();
  // On the widest and the narrowest phone shapes, in screen pixels.
  for (engine::Vec2 screen : {engine::Vec2(1280, 720), engine::Vec2(2520, 1080), engine::Vec2(1024, 768)}) {
    engine::TouchControls touch;
    touch.setScreenSize(screen.x, screen.y);
    const auto& c = touch.controls();
    // Compares each pair once. Controls are circles, so they are apart when their centres are at
    // least the sum of the radii away: radii 80 and 100 need 180 pixels. No finger is down, so the
    // stick is measured at its rest place.
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = i + 1; j < c.size(); ++j)
        EXPECT_GE(glm::length(c[i].center - c[j].center), c[i].radius + c[j].radius)
            << c[i].name << " and " << c[j].name << " at " << screen.x << "x" << screen.y;
  }
}

// The valid base that the fault cases break in one place. It must parse cleanly, or those cases
// would report a fault other than their own, and they rely on buttons[0] driving a button.
json minimalLayout() {
  return json::parse(R"({
    "stick": {"anchor": "left", "rest": [200, 500], "radius": 100},
    "buttons": [{"name": "fire", "button": "Fire1", "anchor": "right", "position": [150, 500], "radius": 80}]
  })");
}

TEST(TouchLayoutTest, MinimalLayoutTakesDefaultsForWhatItLeavesOut) {
  const TouchLayout l = TouchLayout::parse(minimalLayout(), "t.json");
  EXPECT_EQ(l.reference, engine::Vec2(1280, 720));
  EXPECT_FLOAT_EQ(l.split, 0.5f);
  ASSERT_TRUE(l.stick);
  // Compared with a default-built TouchStick, so this follows a change of the default, while
  // reference and split above are pinned to literal values.
  EXPECT_FLOAT_EQ(l.stick->deadZone, engine::TouchStick{}.deadZone);
  ASSERT_EQ(l.buttons.size(), 1u);
  EXPECT_EQ(l.buttons[0].button, engine::Button::Fire1);
  EXPECT_FALSE(l.buttons[0].toggle);
  EXPECT_EQ(l.buttons[0].anchor, engine::TouchAnchor::Right);
}

TEST(TouchLayoutTest, FaultsNameTheFileAndThePointer) {
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    // Where the fault must be reported, as a JSON pointer into the document.
    const char* pointer;
    const char* message;
  };
  const Case cases[] = {
      {"misspelt setting", [](json& j) { j["lookPerPixle"] = 1; }, "/lookPerPixle", "unknown member"},
      {"no stick", [](json& j) { j.erase("stick"); }, "/", "missing \"stick\""},
      {"buttons not a list", [](json& j) { j["buttons"] = 3; }, "/buttons", "(a list)"},
      {"unknown button", [](json& j) { j["buttons"][0]["button"] = "Fire3"; }, "/buttons/0/button", "Fire3"},
      {"unknown key",
       [](json& j) {
         // The button has to go first, since having both a button and a key is a fault of its own.
         j["buttons"][0].erase("button");
         j["buttons"][0]["key"] = "Q2";
       },
       "/buttons/0/key", "Q2"},
      {"button and key", [](json& j) { j["buttons"][0]["key"] = "K"; }, "/buttons/0", "exactly one"},
      {"neither button nor key", [](json& j) { j["buttons"][0].erase("button"); }, "/buttons/0", "exactly one"},
      {"radius zero", [](json& j) { j["buttons"][0]["radius"] = 0; }, "/buttons/0/radius", "outside [1, 360]"},
      {"radius a string", [](json& j) { j["stick"]["radius"] = "big"; }, "/stick/radius", "expected a number"},
      {"off the canvas",
       [](json& j) {
         // The base gives no reference size, so the canvas is the default 1280 by 720: 150 fits
         // across, but 900 is below the bottom edge.
         j["buttons"][0]["position"] = json::array({150, 900});
       },
       "/buttons/0/position", "outside"},
      {"position not a pair", [](json& j) { j["stick"]["rest"] = json::array({1}); }, "/stick/rest", "[x, y]"},
      {"bad anchor", [](json& j) { j["buttons"][0]["anchor"] = "top"; }, "/buttons/0/anchor", "\"top\""},
      {"bad mode", [](json& j) { j["buttons"][0]["mode"] = "tap"; }, "/buttons/0/mode", "\"tap\""},
      {"dead zone too large", [](json& j) { j["stick"]["deadZone"] = 1.5; }, "/stick/deadZone", "outside"},
      {"split at the edge", [](json& j) { j["split"] = 1.0; }, "/split", "outside"},
      {"looks not a flag", [](json& j) { j["buttons"][0]["looks"] = "yes"; }, "/buttons/0/looks", "true or false"},
      {"clear on a hold button", [](json& j) { j["buttons"][0]["clearOnStickRelease"] = true; },
       "/buttons/0/clearOnStickRelease", "toggle"},
      {"a HUD place that drives a button", [](json& j) { j["buttons"][0]["hud"] = true; }, "/buttons/0", "drives no"},
      {"a HUD place that toggles",
       [](json& j) {
         // Without the button, the mode is what is left to object to; a HUD place that drives a
         // button is the case above.
         j["buttons"][0].erase("button");
         j["buttons"][0]["hud"] = true;
         j["buttons"][0]["mode"] = "toggle";
       },
       "/buttons/0", "no \"mode\""},
      {"duplicate name", [](json& j) { j["buttons"].push_back(j["buttons"][0]); }, "/buttons/1/name", "second"},
      {"keep-clear not a list", [](json& j) { j["keepClear"] = 1; }, "/keepClear", "(a list)"},
      {"keep-clear area off the canvas",
       [](json& j) {
         // Only the y of 800 is wrong, being past the canvas height of 720.
         j["keepClear"] =
             json::parse(R"([{"name": "Bar", "anchor": "left", "position": [100, 800], "size": [50, 20]}])");
       },
       "/keepClear/0/position", "outside"},
      {"keep-clear area of no size",
       [](json& j) {
         // A width of zero is enough to refuse the area, though its height of 20 is fine.
         j["keepClear"] = json::parse(R"([{"name": "Bar", "anchor": "left", "position": [100, 40], "size": [0, 20]}])");
       },
       "/keepClear/0/size", "a size within"},
      {"keep-clear area without a name",
       [](json& j) {
         j["keepClear"] = json::parse(R"([{"anchor": "left", "position": [100, 40], "size": [50, 20]}])");
       },
       "/keepClear/0", "missing \"name\""},
      {"not an object", [](json& j) { j = json::array(); }, "/", "expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh document for each case, so faults do not pile up.
    json doc = minimalLayout();
    c.breakIt(doc);
    try {
      TouchLayout::parse(doc, "data/touch_layout.json");
      // Reached only when parse did not throw. The failure is recorded without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_EQ(e.file(), "data/touch_layout.json");
      // The pointer to the whole document is an empty string, which the table writes as "/".
      EXPECT_EQ(e.pointer().empty() ? std::string("/") : e.pointer(), c.pointer);
      // Looks for a fragment, so the rest of the wording may change freely.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(TouchLayoutTest, BrokenOrMissingFileIsReportedAndLeavesNoControls) {
  testing_support::TempDir dir;
  // An ofstream does not create directories, so data must exist before the first case writes into
  // it.
  std::filesystem::create_directories(dir / "data");
  struct Case {
    const char* contents;  // null: no file
    const char* message;
  };
  // The third text is well-formed JSON, but 3E366 is beyond the largest double, about 1.8E308. The
  // last case has no text, so it removes the file the third one wrote.
  const Case cases[] = {
      {"{\"stick\": ", "data/touch_layout.json: /stick: malformed JSON"},
      {"{\"buttons\": [], \"stick\": {\"anchor\": \"middle\"}}", "data/touch_layout.json: /stick/anchor: "},
      {"{\"split\": 3E366}", "data/touch_layout.json: /split: number out of range"},
      {nullptr, "data/touch_layout.json: /: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The temporary stream closes at the end of its statement, so the text is on disk before
    // TouchControls reads it.
    if (c.contents)
      std::ofstream(dir / "data/touch_layout.json") << c.contents;
    else
      std::filesystem::remove(dir / "data/touch_layout.json");
    engine::setAssetRoot(dir.path());
    // Every case uses the same file name, so without this a result cached from an earlier case
    // could be served.
    engine::clearDataFileCache();
    engine::LogCapture logs;
    engine::TouchControls touch;
    // One error gives the place and cause, the other the consequence, and each must appear exactly
    // once.
    EXPECT_EQ(logs.count(engine::LogLevel::Error, c.message), 1);
    EXPECT_EQ(logs.count(engine::LogLevel::Error, "no on-screen controls"), 1);
    EXPECT_TRUE(touch.layout().empty());
    EXPECT_TRUE(touch.controls().empty());
    // Touches on a screen without controls do nothing, and nothing breaks.
    touch.setScreenSize(1280, 720);
    touch.touchDown(1, 200, 500);
    touch.touchMove(1, 260, 400);
    touch.touchDown(2, 1100, 500);
    touch.touchUp(1, 260, 400);
    // Finger 2 was never lifted, so a count of zero shows that touches are not tracked at all
    // here, rather than tracked and let go.
    EXPECT_EQ(touch.fingerCount(), 0);
    EXPECT_EQ(touch.stickValue(), engine::Vec2(0.0f));
  }
  // The asset root and the cache outlive this test; left alone, later tests would look for their
  // data in the temporary directory.
  engine::setAssetRoot({});
  engine::clearDataFileCache();
}

}  // namespace
