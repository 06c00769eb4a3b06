#pragma once
// A window with a GLES 3 context and a renderer for tests that draw. Runs under
// SDL_VIDEODRIVER=offscreen (Mesa llvmpipe through EGL); when no context can be made the
// test is skipped with the reason, never passed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/render_scene.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"

namespace render_test {

class GlTest : public ::testing::Test {
 protected:
  // Small by default: pixel probes do not need a phone-sized frame.
  virtual engine::Vec2 windowSize() const { return {320, 180}; }
  // Unsmoothed by default, like the window: exact pixels for the probes.
  virtual engine::render::RendererOptions rendererOptions() const {
    engine::render::RendererOptions o;
    o.msaaSamples = 0;
    return o;
  }

  void SetUp() override {
    engine::platform::WindowOptions o;
    o.width = static_cast<int>(windowSize().x);
    o.height = static_cast<int>(windowSize().y);
    o.vsync = false;
    o.msaaSamples = 0;  // exact pixels for the probes
    o.resizable = false;
    std::string error;
    window = engine::platform::Window::create(o, &error);
    if (!window) GTEST_SKIP() << "no OpenGL ES 3 context here: " << error;
    renderer = engine::render::Renderer::create(rendererOptions(), &error);
    if (!renderer) GTEST_SKIP() << "renderer not available: " << error;
  }

  void TearDown() override {
    renderer.reset();
    window.reset();
  }

  // Draws the world (and whatever the painter callback adds) and reads the frame back.
  template <class Paint>
  engine::render::Image draw(engine::World& world, Paint&& paint) {
    renderer->beginFrame(window->drawableSize());
    renderer->renderWorld(world);
    paint(renderer->ui());
    renderer->endFrame();
    return renderer->readPixels();
  }
  engine::render::Image draw(engine::World& world) {
    return draw(world, [](engine::render::UiPainter&) {});
  }

  // The pixel under a world point for a camera (top-left origin, like the image).
  static engine::Color probe(const engine::render::Image& img, const engine::render::Camera& cam,
                             const engine::Vec3& p) {
    const engine::Vec3 v = cam.worldToViewportPoint(p);
    return img.at(static_cast<int>(v.x * static_cast<float>(img.width)),
                  static_cast<int>((1.0f - v.y) * static_cast<float>(img.height)));
  }

  std::unique_ptr<engine::platform::Window> window;
  std::unique_ptr<engine::render::Renderer> renderer;
};

inline float distance(const engine::Color& a, const engine::Color& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace render_test
