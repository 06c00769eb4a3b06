// Ray casts and sphere overlaps: what they hit, in what order, and what the filters leave out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::Collider;
using engine::QueryTriggers;
using engine::RaycastHit;

// Slack for distances, points and normals from ray casts. It is far smaller than the gaps the
// tests tell apart, such as a 4.4 range against a face at 4.5.
constexpr float kTol = 2e-3f;

// Adds nothing to the base; it gives these tests their own suite name. Many of them query right
// after placing or changing a collider, with no step in between, so a query has to take in pending
// changes itself.
class QueryTest : public PhysicsTest {};

TEST_F(QueryTest, RayHitsTheNearerOfTwoBoxesAndNothingBeyondItsRange) {
  GameObject* near = box("Near", Vec3(0, 0, 5), Vec3(1));
  GameObject* far = box("Far", Vec3(0, 0, 10), Vec3(1));
  near->setTag("metal");

  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, near);
  EXPECT_EQ(hit.collider, near->getComponent<engine::BoxCollider>());
  EXPECT_EQ(hit.collider->tag(), "metal");
  EXPECT_EQ(hit.rigidbody, nullptr);
  // The box is centred on z = 5 and 1 deep, so its near face is at 4.5. Distances are measured to
  // the surface and not to the centre.
  EXPECT_NEAR(hit.distance, 4.5f, kTol);
  EXPECT_NEAR(hit.point.z, 4.5f, kTol);
  EXPECT_NEAR(hit.normal.z, -1.0f, kTol);

  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 4.4f, hit)) << "the near face is 4.5 away";
  // The direction need not be unit length; the distance is still in world units.
  ASSERT_TRUE(physics.raycast(Vec3(0, 0, 7), Vec3(0, 0, 3), 10.0f, hit));
  // The ray starts at z = 7, past the near box, and the far box begins at 9.5. The result must be
  // 2.5; a distance counted in lengths of the direction vector would be 2.5 / 3, about 0.83.
  EXPECT_EQ(hit.gameObject, far);
  EXPECT_NEAR(hit.distance, 2.5f, kTol);
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, -1), 100.0f, hit)) << "nothing behind the origin";
}

TEST_F(QueryTest, LayerMasksLeaveOutLayersAndDefaultMaskSkipsIgnoreRaycast) {
  GameObject* near = box("Near", Vec3(0, 0, 5), Vec3(1));
  GameObject* far = box("Far", Vec3(0, 0, 10), Vec3(1));
  near->setLayer(8);
  RaycastHit hit;
  // A mask names the layers to hit, so the complement of one bit means everything but layer 8. The
  // near box is then passed through and does not block the ray.
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, ~engine::layerBit(8)));
  EXPECT_EQ(hit.gameObject, far);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, engine::layerBit(8)));
  EXPECT_EQ(hit.gameObject, near);
  // Neither box is on layer 9, so the ray finds nothing even though both lie in its path.
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, engine::layerBit(9)));

  // A layer change takes effect for the next query.
  near->setLayer(engine::kIgnoreRaycastLayer);
  // With no mask given, the default one applies and leaves out the layer the near box has just
  // been put on. The same ray with kAllLayers below finds it again.
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, far);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, engine::kAllLayers));
  EXPECT_EQ(hit.gameObject, near);
}

TEST_F(QueryTest, TriggersAreSeenOnlyWhenAsked) {
  GameObject* volume = box("Volume", Vec3(0, 0, 5), Vec3(1));
  volume->getComponent<engine::BoxCollider>()->isTrigger = true;
  GameObject* wall = box("Wall", Vec3(0, 0, 10), Vec3(1));
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, wall);
  ASSERT_TRUE(
      physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, engine::kDefaultRaycastLayers, QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject, volume);
  // The list form follows the same rule as the single ray: without QueryTriggers::Collide, the
  // volume is left out and only the wall counts.
  EXPECT_EQ(physics.raycastAll(Vec3(0), Vec3(0, 0, 1), 100.0f).size(), 1u);
  EXPECT_EQ(physics.raycastAll(Vec3(0), Vec3(0, 0, 1), 100.0f, engine::kAllLayers, QueryTriggers::Collide).size(), 2u);
}

TEST_F(QueryTest, RaycastAllGivesOneHitPerColliderNearestFirst) {
  // Made out of order, and one body of two boxes, so neither creation order nor objects
  // decide the result.
  box("C", Vec3(0, 0, 12), Vec3(1));
  box("A", Vec3(0, 0, 3), Vec3(1));
  GameObject* body = world.createObject("Body");
  body->setPosition(Vec3(0, 0, 7));
  auto* rb = body->addComponent<engine::Rigidbody>();
  rb->isKinematic = true;
  // The position is in world space even with a parent, so B1 and B2 lie 1 before and 1 behind the
  // body's centre at z = 7.
  box("B1", Vec3(0, 0, 6), Vec3(1), body);
  box("B2", Vec3(0, 0, 8), Vec3(1), body);

  const auto hits = physics.raycastAll(Vec3(0), Vec3(0, 0, 1), 100.0f);
  ASSERT_EQ(hits.size(), 4u);
  const char* names[] = {"A", "B1", "B2", "C"};
  const float distances[] = {2.5f, 5.5f, 7.5f, 11.5f};
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].gameObject->name(), names[i]);
    EXPECT_NEAR(hits[i].distance, distances[i], kTol);
  }
  // A hit names the child that was struck as its object, but the Rigidbody comes from the parent.
  // That is why B1 and B2 are two hits with the same body.
  EXPECT_EQ(hits[1].rigidbody, rb);
  EXPECT_EQ(hits[2].rigidbody, rb);
  EXPECT_EQ(hits[0].rigidbody, nullptr);
}

TEST_F(QueryTest, BodyChildrenAreHitOneByOneWithTheirOwnLayers) {
  GameObject* body = world.createObject("Zombie");
  body->setPosition(Vec3(0, 0, 5));
  auto* rb = body->addComponent<engine::Rigidbody>();
  rb->isKinematic = true;
  GameObject* head = box("Head", Vec3(0, 0, 4), Vec3(0.5f), body);
  GameObject* torso = box("Torso", Vec3(0, 0, 6), Vec3(1), body);
  // The layer and tag are set on the child alone. Masking out layer 9 must therefore remove the
  // head but leave the torso of the same body in the ray's way.
  head->setLayer(9);
  head->setTag("head");
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, head);
  EXPECT_EQ(hit.collider->tag(), "head");
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.collider->attachedRigidbody(), rb);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit, ~engine::layerBit(9)));
  EXPECT_EQ(hit.gameObject, torso);
  EXPECT_NEAR(hit.distance, 5.5f, kTol);
}

TEST_F(QueryTest, ALoneColliderOnAnAnimatedBoneOfABodyIsHitWhereTheBoneIs) {
  GameObject* body = world.createObject("Zombie");
  body->addComponent<engine::Rigidbody>()->isKinematic = true;
  GameObject* arm = box("Arm", Vec3(0, 1, 0), Vec3(0.3f), body);
  // Lets the world take in the body with the arm at its first place. The move that follows is then
  // a change to a known collider, not part of its creation.
  steps(1);
  arm->setLocalPosition(Vec3(2, 1, 0));  // the animation swung it out
  RaycastHit hit;
  // No step has run since the arm moved, so the query itself must pick up the new local pose.
  ASSERT_TRUE(physics.raycast(Vec3(2, 1, -5), Vec3(0, 0, 1), 10.0f, hit));
  EXPECT_EQ(hit.gameObject, arm);
  steps(1);
  body->setPosition(Vec3(0, 0, 3));
  EXPECT_FALSE(physics.raycast(Vec3(2, 1, -5), Vec3(0, 0, 1), 4.5f, hit)) << "it moved with the body";
  ASSERT_TRUE(physics.raycast(Vec3(2, 1, -5), Vec3(0, 0, 1), 10.0f, hit));
  // The arm is now centred on z = 3, which is 8 from the ray's start at z = -5. Half its 0.3 depth
  // comes off, giving 7.85. Again, no step follows the body's move.
  EXPECT_NEAR(hit.distance, 8.0f - 0.15f, kTol);
}

// A hit zone whose bone is handed from one body to another, directly or through its
// parent bone, is hit as part of the new body, and where that body now is, though the
// bone itself did not change its own pose.
TEST_F(QueryTest, AHitZoneHandedToAnotherBodyGoesWithIt) {
  auto makeBody = [&](const char* name, const Vec3& at) {
    GameObject* o = world.createObject(name);
    o->setPosition(at);
    o->addComponent<engine::Rigidbody>()->isKinematic = true;
    // The torso sits at the body's own x, well away from the rays at x = 3 and x = 13, so those
    // can only meet the hand.
    box(std::string(name) + "Torso", at + Vec3(0, 0, 1), Vec3(1), o);
    return o;
  };
  GameObject* a = makeBody("A", Vec3(0, 0, 5));
  GameObject* b = makeBody("B", Vec3(10, 0, 5));
  GameObject* arm = world.createObject("Arm", a);
  arm->setLocalPosition(Vec3(3, 0, 0));
  // The hand lies on the arm's origin, at world (3, 0, 5). The collider is thus two levels below
  // the body, with a plain bone in between.
  GameObject* hand = box("Hand", Vec3(3, 0, 5), Vec3(0.4f), arm);
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), 20.0f, hit));
  ASSERT_EQ(hit.gameObject, hand);
  EXPECT_EQ(hit.rigidbody, a->getComponent<engine::Rigidbody>());

  // Only the arm gets a new parent. The hand keeps both its parent and its local pose, so the
  // change of body has to be noticed from further up the chain. In the world it jumps from x = 3
  // to x = 13.
  arm->setParent(b, false);  // the arm keeps its local pose: 3 m right of B
  steps(1);
  ASSERT_TRUE(physics.raycast(Vec3(13, 0, 0), Vec3(0, 0, 1), 20.0f, hit));
  EXPECT_EQ(hit.gameObject, hand);
  EXPECT_EQ(hit.rigidbody, b->getComponent<engine::Rigidbody>());
  // Moving B shows which body now carries the hand. Its near face must go to 8 - 0.2 = 7.8,
  // whereas a hand still tied to A would not follow.
  b->setPosition(Vec3(10, 0, 8));
  steps(1);
  ASSERT_TRUE(physics.raycast(Vec3(13, 0, 0), Vec3(0, 0, 1), 20.0f, hit));
  EXPECT_EQ(hit.gameObject, hand);
  EXPECT_NEAR(hit.distance, 8.0f - 0.2f, kTol);
  EXPECT_EQ(hit.rigidbody, b->getComponent<engine::Rigidbody>());
}

TEST_F(QueryTest, RayStartingInsideAColliderPassesOutOfIt) {
  // The weapon's ray starts inside the player's own capsule.
  engine::CharacterController* cc = player(Vec3(0));
  GameObject* target = box("Target", Vec3(0, 1.5f, 5), Vec3(1));
  box("Shell", Vec3(0, 1.5f, 0), Vec3(2));
  RaycastHit hit;
  // The start point is inside both the capsule and the shell, which spans z from -1 to 1. Neither
  // may be reported, not even where the ray leaves it, so the target is the first hit.
  ASSERT_TRUE(physics.raycast(Vec3(0, 1.5f, 0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, target);
  // From outside, the capsule is hit like anything else (below the shell, on its bottom cap).
  ASSERT_TRUE(physics.raycast(Vec3(-5, 0.2f, 0), Vec3(1, 0, 0), 10.0f, hit));
  EXPECT_EQ(hit.collider, cc);
  // The bottom cap is a sphere of radius 0.5 centred at y = 0.5. At y = 0.2 the ray passes 0.3
  // below that centre, where the half width is sqrt(0.25 - 0.09) = 0.4. The shell begins at y =
  // 0.5, so it is not in the way.
  EXPECT_NEAR(hit.distance, 5.0f - 0.4f, kTol);
}

TEST_F(QueryTest, QueriesFollowMovedDisabledAndDestroyedColliders) {
  GameObject* a = box("A", Vec3(0, 0, 5), Vec3(1));
  GameObject* b = box("B", Vec3(0, 0, 10), Vec3(1));
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, a);

  a->setPosition(Vec3(3, 0, 5));  // out of the ray's way
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, b);
  // A second ray through the new place shows that the box really moved and did not just vanish
  // from the old one.
  ASSERT_TRUE(physics.raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, a);

  a->setPosition(Vec3(0, 0, 5));
  // Box A stands in front of B again, so a hit on B proves that the disabled collider is skipped.
  a->getComponent<engine::BoxCollider>()->setEnabled(false);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, b);
  a->getComponent<engine::BoxCollider>()->setEnabled(true);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, a);

  a->getComponent<engine::BoxCollider>()->size = Vec3(1, 1, 4);  // grows toward the origin
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  // Depth 4 around z = 5 spans 3 to 7. Changing the size of a live collider must be enough, with
  // no call to rebuild it.
  EXPECT_NEAR(hit.distance, 3.0f, kTol);

  a->setActive(false);
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, b);
  world.destroy(b);
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  // A still exists but is inactive, and B is destroyed. The count takes in neither, so switching
  // an object off removes its colliders from the physics world.
  EXPECT_EQ(physics.colliderCount(), 0u);
}

TEST_F(QueryTest, ScaledAndRotatedCollidersAreHitWhereTheyAre) {
  GameObject* a = box("A", Vec3(0, 0, 10), Vec3(1));
  a->setLocalScale(Vec3(1, 1, 4));  // the near face moves from z = 9.5 to z = 8
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_NEAR(hit.distance, 8.0f, kTol);
  // Lying along z, a capsule 4 long reaches 2 toward the ray origin.
  GameObject* c = world.createObject("Capsule");
  c->setPosition(Vec3(5, 0, 10));
  auto* cap = c->addComponent<engine::CapsuleCollider>();
  // The height includes the two round caps. Half of 4 is 2, so the tip of the turned capsule is at
  // z = 8, as the distance below confirms.
  cap->height = 4.0f;
  c->setEulerAngles(Vec3(90, 0, 0));  // the capsule's Y axis now lies along the world's z
  ASSERT_TRUE(physics.raycast(Vec3(5, 0, 0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_EQ(hit.gameObject, c);
  EXPECT_NEAR(hit.distance, 8.0f, kTol);
  cap->direction = 0;  // along the object's x: now across the ray, only the radius shows
  ASSERT_TRUE(physics.raycast(Vec3(5, 0, 0), Vec3(0, 0, 1), 100.0f, hit));
  // The object is turned about its x axis, which leaves that axis where it was. The capsule now
  // lies across the ray and only its radius of 0.5 comes off the 10.
  EXPECT_NEAR(hit.distance, 9.5f, kTol);
}

TEST_F(QueryTest, MeshCollidersAreHitOnEitherSide) {
  GameObject* o = world.createObject("Ground");
  auto* mesh = o->addComponent<engine::MeshCollider>();
  // Two triangles form a 10 by 10 square at y = 0, both wound so that their normal points up. The
  // rays at x = z = 1 meet the diagonal they share, so a hit also shows there is no gap along that
  // edge.
  mesh->setMesh({Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(5, 0, 5), Vec3(-5, 0, 5)}, {0, 2, 1, 0, 3, 2});
  // The box goes into the same collider as the triangles. Its top is at y = 2, and it stands well
  // outside the square so that no ray meets both.
  mesh->addBox(Vec3(20, 1, 0), Vec3(2));
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(1, 3, 1), Vec3(0, -1, 0), 10.0f, hit));
  EXPECT_NEAR(hit.distance, 3.0f, kTol);
  EXPECT_NEAR(hit.normal.y, 1.0f, kTol);
  ASSERT_TRUE(physics.raycast(Vec3(1, -3, 1), Vec3(0, 1, 0), 10.0f, hit));
  EXPECT_NEAR(hit.normal.y, -1.0f, kTol) << "the normal faces the ray";
  ASSERT_TRUE(physics.raycast(Vec3(20, 5, 0), Vec3(0, -1, 0), 10.0f, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, kTol) << "the box's top";
  o->setPosition(Vec3(0, -1, 0));
  ASSERT_TRUE(physics.raycast(Vec3(1, 3, 1), Vec3(0, -1, 0), 10.0f, hit));
  EXPECT_NEAR(hit.distance, 4.0f, kTol);
}

TEST_F(QueryTest, SphereOverlapReturnsExactlyTheCollidersThatReachIntoIt) {
  // Sphere of radius 2 at the origin. The cases left out are placed so that their bounds
  // reach into the sphere's bounds: only the exact shape test tells them apart.
  struct Case {
    const char* name;
    bool inside;
  };
  std::vector<Case> cases;
  auto place = [&](GameObject* o, bool inside) { cases.push_back({o->name().c_str(), inside}); };
  // Reaches in to 3.4 - 1.5 = 1.9, just under the query's radius of 2. The other cases that belong
  // inside are similarly close.
  place(sphere("TouchingSphere", Vec3(3.4f, 0, 0), 1.5f), true);
  place(sphere("FarSphere", Vec3(2.5f, 2.5f, 0), 1.5f), false);  // 2.04 away
  place(box("FaceBox", Vec3(0, -2.4f, 0), Vec3(1)), true);
  place(box("CornerBox", Vec3(2.1f, 2.1f, 0), Vec3(1)), false);  // nearest corner 2.26 away
  {
    GameObject* o = world.createObject("NearCapsule");
    o->setPosition(Vec3(0, 2.3f, 0));
    // Direction 2 lays the capsule along z. At a height of 2.3 with radius 0.5, its underside is
    // 1.8 from the origin.
    o->addComponent<engine::CapsuleCollider>()->direction = 2;
    place(o, true);
    GameObject* p = world.createObject("FarCapsule");
    p->setPosition(Vec3(0, 2.3f, 3.0f));
    auto* c = p->addComponent<engine::CapsuleCollider>();
    c->direction = 2;
    c->height = 3.0f;  // nearest end cap centre at (0, 2.3, 2): 3.05 away, minus 0.5
    place(p, false);
  }
  {
    GameObject* o = world.createObject("Ground");
    o->setPosition(Vec3(0, -1.9f, 0));
    // One large triangle 1.9 below the origin, with all its corners more than 9 away. It is found
    // only if the distance is taken to the surface and not to the corners.
    o->addComponent<engine::MeshCollider>()->setMesh({Vec3(-9, 0, -9), Vec3(9, 0, -9), Vec3(0, 0, 9)}, {0, 1, 2});
    place(o, true);
  }
  GameObject* volume = sphere("Volume", Vec3(0), 0.5f);
  volume->getComponent<engine::SphereCollider>()->isTrigger = true;
  GameObject* other = sphere("OtherLayer", Vec3(0.5f, 0, 0), 0.5f);
  other->setLayer(12);

  // Results go into a set because the test does not care about their order. Objects of equal name
  // would merge, so each one here has its own.
  auto names = [](const std::vector<Collider*>& cs) {
    std::set<std::string> out;
    for (Collider* c : cs) out.insert(c->gameObject().name());
    return out;
  };
  std::set<std::string> expected;
  for (const Case& c : cases)
    if (c.inside) expected.insert(c.name);
  expected.insert("OtherLayer");
  // The volume is at the very centre of the query, yet it is not expected, since triggers are left
  // out unless asked for.
  EXPECT_EQ(names(physics.overlapSphere(Vec3(0), 2.0f)), expected);

  expected.erase("OtherLayer");
  EXPECT_EQ(names(physics.overlapSphere(Vec3(0), 2.0f, ~engine::layerBit(12))), expected);
  // Asking for triggers adds the volume, while the mask still keeps layer 12 out. The two filters
  // work independently.
  expected.insert("Volume");
  EXPECT_EQ(names(physics.overlapSphere(Vec3(0), 2.0f, ~engine::layerBit(12), QueryTriggers::Collide)), expected);
}

TEST_F(QueryTest, SphereOverlapSeesEachChildOfABody) {
  GameObject* body = world.createObject("Zombie");
  body->addComponent<engine::Rigidbody>()->isKinematic = true;
  box("Head", Vec3(0, 2, 0), Vec3(0.4f), body);
  box("Legs", Vec3(0, 0, 0), Vec3(0.4f), body);
  // The sphere reaches down to y = 2 and the head's top is at 2.2. The legs end at 0.2, so finding
  // one child must not bring in the rest of the body.
  const auto found = physics.overlapSphere(Vec3(0, 3, 0), 1.0f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject().name(), "Head");
  EXPECT_EQ(physics.overlapSphere(Vec3(0, 1, 0), 5.0f).size(), 2u);
}

TEST_F(QueryTest, MalformedQueriesHitNothing) {
  // This box lies in the path of a proper ray along z, so the misses below come from the bad
  // arguments and not from an empty world.
  box("A", Vec3(0, 0, 5), Vec3(1));
  RaycastHit hit;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A direction of zero length cannot be normalised, so it has to count as a miss before any
  // division by its length.
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0), 100.0f, hit));
  EXPECT_FALSE(physics.raycast(Vec3(nan, 0, 0), Vec3(0, 0, 1), 100.0f, hit));
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, nan), 100.0f, hit));
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, 1), -1.0f, hit));
  // NaN compares false with everything, so a plain test for a negative range would let it through.
  // It needs a check of its own.
  EXPECT_FALSE(physics.raycast(Vec3(0), Vec3(0, 0, 1), nan, hit));
  EXPECT_TRUE(physics.raycast(Vec3(0), Vec3(0, 0, 1), inf, hit)) << "an endless ray is a long one";
  EXPECT_TRUE(physics.raycastAll(Vec3(0), Vec3(0), 10.0f).empty());
  // The centre is inside the box, so only the negative radius can make the result empty.
  EXPECT_TRUE(physics.overlapSphere(Vec3(0, 0, 5), -1.0f).empty());
  EXPECT_TRUE(physics.overlapSphere(Vec3(nan), 1.0f).empty());
}

}  // namespace
}  // namespace physics_test

#include "engine/core/debug_draw.h"

namespace physics_test {
namespace {

TEST_F(QueryTest, DebugViewOutlinesEveryColliderOnlyWhenOn) {
  box("Box", Vec3(0, 0, 0), Vec3(2, 4, 6));
  sphere("Ball", Vec3(5, 0, 0), 1.0f);
  world.createObject("Pill")->addComponent<engine::CapsuleCollider>();
  player(Vec3(-5, 0, 0));
  world.step(1.0f / 60);
  // The view is off unless switched on, and a step must then leave no lines. The switch and the
  // line list are not tied to a world, so earlier tests must have left them off and empty.
  EXPECT_TRUE(engine::debug_draw::lines().empty());

  engine::debug_draw::setEnabled(true);
  // Starts from an empty list, so that the count below comes from this one step.
  engine::debug_draw::clear();
  world.step(1.0f / 60);
  const auto lines = engine::debug_draw::lines();
  // Switched off before the checks. The fresh world of the next test would not reset it, and its
  // lines would go on piling up there.
  engine::debug_draw::setEnabled(false);
  // A box is 12 edges; a sphere 3 rings of 16; a capsule two spheres and 4 sides.
  EXPECT_EQ(lines.size(), 12u + 48u + 2 * (2 * 48u + 4u));
  float maxZ = 0.0f;
  // Looks at both ends of every line. The box reaches z = 3, half of its depth of 6, and the round
  // shapes stay within 1, so the largest value can only come from the box.
  for (const auto& l : lines) maxZ = std::max({maxZ, l.from.z, l.to.z});
  EXPECT_NEAR(maxZ, 3.0f, 1e-4f) << "the box's far face";
}

}  // namespace
}  // namespace physics_test
