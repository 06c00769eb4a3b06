#pragma once
// Small scenes for the physics tests: a fresh world per test and helpers that place
// colliders and bodies in code.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/world.h"

namespace physics_test {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

class PhysicsTest : public ::testing::Test {
 protected:
  engine::World world{11};
  engine::PhysicsWorld& physics = engine::physics(world);

  GameObject* box(const std::string& name, const Vec3& position, const Vec3& size, GameObject* parent = nullptr) {
    GameObject* o = world.createObject(name, parent);
    o->setPosition(position);
    o->addComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  GameObject* sphere(const std::string& name, const Vec3& position, float radius) {
    GameObject* o = world.createObject(name);
    o->setPosition(position);
    o->addComponent<engine::SphereCollider>()->radius = radius;
    return o;
  }
  // A dynamic box body.
  engine::Rigidbody* crate(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1.0f),
                           float mass = 1.0f) {
    GameObject* o = box(name, position, size);
    auto* rb = o->addComponent<engine::Rigidbody>();
    rb->mass = mass;
    return rb;
  }
  // A level floor whose top face is at y = 0.
  GameObject* floor(float halfSize = 50.0f) {
    return box("Floor", Vec3(0, -0.5f, 0), Vec3(2 * halfSize, 1, 2 * halfSize));
  }

  // The player's capsule as the game sets it up: 2 high, feet at the object's origin.
  engine::CharacterController* player(const Vec3& feet) {
    GameObject* o = world.createObject("Player");
    o->setPosition(feet);
    auto* cc = o->addComponent<engine::CharacterController>();
    cc->center = Vec3(0, 1, 0);
    return cc;
  }

  // Exactly n physics steps of the default 0.02 s.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step(world.time().fixedDeltaTime);
  }
};

}  // namespace physics_test
