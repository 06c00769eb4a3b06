// The front end's small parts: the single-instance base, the pulse, the scene-start loaders.
#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/scene/world.h"
#include "engine/ui/tween.h"
#include "game/frontend/scale_anim.h"
#include "game/frontend/scene_loaders.h"
#include "game/frontend/singleton.h"
#include "game/frontend/ui_manager.h"
#include "support/game_world.h"

namespace {

// No scene is loaded at first, so Instance() has nothing to find and must make an object, which
// then answers later calls. HasInstance() is asked before it because that question creates
// nothing.
TEST(Singleton, FindsTheSceneInstanceMakesOneWhenThereIsNoneAndAnswersNoneWhileQuitting) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  EXPECT_FALSE(game::UIManager::HasInstance());
  game::UIManager* made = game::UIManager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "UIManager");
  EXPECT_EQ(game::UIManager::Instance(), made);
  EXPECT_TRUE(game::UIManager::HasInstance());
  world.destroy(&made->gameObject());
  game.runFrames(1);
  EXPECT_TRUE(game::UIManager::IsDestroyed());

  // The menu scene's own is found, not made; a scene loaded again has a new one.
  ASSERT_TRUE(game.loadScene(1));
  game::UIManager* scene = game::UIManager::Instance();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->gameObject().name(), "UIRoot");
  const auto first = scene->id();  // the scene's objects go with the next load
  ASSERT_TRUE(world.scenes().loadScene(1));
  game::UIManager* again = game::UIManager::Instance();
  ASSERT_NE(again, nullptr);
  // Ids are compared, not pointers: the first manager is gone by now, and a new object may be
  // given the same address.
  EXPECT_NE(again->id(), first);

  // A quit request alone turns Instance() to null. The manager itself is untouched, so once the
  // request is cleared the same object answers again and none is made.
  engine::services::quit();
  EXPECT_EQ(game::UIManager::Instance(), nullptr);
  EXPECT_TRUE(game::UIManager::applicationIsQuitting);
  engine::services::clearQuitRequest();
  EXPECT_EQ(game::UIManager::Instance(), again);
  EXPECT_FALSE(game::UIManager::applicationIsQuitting);
}

// A holder that lives across scenes, as the general store's dispatcher does.
class Keeper : public engine::Behaviour, public game::Singleton<Keeper> {
 public:
  // Keeps what singletonAwake() answered, true for the first copy and false for a later one. The
  // test reads it with no frame in between, while the refused copy still exists.
  void awake() override { kept = singletonAwake(); }
  bool kept = false;
};

TEST(Singleton, ACarriedInstanceOutlivesItsSceneAndASecondCopyRemovesItself) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  ASSERT_TRUE(game.loadScene(0));
  Keeper* first = world.createObject("First")->addComponent<Keeper>();
  Keeper* second = world.createObject("Second")->addComponent<Keeper>();
  EXPECT_TRUE(first->kept);
  EXPECT_FALSE(second->kept);
  // Handles are needed because the second copy is gone after one frame. A handle then tests false,
  // where the raw pointer would dangle.
  engine::Handle<Keeper> firstHandle(first), secondHandle(second);
  game.runFrames(1);
  EXPECT_FALSE(secondHandle);
  ASSERT_TRUE(world.scenes().loadScene(1));
  EXPECT_TRUE(firstHandle);
  EXPECT_EQ(Keeper::Instance(), first);
}

TEST(ScaleAnim, PulsesTowardItsTargetAndBackAndLoopsWhileAsked) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  // Created inactive so that target, time and loop are set before the pulse starts; switching the
  // object on is what starts it.
  engine::GameObject* o = world.createInactiveObject("Pulse");
  auto* pulse = o->addComponent<game::ScaleAnim>();
  pulse->scaleTarget = {1.2f, 1.2f, 1.0f};
  pulse->time = 0.25f;
  pulse->loop = false;
  o->setActive(true);
  float largest = 1.0f;
  // At 60 frames a second this is 1.1 s, while four swings of 0.25 s take 1.0 s, so the pulse has
  // ended with a little to spare. The peak is sampled once a frame, hence a bound of 1.15 under
  // the target of 1.2.
  for (int i = 0; i < 66; ++i) {
    game.runFrames(1);
    largest = std::max(largest, o->localScale().x);
  }
  EXPECT_GT(largest, 1.15f);
  EXPECT_FLOAT_EQ(o->localScale().x, 1.0f) << "four swings end where it started";
  EXPECT_FALSE(world.system<engine::ui::Tweener>().isTweening(*o));

  // Switching off and on restarts the pulse with loop in force. 2.6 s is well past the 1.0 s a
  // single run lasts, and about 10.4 swings in, so the scale of 1 read after switching off comes
  // from the reset and not from a swing that happened to end.
  pulse->loop = true;
  o->setActive(false);
  o->setActive(true);
  game.runSeconds(2.6f);
  EXPECT_TRUE(world.system<engine::ui::Tweener>().isTweening(*o));
  o->setActive(false);
  EXPECT_FLOAT_EQ(o->localScale().x, 1.0f) << "switched off, it is back at rest";
}

TEST(SceneLoaders, LoadGameplayWaitsTwoSecondsAndTestLoadGoesToTheMenuAtOnce) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  ASSERT_TRUE(game.loadScene(0));
  world.createObject("Loader")->addComponent<game::LoadGameplay>();
  // 1.9 s and then 0.2 s more bracket the two-second wait: still scene 0 before it, scene 2 at 2.1
  // s.
  game.runSeconds(1.9f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 0);
  game.runSeconds(0.2f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 2);

  world.createObject("Loader")->addComponent<game::TestLoad>();
  game.runFrames(1);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

}  // namespace
