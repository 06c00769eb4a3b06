// The one lookup of the player: the object with the controller and its two look controls,
// the tagged object in a scene without the controller, and nothing when there is no player.
#include "game/player/find_player.h"

#include <gtest/gtest.h>

#include "player_fixture.h"

namespace player_test {
namespace {

TEST_F(PlayerTest, FindPlayerGivesTheControllersObjectAndItsLookControls) {
  // Tagged like the player but without its behaviours, and made first: the controller wins.
  engine::GameObject* decoy = world.createObject("Decoy");
  decoy->setTag("Player");
  spawn(kOpen);
  frames(1);

  const game::PlayerParts found = game::findPlayer(world);
  ASSERT_TRUE(found);
  EXPECT_EQ(found.object, player);
  EXPECT_EQ(found.body, pc);
  EXPECT_EQ(found.yawLook, body);
  EXPECT_EQ(found.pitchLook, look) << "the vertical look on the camera below the player";

  player->setActive(false);
  const game::PlayerParts hidden = game::findPlayer(world);
  EXPECT_EQ(hidden.object, decoy) << "a switched-off player is not found";
  EXPECT_EQ(hidden.body, nullptr);
}

TEST(FindPlayer, WithoutTheControllerTheTaggedObjectElseNothing) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  EXPECT_FALSE(game::findPlayer(world)) << "an empty scene has no player";

  world.createObject("Crate");
  engine::GameObject* tagged = world.createObject("Stand-in");
  tagged->setTag("Player");
  auto* pitch = world.createObject("Eyes", tagged)->addComponent<game::camerarotate>();
  const game::PlayerParts found = game::findPlayer(world);
  EXPECT_EQ(found.object, tagged);
  EXPECT_EQ(found.body, nullptr);
  EXPECT_EQ(found.yawLook, nullptr);
  EXPECT_EQ(found.pitchLook, pitch);
}

}  // namespace
}  // namespace player_test
