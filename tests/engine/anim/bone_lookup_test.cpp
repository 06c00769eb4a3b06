// The bones a playing clip found are written without asking the object table again until
// some object ends: then every bone is looked up once more. An ended bone is skipped, the
// others go on, and objects made afterwards (which may take the freed memory) are left alone.
#include <gtest/gtest.h>

#include <vector>

#include "anim_fixture.h"
#include "engine/anim/animation.h"

namespace {

using anim_test::AnimFixture;
using anim_test::pitchOf;

constexpr const char* kSwing = R"({"clips": {
  "swing": {"length": 1, "loop": true, "tracks": {
    "A": {"rotation": [[0, [0, 0, 0]], [0.5, [40, 0, 0]], [1, [0, 0, 0]]]},
    "B": {"rotation": [[0, [0, 0, 0]], [0.5, [-30, 0, 0]], [1, [0, 0, 0]]]}}}}})";

TEST_F(AnimFixture, EndedBoneIsNotWrittenAndNewObjectsAreLeftAlone) {
  write("data/anim/swing.json", kSwing);
  engine::GameObject* rig = world.createObject("Rig");
  engine::GameObject* a = world.createObject("A", rig);
  engine::GameObject* b = world.createObject("B", rig);
  auto* anim = rig->addComponent<engine::Animation>();
  anim->clips = {"data/anim/swing.json"};
  world.step(0.05f);
  ASSERT_TRUE(anim->play("swing"));
  world.run(3, 0.05f);
  EXPECT_GT(pitchOf(*a), 1.0f);
  ASSERT_LT(pitchOf(*b), -1.0f);

  struct Case {
    const char* what;
    bool endFirst;  // end the bone before the frame, or an unrelated object
  } cases[] = {{"an unrelated object ends", false}, {"a bone ends", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.endFirst) {
      world.destroyImmediate(a);
    } else {
      world.destroyImmediate(world.createObject("Spark"));
    }
    // Objects made now may take the freed memory; none of them is a bone.
    std::vector<engine::GameObject*> made;
    for (int i = 0; i < 8; ++i) {
      made.push_back(world.createObject("Made"));
      made.back()->setLocalRotation(engine::Quat(1, 0, 0, 0));
    }
    const float before = pitchOf(*b);
    world.run(2, 0.05f);
    EXPECT_NE(pitchOf(*b), before) << "the bone left keeps playing";
    for (engine::GameObject* o : made) {
      EXPECT_EQ(o->localRotation(), engine::Quat(1, 0, 0, 0)) << "an object that is not a bone was written";
      world.destroyImmediate(o);
    }
  }
}

}  // namespace
