#pragma once
// Builds small widget trees in code for the UI tests: a 1280x720 canvas and helpers that
// place widgets by anchors, position and size.
#include <gtest/gtest.h>

#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace ui_test {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

struct UiFixture : ::testing::Test {
  engine::World world{1};
  ui::UiDriver driver{world};
  GameObject* canvas = nullptr;

  void SetUp() override { canvas = makeCanvas("Canvas"); }

  GameObject* makeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* c = world.createObject(name);
    c->addComponent<ui::RectTransform>();
    c->addComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return c;
  }

  // A rect anchored at one point of its parent (pivot at its centre unless given).
  GameObject* node(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                   Vec2 pivot = Vec2(0.5f)) {
    GameObject* o = world.createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
  }

  GameObject* stretched(GameObject* parent, const std::string& name) {
    GameObject* o = world.createObject(name, parent);
    o->addComponent<ui::RectTransform>()->stretch();
    return o;
  }

  ui::Image* image(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    return node(parent, name, Vec2(0.5f), pos, size)->addComponent<ui::Image>();
  }

  // A button with its picture, `clicks` counting its taps.
  ui::Button* button(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, int* clicks = nullptr) {
    GameObject* o = node(parent, name, Vec2(0.5f), pos, size);
    o->addComponent<ui::Image>();
    auto* b = o->addComponent<ui::Button>();
    if (clicks) b->onClick.addListener([clicks] { ++*clicks; });
    return b;
  }

  ui::UiInput& input() { return world.system<ui::UiInput>(); }
  ui::UiSystem& layout() { return world.system<ui::UiSystem>(); }
  ui::Rect rectOf(GameObject* o) {
    auto r = driver.screenRect(o->path());
    EXPECT_TRUE(r.has_value()) << o->path() << " was not laid out";
    return r.value_or(ui::Rect{});
  }
};

}  // namespace ui_test
