// The renderer across a lost GL context, as a phone's resume can hand over a new one: the
// frame drawn in the new context matches the one drawn before the loss, whether the renderer
// was told before the old context went or only once the new one was current.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "arena_scene.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"

namespace {

using engine::render::Image;

class LostContext : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 180;

  void SetUp() override {
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("lost context", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window_) GTEST_SKIP() << "no window: " << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) GTEST_SKIP() << "no OpenGL ES 3 context here: " << SDL_GetError();
    std::string error;
    renderer_ = engine::render::Renderer::create({}, &error);
    if (!renderer_) GTEST_SKIP() << "renderer not available: " << error;
  }

  void TearDown() override {
    renderer_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The old context is deleted and a fresh one, sharing nothing with it, made current.
  void replaceContext() {
    SDL_GL_DeleteContext(context_);
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window_, context_), 0) << SDL_GetError();
  }

  Image draw(engine::World& world) {
    const engine::Vec2 size(kWidth, kHeight);
    renderer_->beginFrame(size);
    renderer_->renderWorld(world);
    render_demo::paintHud(renderer_->ui(), size);
    renderer_->ui().text("WAVE 3", {20, 20}, 32, {1, 1, 1, 1}, engine::render::FontStyle::Bold);
    renderer_->endFrame();
    return renderer_->readPixels();
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<engine::render::Renderer> renderer_;
};

// Pixels whose colour differs by more than a rounding step.
int differingPixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 1) {
        ++n;
        break;
      }
  return n;
}

TEST_F(LostContext, TheFrameAfterANewContextMatchesTheOneBefore) {
  engine::World world;
  render_demo::ArenaOptions o;
  o.zombies = 2;
  o.effects = false;  // particles move with real frame time
  render_demo::buildArena(world, o);
  world.run(10);
  const Image before = draw(world);
  ASSERT_FALSE(before.rgba.empty());
  {
    // A frame worth comparing: the world, the HUD and its text all drew.
    int bright = 0;
    for (std::size_t i = 0; i < before.rgba.size(); i += 4) bright += before.rgba[i] + before.rgba[i + 1] > 300;
    ASSERT_GT(bright, 50);
  }

  struct Case {
    const char* what;
    bool releasedFirst;
  };
  for (const Case c : {Case{"released before the context went", true}, Case{"told only after", false},
                       Case{"told only after, again", false}}) {
    SCOPED_TRACE(c.what);
    if (c.releasedFirst) renderer_->releaseGpuResources();
    replaceContext();
    std::string error;
    ASSERT_TRUE(renderer_->restoreGpuResources(&error)) << error;
    const Image after = draw(world);
    EXPECT_EQ(differingPixels(before, after), 0);
    EXPECT_GT(renderer_->stats().drawCalls, 3);
  }
}

}  // namespace
