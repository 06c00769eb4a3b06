// Play input behind a modal panel, and key shortcuts of on-screen buttons.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/key_shortcut.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/world.h"
#include "engine/ui/modal.h"
#include "engine/ui/selectable.h"

namespace {

using engine::Key;

// Checks which input still gets through while a modal panel is active, and which keyed buttons
// answer their key. The fixture adds a ScriptedInput source to the world's Input system; a test
// changes the script, steps the world, then reads Input or a click counter. The members depend on
// each other in declaration order: input comes from world, and script from input.
struct ModalInputTest : ::testing::Test {
  engine::World world{1};
  engine::Input& input = world.system<engine::Input>();
  engine::ScriptedInput& script = input.addSource<engine::ScriptedInput>();

  engine::GameObject* modalPanel(const char* name) {
    // Starts inactive, so the Modal blocks no input until a test calls setActive(true).
    engine::GameObject* o = world.createInactiveObject(name);
    o->addComponent<engine::ui::Modal>();
    return o;
  }
  // A button with a key, counting its clicks.
  engine::GameObject* keyedButton(const char* name, const char* key, int& clicks,
                                  engine::GameObject* parent = nullptr) {
    engine::GameObject* o = world.createObject(name, parent);
    // The listener holds a reference to clicks, so the counter must outlive every step that could
    // click the button.
    o->addComponent<engine::ui::Button>()->onClick.addListener([&clicks] { ++clicks; });
    o->addComponent<engine::KeyShortcut>()->key = key;
    return o;
  }
  // Runs two frames, one with the key down and one with it up, so pressing the same key again
  // counts as a new press.
  void press(Key k) {
    script.holdKey(k);
    world.step(1.0f / 60);
    script.releaseKey(k);
    world.step(1.0f / 60);
  }
};

TEST_F(ModalInputTest, NothingButEscapeReachesPlayWhileAModalShows) {
  engine::GameObject* panel = modalPanel("Pause");
  script.setAxis("Vertical", 1.0f);
  script.setAxis("Mouse X", 3.0f);
  script.hold("Fire1");
  script.holdKey(Key::K);
  script.holdKey(Key::Escape);
  world.step(1.0f / 60);
  // Baseline: these read true before the panel opens, so the false readings below come from the
  // panel.
  EXPECT_TRUE(input.getButton("Fire1"));
  EXPECT_TRUE(input.getKey(Key::K));

  panel->setActive(true);
  world.step(1.0f / 60);
  EXPECT_TRUE(engine::ui::modalShown(world));
  EXPECT_FALSE(input.getButton("Fire1"));
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_FALSE(input.getKey(Key::K));
  EXPECT_TRUE(input.getKey(Key::Escape));

  // Closed, or gone with its object: play input is back.
  panel->setActive(false);
  world.step(1.0f / 60);
  // The script never let go of Fire1, yet its return reads as a new press.
  EXPECT_TRUE(input.getButtonDown("Fire1"));
  panel->setActive(true);
  world.step(1.0f / 60);
  // Destroyed while still active, so the block has to end without a setActive(false).
  world.destroy(panel);
  world.step(1.0f / 60);
  world.step(1.0f / 60);
  EXPECT_FALSE(engine::ui::modalShown(world));
  EXPECT_TRUE(input.getButton("Fire1"));
}

TEST_F(ModalInputTest, AKeyClicksItsButtonAndOnlyTheOpenPanelsButtonsAnswer) {
  int pauses = 0, resumes = 0, shields = 0;
  keyedButton("PauseButton", "Escape", pauses);
  engine::GameObject* shield = keyedButton("ShieldButton", "H", shields);
  engine::GameObject* panel = modalPanel("PausePanel");
  keyedButton("Resume", "Escape", resumes, panel);
  // Pause opens the panel from its click, in the frame of the press.
  world.find("PauseButton")->getComponent<engine::ui::Button>()->onClick.addListener([&] { panel->setActive(true); });

  press(Key::H);
  EXPECT_EQ(shields, 1);
  press(Key::Escape);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 0) << "the press that opened the panel also closed it";
  press(Key::H);
  EXPECT_EQ(shields, 1) << "a button behind the open panel answered its key";
  press(Key::Escape);
  EXPECT_EQ(resumes, 1);
  // PauseButton shares the Escape key but now sits behind the panel, so its count stays at 1.
  EXPECT_EQ(pauses, 1);

  // A button that could not take a tap does not take its key either.
  panel->setActive(false);
  shield->getComponent<engine::ui::Button>()->interactable = false;
  press(Key::H);
  EXPECT_EQ(shields, 1);
}

}  // namespace
