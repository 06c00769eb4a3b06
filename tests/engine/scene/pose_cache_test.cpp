// The world pose caches: whatever was read (and cached) below an object, a later change of
// that object must reach it. Invalidation stops at a subtree that is already wholly dirty,
// which is only sound while a clean child always has a clean parent, roots included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/world.h"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// Root -> Bone -> Tip, with a turn, a scale and an offset on every level.
struct Chain {
  GameObject* root;
  GameObject* bone;
  GameObject* tip;
  explicit Chain(engine::World& world, const std::string& name) {
    root = world.createObject(name);
    bone = world.createObject(name + "Bone", root);
    tip = world.createObject(name + "Tip", bone);
    root->setLocalPosition({1, 2, 3});
    root->setLocalRotation(engine::eulerDegrees({0, 30, 0}));
    root->setLocalScale({2, 2, 2});
    bone->setLocalPosition({0, 1, 0});
    bone->setLocalRotation(engine::eulerDegrees({20, 0, 0}));
    tip->setLocalPosition({0, 0, 0.5f});
    tip->setLocalScale({1, 3, 1});
  }
};

void expectSamePose(const GameObject& got, const GameObject& want, const std::string& what) {
  const Vec3 p = got.position(), wp = want.position();
  const Quat r = got.rotation(), wr = want.rotation();
  const Vec3 s = got.lossyScale(), ws = want.lossyScale();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p[i], wp[i], 1e-5) << what << ": position";
    EXPECT_NEAR(s[i], ws[i], 1e-5) << what << ": scale";
  }
  EXPECT_NEAR(std::abs(glm::dot(r, wr)), 1.0f, 1e-6) << what << ": rotation";
}

TEST(PoseCache, AChangeReachesWhatWasCachedBelowWhateverWasRead) {
  const std::function<void(const GameObject&)> readers[] = {
      [](const GameObject& o) { (void)o.rotation(); },
      [](const GameObject& o) { (void)o.lossyScale(); },
      [](const GameObject& o) { (void)o.position(); },
      [](const GameObject& o) { (void)o.poseVersion(); },
  };
  const char* readerNames[] = {"rotation", "scale", "position", "version"};
  const std::function<void(Chain&)> changes[] = {
      [](Chain& c) {
        c.root->setLocalRotation(engine::eulerDegrees({0, -75, 10}));
      },
      [](Chain& c) {
        c.root->setLocalScale({0.5f, 1, 4});
      },
      [](Chain& c) {
        c.root->setLocalPosition({-4, 0, 9});
      },
      [](Chain& c) {
        c.root->setPositionAndRotation({3, 3, 3}, engine::eulerDegrees({0, 90, 0}));
      },
      [](Chain& c) {
        c.bone->setLocalPose({0, 2, 0}, glm::normalize(Quat(0.8f, 0, 0.6f, 0)));
      },
  };
  for (std::size_t r = 0; r < std::size(readers); ++r)
    for (std::size_t k = 0; k < std::size(changes); ++k)
      for (int twice = 0; twice < 2; ++twice) {
        const std::string what =
            std::string(readerNames[r]) + " read, change " + std::to_string(k) + (twice ? ", changed twice" : "");
        engine::World world;
        Chain cached(world, "Cached");
        // Only the tip is read, so the root's own caches stay as they were made (dirty).
        readers[r](*cached.tip);
        const std::uint64_t before = cached.tip->poseVersion();
        changes[k](cached);
        if (twice) {
          // A second change while the subtree is wholly dirty again may stop at once.
          readers[r](*cached.tip);
          changes[k](cached);
          cached.root->setLocalPosition(cached.root->localPosition() + Vec3(0, 1, 0));
        }
        EXPECT_GT(cached.tip->poseVersion(), before) << what;
        Chain fresh(world, "Fresh");
        changes[k](fresh);
        if (twice) {
          changes[k](fresh);
          fresh.root->setLocalPosition(fresh.root->localPosition() + Vec3(0, 1, 0));
        }
        expectSamePose(*cached.tip, *fresh.tip, what);
        expectSamePose(*cached.bone, *fresh.bone, what);
      }
}

TEST(PoseCache, SetLocalPoseIsOneChangeAndNoneWhenNothingMoves) {
  engine::World world;
  Chain c(world, "C");
  const Vec3 p = c.bone->localPosition();
  const Quat q = c.bone->localRotation();
  const std::uint64_t v0 = c.tip->poseVersion();
  c.bone->setLocalPose(p, q);
  EXPECT_EQ(c.tip->poseVersion(), v0) << "the same pose, bit for bit, is no change";

  const Quat turned = glm::normalize(Quat(0.6f, 0.8f, 0, 0));
  c.bone->setLocalPose(p, turned);
  const std::uint64_t v1 = c.tip->poseVersion();
  EXPECT_GT(v1, v0);
  EXPECT_EQ(c.bone->localRotation(), turned);
  EXPECT_EQ(c.bone->localPosition(), p);
  const Vec3 moved = p + Vec3(0, 0, 1);
  c.bone->setLocalPose(moved, turned);
  EXPECT_GT(c.tip->poseVersion(), v1) << "a position alone is a change too";
  EXPECT_EQ(c.bone->localPosition(), moved);
  // Both at once match the two setters one after the other.
  Chain other(world, "O");
  other.bone->setLocalPosition(moved);
  other.bone->setLocalRotation(turned);
  expectSamePose(*c.tip, *other.tip, "setLocalPose against the setters");
  // Negative zero is not the same bits as zero: stored, so later maths sees what was given.
  const Vec3 negativeZero(-0.0f, moved.y, moved.z);
  c.bone->setLocalPose(Vec3(0.0f, moved.y, moved.z), turned);
  const std::uint64_t v2 = c.tip->poseVersion();
  c.bone->setLocalPose(negativeZero, turned);
  EXPECT_GT(c.tip->poseVersion(), v2);
  EXPECT_TRUE(std::signbit(c.bone->localPosition().x));
}

// An invalidation looks only at the children that filled a cache, known by their place among
// their siblings: places move when a child leaves, and more than 32 children share bits.
TEST(PoseCache, AChangeReachesEveryReadChildAsChildrenComeAndGo) {
  struct Case {
    const char* what;
    int children;
    int read;      // the child that is read before the change
    int removed;   // a child taken out after the read (-1: none)
    bool destroy;  // taken out by destroying it, else moved under another parent
  } cases[] = {
      {"no child leaves", 5, 3, -1, false},
      {"an earlier child is destroyed", 5, 3, 1, true},
      {"an earlier child moves away", 5, 4, 0, false},
      {"a later child leaves", 5, 1, 3, true},
      {"the read child is the 35th of 40", 40, 34, -1, false},
      {"beyond 32 children, an earlier one leaves", 40, 34, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World world;
    auto build = [&](const std::string& name) {
      GameObject* root = world.createObject(name);
      root->setLocalRotation(engine::eulerDegrees({0, 30, 0}));
      std::vector<GameObject*> kids;
      for (int i = 0; i < c.children; ++i) {
        kids.push_back(world.createObject(name + std::to_string(i), root));
        kids.back()->setLocalPosition({static_cast<float>(i), 1, 0});
      }
      return std::make_pair(root, kids);
    };
    auto [root, kids] = build("Cached");
    GameObject* elsewhere = world.createObject("Elsewhere");
    // Every child read once (all clean), then the root changed (all dirty again), then only
    // one read: only that child's place is marked.
    for (GameObject* k : kids) (void)k->position();
    root->setLocalPosition({0, 0, 1});
    (void)kids[static_cast<std::size_t>(c.read)]->position();
    if (c.removed >= 0) {
      GameObject* gone = kids[static_cast<std::size_t>(c.removed)];
      if (c.destroy)
        world.destroyImmediate(gone);
      else
        gone->setParent(elsewhere, false);
    }
    // A change and a read after the places moved: the child marks its new place.
    root->setLocalPosition({0, 0, 2});
    (void)kids[static_cast<std::size_t>(c.read)]->position();
    root->setLocalPose({5, 0, -2}, engine::eulerDegrees({0, -60, 0}));
    auto [freshRoot, fresh] = build("Fresh");
    freshRoot->setLocalPose({5, 0, -2}, engine::eulerDegrees({0, -60, 0}));
    for (int i = 0; i < c.children; ++i) {
      if (i == c.removed) continue;
      expectSamePose(*kids[static_cast<std::size_t>(i)], *fresh[static_cast<std::size_t>(i)],
                     std::string(c.what) + ", child " + std::to_string(i));
    }
  }
}

}  // namespace
