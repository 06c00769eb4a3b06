// rotline_render_demo: builds the sample arena in code, steps it for a moment so the
// effects are under way, renders one frame with the HUD and writes a screenshot.
//
//   rotline_render_demo [out.png] [--size WxH] [--zombies N] [--frames N] [--msaa N] [--no-ui] [--sprites]
// --sprites draws the sprite atlas instead of the scene (to look at the pictures).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arena_scene.h"
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/world.h"

int main(int argc, char** argv) {
  std::string out = "render_demo.png";
  int width = 1560, height = 720, zombies = 10, frames = 150, msaa = 4;
  bool ui = true, sprites = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (a == "--zombies" && i + 1 < argc) {
      zombies = std::atoi(argv[++i]);
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--msaa" && i + 1 < argc) {
      msaa = std::atoi(argv[++i]);
    } else if (a == "--no-ui") {
      ui = false;
    } else if (a == "--sprites") {
      sprites = true;
    } else {
      out = a;
    }
  }

  engine::platform::WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.vsync = false;
  wo.msaaSamples = msaa;
  std::string error;
  auto window = engine::platform::Window::create(wo, &error);
  if (!window) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto renderer = engine::render::Renderer::create({}, &error);
  std::printf("renderer ready in %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  if (!renderer) {
    std::fprintf(stderr, "no renderer: %s\n", error.c_str());
    return 1;
  }

  engine::World world(7);
  render_demo::ArenaOptions options;
  options.zombies = zombies;
  const auto arena = render_demo::buildArena(world, options);
  // The rifle in hand, drawn from its own parts into an icon (the atlas rebuilds next frame).
  if (arena.rifle)
    engine::render::SpriteAtlas::instance().defineMeshIcon("weapon_rifle_3d", 256, 112,
                                                           engine::render::meshIconFromObject(*arena.rifle));
  for (int f = 0; f < frames; ++f) {
    if (f == frames - 3 && arena.muzzle) arena.muzzle->getComponent<engine::render::ParticleEmitter>()->Emit(8);
    world.step(1.0f / 60.0f);
  }

  window->pumpEvents();
  const engine::Vec2 size = window->drawableSize();
  renderer->beginFrame(size);
  if (sprites) {
    // Every sprite on a grey board, in rows.
    auto& p = renderer->ui();
    p.fillRect({0, 0}, size, {0.32f, 0.34f, 0.38f, 1});
    float x = 10, y = 10, rowH = 0;
    for (const auto& s : engine::render::SpriteAtlas::instance().sprites()) {
      const float w = static_cast<float>(s.width) * 0.75f, h = static_cast<float>(s.height) * 0.75f;
      if (x + w > size.x - 10) {
        x = 10;
        y += rowH + 22;
        rowH = 0;
      }
      p.sprite(s.name, {x, y}, {x + w, y + h});
      p.text(s.name, {x, y + h + 2}, 13, {1, 1, 1, 0.8f});
      x += std::max(w, 90.0f) + 10;
      rowH = std::max(rowH, h);
    }
    // Nine-sliced pictures at the sizes screens use them.
    const float by = size.y - 130;
    p.sprite("panel", {size.x - 700, by}, {size.x - 380, by + 120}, {0.95f, 0.9f, 0.8f, 1});
    p.sprite("button", {size.x - 360, by + 20}, {size.x - 120, by + 100}, {0.3f, 0.75f, 0.35f, 1});
    p.textBox("PLAY", {size.x - 360, by + 20}, {size.x - 120, by + 92}, 40, {1, 1, 1, 1},
              engine::render::HAlign::Center, engine::render::VAlign::Middle, engine::render::FontStyle::Bold);
  } else {
    renderer->renderWorld(world);
    if (ui) render_demo::paintHud(renderer->ui(), size, arena.rifle ? "weapon_rifle_3d" : "weapon_rifle");
  }
  renderer->endFrame();
  const auto& st = renderer->stats();
  std::printf(
      "draw calls %d (ui %d, shadow %d), batches %d, instances %d, triangles %lld, particles %d, decals %d, %.2f ms\n",
      st.drawCalls, st.uiDrawCalls, st.shadowDrawCalls, st.batches, st.instances, st.triangles, st.particles, st.decals,
      st.cpuMilliseconds);
  if (!renderer->screenshot(out)) return 1;
  window->swap();
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
