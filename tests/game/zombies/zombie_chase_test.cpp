// Zombies on the move: the chase round the wall to the player, the strike at close range
// through the attack animation's blow, the switching between chase and attack, bonus
// zombies walking their spawn heading out of the area, and a crowd that stays on the mesh.
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/rigidbody.h"
#include "game/zombies/destroy_zombie.h"
#include "zombie_arena.h"

namespace zombie_test {
namespace {

class ZombieChase : public ZombieTest {
 protected:
  // Measured in three dimensions, so the height of the player's origin above the zombie's counts
  // as well.
  float distanceToPlayer(GameObject* z) { return glm::distance(z->position(), player->position()); }
  int animState(GameObject* z) { return animator(z)->getInteger("animState"); }
};

TEST_F(ZombieChase, GoesRoundTheWallAndStrikesWithTheWaveManagersDamage) {
  struct Case {
    const char* kind;
    float range;
    bool boss;
  };
  // The range is the distance within which the attack begins; the boss flag picks both the
  // expected damage and whether the blow vibrates.
  const Case cases[] = {{"walker", 2.0f, false}, {"runner", 2.0f, false}, {"brute", 4.0f, true}, {"pilot", 2.0f, true}};
  buildSession({2, 0.1f, 5});
  frames(30);  // the player lands
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The zombie and the player share x = 2, and the wall runs on to x = 5, so the straight way is
    // blocked and the path has to go round the east end.
    GameObject* z = spawn(c.kind, {2, 0, -5});
    const engine::Handle<GameObject> alive(z);
    const float before = pc->hitpoints;
    const int shakes = vibrations;
    Vec3 prev = z->position();
    float attackDistance = -1.0f;
    int frame = 0;
    // Stops on the first frame that costs hit points, so a single blow is measured, or gives up
    // after 3600 frames.
    for (; frame < 60 * 60 && pc->hitpoints == before; ++frame) {
      frames(1);
      ASSERT_TRUE(alive);
      const Vec3 p = z->position();
      // Tests the whole step from the last position, because comparing points alone would miss a
      // jump over the 0.4 m wall within one frame.
      ASSERT_FALSE(crosses(prev, p, kWall)) << "frame " << frame << " walked through the wall";
      prev = p;
      if (attackDistance < 0.0f && enemy(z)->attacking) {
        attackDistance = distanceToPlayer(z);
        EXPECT_EQ(animState(z), enemy(z)->thirdAnim);
      }
    }
    ASSERT_LT(frame, 60 * 60) << "never struck";
    EXPECT_GT(frame, 60) << "it had a way to go";
    ASSERT_GT(attackDistance, 0.0f);
    EXPECT_LT(attackDistance, c.range);
    // For a walker this asks for a start between 1.4 and 2 units, for the brute between 3.4 and 4.
    EXPECT_GT(attackDistance, c.range - 0.6f) << "it started its attack as it came in range";
    const float expected = c.boss ? wm->bossDamage : wm->simpleZombieDamage;
    EXPECT_FLOAT_EQ(before - pc->hitpoints, expected) << "one blow";
    EXPECT_EQ(vibrations - shakes, c.boss ? 1 : 0) << "bosses shake the phone with their blow";
    EXPECT_EQ(animator(z)->currentStateName(), "Attack");
    engine::AudioSource* voice = z->getComponent<engine::AudioSource>();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->playingClip(), nullptr);
    EXPECT_EQ(voice->playingClip()->name(), "zombie_attack");
    EXPECT_FALSE(voice->loop);
    // Removed before the next case, whose hit points must drop from its own zombie's blow.
    world.destroyImmediate(z);
  }
}

TEST_F(ZombieChase, OrdinaryZombieAttacksWithinTwoUnitsAndChasesAgainBeyond) {
  buildSession({0, 0.1f, 8});
  frames(30);
  const Vec3 stand = player->position();
  GameObject* z = spawn("walker", stand - Vec3(0, stand.y, 1.9f));
  frames(1);
  ASSERT_LT(distanceToPlayer(z), 2.0f);
  EXPECT_TRUE(enemy(z)->attacking);
  EXPECT_EQ(animState(z), 3);

  // Staying close: one attack that keeps swinging, every blow for the wave manager's damage.
  const float before = pc->hitpoints;
  seconds(3.5f);
  EXPECT_TRUE(enemy(z)->attacking);
  const float lost = before - pc->hitpoints;
  // Rounds the loss to whole blows, 13 lost being 2 blows of 6.5; the last check below then
  // rejects a loss that is no multiple.
  const int blows = static_cast<int>(std::lround(lost / wm->simpleZombieDamage));
  EXPECT_GE(blows, 2);
  EXPECT_FLOAT_EQ(lost, blows * wm->simpleZombieDamage);

  // A step back out of reach: the chase again, at its walking value, and once it has closed
  // the gap a new attack.
  const Vec3 at = z->position();
  // Standing 2.1 units ahead of the zombie puts the player just past the reach of 2, with the
  // height between them kept, so the chase has only about 0.1 to close.
  movePlayer(at + z->forward() * 2.1f + Vec3(0, player->position().y - at.y, 0));
  frames(1);
  EXPECT_FALSE(enemy(z)->attacking);
  EXPECT_EQ(animState(z), 0);
  int frame = 0;
  while (!enemy(z)->attacking && frame < 120) {
    frames(1);
    ++frame;
  }
  EXPECT_LT(frame, 120);
  EXPECT_EQ(animState(z), 3);
  EXPECT_GT(flat(z->position(), at), 0.1f - 0.02f) << "walked the missing tenth";
  EXPECT_LT(distanceToPlayer(z), 2.0f);
}

TEST_F(ZombieChase, BruteSwingsFromFourUnitsAndFollowsAPlayerWhoGetsAway) {
  buildSession({0, 0.1f, 8});
  frames(30);
  // 3.9 units is inside the brute's reach of 4 but outside the 2 of the other kinds, so an attack
  // on the next frame shows that its own range is used.
  GameObject* z = spawn("brute", Vec3(0, 0, 8 - 3.9f));
  frames(1);
  EXPECT_TRUE(enemy(z)->attacking);
  seconds(4.0f);
  EXPECT_GE(vibrations, 1);
  EXPECT_EQ(animator(z)->currentStateName(), "Attack");

  // The player runs off: the brute chases instead of slamming the air and hurting them
  // from across the yard.
  movePlayer({10, player->position().y, 10});
  frames(1);
  EXPECT_FALSE(enemy(z)->attacking);
  EXPECT_EQ(animState(z), enemy(z)->secondAnim);
  // Hit points and vibrations are read a second after the switch, so the two seconds that follow
  // measure the chase alone.
  seconds(1.0f);
  const float hp = pc->hitpoints;
  const int shakes = vibrations;
  const float gap = distanceToPlayer(z);
  seconds(2.0f);
  EXPECT_EQ(pc->hitpoints, hp) << "no blow lands from afar";
  EXPECT_EQ(vibrations, shakes);
  EXPECT_LT(distanceToPlayer(z), gap) << "coming after the player";
}

TEST_F(ZombieChase, TheDelayedChaseOrderDoesNotCallOffAnAttack) {
  buildSession({0, 0.1f, 8});
  frames(30);
  GameObject* z = spawn("runner", player->position() - Vec3(0, player->position().y, 1.5f));
  const float before = pc->hitpoints;
  seconds(enemy(z)->initialWaitTime + 1.5f);
  EXPECT_TRUE(enemy(z)->attacking);
  EXPECT_EQ(animState(z), 3);
  EXPECT_EQ(animator(z)->currentStateName(), "Attack");
  // Two blows cost 13; the 0.01 is room for rounding, so exactly two pass.
  EXPECT_LT(pc->hitpoints, before - 2 * wm->simpleZombieDamage + 0.01f) << "still landing blows";
}

TEST_F(ZombieChase, BonusZombiesKeepTheirHeadingAndLeaveThroughTheTrigger) {
  buildSession({-10, 0.1f, -10}, /*levelType=*/1);
  GameObject* exit = world.createObject("Exit");
  exit->setPosition({12, 1, 8});
  // The trigger spans x = 11.5 to 12.5 and z = 4 to 12, across the path of a runner that keeps to
  // z = 8.
  auto* volume = exit->addComponent<engine::BoxCollider>();
  volume->isTrigger = true;
  volume->size = Vec3(1, 2, 8);
  exit->addComponent<game::DestroyZombie>();

  GameObject* z = spawn("runner", {-10, 0, 8}, 90.0f);  // facing +X
  const engine::Handle<GameObject> alive(z);
  // Set by hand because the runner came from the test, not the wave manager; its removal has to
  // bring the count back to 0.
  wm->bonusZombieSpawned = 1;
  const int inScene = wm->zombies_in_scene;
  frames(2);
  EXPECT_FALSE(enemy(z)->lookPlayer);
  int frame = 0;
  // The handle is checked before z is touched and the frame runs last, since that frame may
  // destroy the zombie.
  for (; frame < 60 * 20 && alive; ++frame) {
    EXPECT_GT(z->forward().x, 0.999f) << "frame " << frame;
    EXPECT_NEAR(z->position().z, 8.0f, 0.05f) << "straight on";
    frames(1);
  }
  EXPECT_FALSE(alive) << "removed at the edge of the area";
  EXPECT_GT(frame, 60 * 5) << "it walked there";
  EXPECT_EQ(wm->bonusZombieSpawned, 0);
  EXPECT_EQ(wm->zombiesKilled, 0) << "leaving is no kill";
  EXPECT_EQ(wm->zombies_in_scene, inScene) << "and no death";
  EXPECT_EQ(stored(game::Achievements::zombiesKilledKey), 0);
}

TEST_F(ZombieChase, TwentyFiveZombiesChasingForTenSecondsStayOnTheMesh) {
  buildSession({0, 0.1f, 8});
  frames(30);
  const char* kinds[] = {"walker", "runner", "walker", "runner", "brute", "pilot"};
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 25; ++i) {
    // Rows on both sides of the wall; the player stays north of it, so the south rows must go round.
    const float x = -13.0f + static_cast<float>(i % 5) * 3.5f;
    // Rows of five alternate: z = -2, 2, -6, 6 and -10, which puts 15 zombies south of the wall
    // and 10 north of it.
    const float z = (i / 5 % 2 == 0 ? -1.0f : 1.0f) * (2.0f + static_cast<float>(i / 10) * 4.0f);
    crowd.push_back(spawn(kinds[i % 6], {x, 0, z}, static_cast<float>(i * 47 % 360)));
  }
  std::vector<Vec3> prev;
  for (GameObject* z : crowd) prev.push_back(z->position());
  const engine::Vec3 probe(0.05f, 1.0f, 0.05f);
  for (int frame = 0; frame < 600; ++frame) {
    // The player circles once in the 600 frames, 3 units round (0, 8), so z stays between 5 and
    // 11, north of the wall.
    const float a = static_cast<float>(frame) / 600.0f * 6.2831853f;
    movePlayer({3.0f * std::cos(a), player->position().y, 8.0f + 3.0f * std::sin(a)});
    frames(1);
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      GameObject* z = crowd[i];
      const Vec3 p = z->position();
      ASSERT_FALSE(crosses(prev[i], p, kWall)) << "zombie " << i << " frame " << frame;
      // Searches just 0.05 sideways but 1 up and down, so a zombie off the mesh finds nothing
      // while a height difference is tolerated.
      const auto onMesh = nav().nearestPoint(p, probe);
      ASSERT_TRUE(onMesh.has_value()) << "zombie " << i << " frame " << frame << " off the mesh";
      ASSERT_LT(flat(*onMesh, p), 0.02f) << "zombie " << i << " frame " << frame;
      ASSERT_LT(std::max(std::abs(p.x), std::abs(p.z)), kHalf) << "zombie " << i;
      prev[i] = p;
    }
  }
  int roundTheWall = 0;
  for (int i = 0; i < 25; ++i)
    if (i / 5 % 2 == 0 && crowd[static_cast<std::size_t>(i)]->position().z > 0.5f) ++roundTheWall;
  EXPECT_GE(roundTheWall, 2) << "the quick ones from the south side came round the wall";
}

}  // namespace
}  // namespace zombie_test
