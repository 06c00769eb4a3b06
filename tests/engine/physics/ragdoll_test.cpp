// Ragdolls: bodies on bone objects joined by CharacterJoint, posed by copying a living
// body's bones, switched from kinematic to dynamic and left to fall.
#include <cmath>
#include <string>

#include "engine/scene/scene_loader.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::CharacterJoint;
using engine::Rigidbody;

// The angle of a rotation, in degrees.
float angleOf(const Quat& q) {
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::normalize(q).w))) * engine::kRadToDeg;
}

// Hips -> Spine -> Head, each bone a body, each joint's anchor where the bones meet.
nlohmann::json ragdollTemplate(bool kinematic, float swing) {
  auto bone = [&](const std::string& name, std::vector<float> at, nlohmann::json collider, nlohmann::json joint,
                  nlohmann::json children) {
    nlohmann::json behaviours = {{{"type", "Rigidbody"}, {"fields", {{"mass", 3}, {"isKinematic", kinematic}}}},
                                 collider};
    if (!joint.is_null()) behaviours.push_back(joint);
    return nlohmann::json{{"name", name}, {"position", at}, {"behaviours", behaviours}, {"children", children}};
  };
  auto joint = [&](const std::string& connected) {
    return nlohmann::json{{"type", "CharacterJoint"},
                          {"fields",
                           {{"connectedBody", connected},
                            {"anchor", {0, -0.2, 0}},
                            {"swing1Limit", swing},
                            {"swing2Limit", swing},
                            {"lowTwistLimit", -10},
                            {"highTwistLimit", 10}}}};
  };
  const nlohmann::json box = {{"type", "BoxCollider"}, {"fields", {{"size", {0.4, 0.35, 0.25}}}}};
  const nlohmann::json head = {{"type", "SphereCollider"}, {"fields", {{"radius", 0.15}}}};
  return {{"object",
           {{"name", "Ragdoll"},
            {"children",
             {bone("Hips", {0, 1, 0}, box, nullptr,
                   {bone("Spine", {0, 0.4, 0}, box, joint("Hips"),
                         {bone("Head", {0, 0.4, 0}, head, joint("Hips/Spine"), nlohmann::json::array())})})}}}}};
}

// The game's pose copy: world pose of each source bone onto its namesake, recursively.
void copyPose(const GameObject& src, GameObject& dst) {
  dst.setPositionAndRotation(src.position(), src.rotation());
  for (GameObject* child : dst.children())
    for (GameObject* s : src.children())
      if (s->name() == child->name()) {
        copyPose(*s, *child);
        break;
      }
}

class RagdollTest : public PhysicsTest {
 protected:
  // Where a joint's anchor is as seen from the connected body, for checking they stay together.
  struct Link {
    CharacterJoint* joint;
    GameObject* other;
    Vec3 anchorOnOther;  // in the other bone's frame
  };
  Link link(CharacterJoint* j) {
    GameObject* other = &j->connectedBody->gameObject();
    return {j, other, other->inverseTransformPoint(j->worldAnchor())};
  }
  float gap(const Link& l) { return glm::length(l.joint->worldAnchor() - l.other->transformPoint(l.anchorOnOther)); }
};

TEST_F(RagdollTest, ThreeBodiesFallOverAndStayJoined) {
  floor();
  GameObject* hips = box("Hips", Vec3(0, 1.5f, 0), Vec3(0.4f, 0.35f, 0.25f));
  GameObject* spine = box("Spine", Vec3(0, 1.9f, 0), Vec3(0.4f, 0.35f, 0.25f), hips);
  GameObject* head = sphere("Head", Vec3(0, 2.3f, 0), 0.15f);
  head->setParent(spine);
  for (GameObject* bone : {hips, spine, head}) bone->addComponent<Rigidbody>()->mass = 3.0f;
  auto* spineJoint = spine->addComponent<CharacterJoint>();
  spineJoint->connectedBody = hips->getComponent<Rigidbody>();
  spineJoint->anchor = Vec3(0, -0.2f, 0);
  auto* headJoint = head->addComponent<CharacterJoint>();
  headJoint->connectedBody = spine->getComponent<Rigidbody>();
  headJoint->anchor = Vec3(0, -0.2f, 0);
  const Link links[] = {link(spineJoint), link(headJoint)};

  head->getComponent<Rigidbody>()->addForce(Vec3(6, 0, 0), engine::ForceMode::Impulse);
  float worst = 0.0f;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    for (const Link& l : links) worst = std::max(worst, gap(l));
  }
  EXPECT_LT(worst, 0.05f) << "the bones never came apart";
  EXPECT_LT(head->position().y, 1.0f) << "fallen over";
  EXPECT_LT(hips->position().y, 0.45f) << "lying on the floor";
  EXPECT_GT(hips->position().y, 0.1f) << "not through it";
  // The joints kept their bones within the limits (40 degrees, 70 of twist) of the rest pose.
  EXPECT_LT(angleOf(glm::inverse(spine->rotation()) * head->rotation()), 80.0f);
}

TEST_F(RagdollTest, TemplatePosedFromALivingBodyThenSwitchedToDynamic) {
  floor();
  // The living body: same bone names, standing 5 along x, leaning forward, head bent far
  // beyond the ragdoll's limits.
  GameObject* root = world.createObject("Zombie");
  root->setPosition(Vec3(5, 0, 0));
  GameObject* hips = world.createObject("Hips", root);
  hips->setLocalPosition(Vec3(0, 1, 0));
  hips->setLocalEulerAngles(Vec3(20, 0, 0));
  GameObject* spine = world.createObject("Spine", hips);
  spine->setLocalPosition(Vec3(0, 0.4f, 0));
  GameObject* head = world.createObject("Head", spine);
  head->setLocalPosition(Vec3(0, 0.4f, 0));
  head->setLocalEulerAngles(Vec3(0, 0, 70));
  world.createObject("Tail", hips);  // no namesake in the ragdoll: ignored

  GameObject* ragdoll = engine::instantiate(world, ragdollTemplate(true, 20.0f), "ragdoll", root->position());
  ASSERT_NE(ragdoll, nullptr);
  copyPose(*root, *ragdoll);
  GameObject* rHips = ragdoll->findChild("Hips");
  GameObject* rHead = ragdoll->findChild("Hips/Spine/Head");
  ASSERT_NE(rHead, nullptr);
  steps(5);
  EXPECT_NEAR(glm::length(rHead->position() - head->position()), 0.0f, 1e-4f) << "kinematic: holds the copied pose";

  for (Rigidbody* rb : ragdoll->getComponentsInChildren<Rigidbody>()) rb->isKinematic = false;
  physics.setGravity(Vec3(0));  // only the joints act
  steps(1);
  EXPECT_NEAR(glm::length(rHips->position() - hips->position()), 0.0f, 0.02f) << "starts from the copied pose";
  steps(100);
  // The head is pulled back to within its 20 degree swing of the template's rest pose, not
  // the copied one.
  GameObject* rSpine = ragdoll->findChild("Hips/Spine");
  EXPECT_LT(angleOf(glm::inverse(rSpine->rotation()) * rHead->rotation()), 30.0f);

  physics.setGravity(Vec3(0, -9.81f, 0));
  steps(150);
  EXPECT_LT(rHips->position().y, 0.5f) << "then it falls";
  EXPECT_NEAR(rHips->position().x, 5.0f, 1.5f);
}

TEST_F(RagdollTest, KinematicBonesFollowTheirAnimatedObjects) {
  GameObject* ragdoll = engine::instantiate(world, ragdollTemplate(true, 40.0f), "ragdoll", Vec3(0));
  ASSERT_NE(ragdoll, nullptr);
  GameObject* spine = ragdoll->findChild("Hips/Spine");
  steps(2);
  spine->setLocalPosition(Vec3(0.8f, 0.4f, 0));  // an animation moved the bone
  engine::RaycastHit hit;
  ASSERT_TRUE(physics.raycast(Vec3(0.8f, 1.4f, -5), Vec3(0, 0, 1), 10.0f, hit));
  EXPECT_EQ(hit.gameObject, spine);
  steps(10);
  EXPECT_NEAR(spine->localPosition().x, 0.8f, 1e-5f) << "kinematic bones are not moved by their joints";
}

}  // namespace
}  // namespace physics_test
