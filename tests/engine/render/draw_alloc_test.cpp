// The draw path reuses its buffers: once a scene has been drawn a few times, drawing it
// again allocates nothing. Counts every operator new of this test program while drawing.
#include <atomic>
#include <cstdlib>
#include <new>

#include "arena_scene.h"
#include "gl_fixture.h"

// The sanitizers bring their own allocator; counting is left to the plain builds.
#if defined(__SANITIZE_ADDRESS__)
#define ROTLINE_COUNT_ALLOCATIONS 0
#else
#define ROTLINE_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#if ROTLINE_COUNT_ALLOCATIONS
// Separate so a debugger can stop on it to find the allocation.
[[gnu::noinline]] void noteAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) noteAllocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif

using namespace engine;

class DrawPath : public render_test::GlTest {};

TEST_F(DrawPath, ASteadySceneDrawsWithoutAllocating) {
  if (!ROTLINE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under the address sanitizer";
  World world;
  render_demo::ArenaOptions o;
  o.zombies = 25;
  render_demo::buildArena(world, o);
  world.run(240);  // effects reach their steady state
  auto frame = [&] {
    renderer->beginFrame(window->drawableSize());
    renderer->renderWorld(world);
    render_demo::paintHud(renderer->ui(), window->drawableSize());
    renderer->endFrame();
  };
  for (int i = 0; i < 10; ++i) {
    world.step(1.0f / 60.0f);
    frame();
  }
  long during = 0;
  for (int i = 0; i < 10; ++i) {
    world.step(1.0f / 60.0f);
    allocations = 0;
    counting = true;
    frame();
    counting = false;
    during += allocations;
  }
  EXPECT_EQ(during, 0) << "allocations in 10 frames of drawing";
  EXPECT_GT(renderer->stats().instances, 300);
}
