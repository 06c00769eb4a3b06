#include "app/windowed.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "app/frame_pacer.h"
#include "app/input_bridge.h"
#include "app/touch_overlay.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/debug_draw.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_atlas.h"
#include "game/state/comfort_settings.h"

namespace app {

void prepareWindowed(const Options&) {
  engine::render::SpriteAtlas::instance().startPainting();
  // The renderer's own font options (runWindowed makes it with the defaults).
  engine::render::UiPainter::startPacking(engine::render::RendererOptions{}.fonts, engine::render::kUiMipLevels);
}

int runWindowed(Session& session, const Options& o) {
  // Loading the scenes needs no window, and opening the window (the GL driver's loading and
  // its context) needs no scene: the two run side by side. Until the join nothing on this
  // thread touches the world, and the start touches neither GL nor SDL's video. The sprite
  // table is made and its painting started on the worker; the renderer waits for that and
  // then only reads the table, as the start does.
  std::string startError;
  bool started = false;
  // The sound recipes' builders (up to eight threads) slowed the window's opening, the
  // atlas and the first frame by a fifth to a third when they ran beside them: they start
  // once the first frame is shown. The music begins when its first section is built.
  session.buildSoundsLater();
  std::promise<void> prepared;
  std::thread starting([&] {
    prepareWindowed(o);
    prepared.set_value();
    started = session.start(startError);
  });
  auto joinStart = [&] {
    if (starting.joinable()) starting.join();
  };
  engine::platform::WindowOptions wo;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  wo.fullscreen = o.fullscreen;
  // A screenshot run must not wait on vsync or stop when the window is not focused.
  if (o.screenshot) {
    wo.vsync = false;
    wo.pauseOnFocusLoss = false;
  }
  std::string error;
  auto window = engine::platform::Window::create(wo, &error);
  if (!window) {
    joinStart();
    std::fprintf(stderr, "rotline: cannot open the game window: %s (try --headless)\n", error.c_str());
    return 1;
  }
  prepared.get_future().wait();
  auto renderer = engine::render::Renderer::create({}, &error);
  joinStart();
  if (!renderer) {
    std::fprintf(stderr, "rotline: cannot start the renderer: %s\n", error.c_str());
    return 1;
  }
  if (!started) {
    std::fprintf(stderr, "rotline: %s\n", startError.c_str());
    return 1;
  }

  // A phone whose GL context was lost while away hands over a new one on resume.
  engine::platform::FunctionSink contextReset([&](const SDL_Event& e) {
    if (e.type != SDL_RENDER_DEVICE_RESET) return;
    if (!renderer->restoreGpuResources()) window->requestQuit();
  });
  window->addEventSink(&contextReset);

  engine::World& world = session.world();
  InputBridge input(world, *window);
  if (o.touch) input.setTouchInUse(true);
  window->onPause([&] {
    session.store().flush();
    engine::audio::pauseAll();
    input.releaseAll();
    world.setApplicationPaused(true);
  });
  window->onResume([&] {
    engine::audio::resumeAll();
    world.setApplicationPaused(false);
  });

  engine::platform::FrameClock clock;
  FramePacer pacer;
  const auto steadyStart = std::chrono::steady_clock::now();
  long long frame = 0;
  const long long lastFrame = o.frames ? *o.frames : o.seconds ? static_cast<long long>(*o.seconds * 60.0) : -1;
  while (!window->shouldQuit()) {
    window->pumpEvents();
    if (window->paused() && !o.screenshot) {
      window->waitWhilePaused();
      clock.reset();
      continue;
    }
    // The player's frame cap (never for a screenshot run, which steps a fixed time anyway).
    pacer.setCap(o.screenshot ? 0 : game::ComfortSettings::frameCap());
    // The graphics page's settings, live: the renderer makes its targets again as they change.
    renderer->setQuality(
        engine::render::qualityPreset(static_cast<engine::render::QualityLevel>(game::ComfortSettings::quality()),
                                      static_cast<float>(game::ComfortSettings::renderScale()) / 100.0f));
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - steadyStart).count();
    if (const double wait = pacer.wait(now); wait > 0.0)
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    // Screenshot runs step a fixed frame time so the picture does not depend on the machine.
    const float dt = o.screenshot ? static_cast<float>(o.fixedDt) : clock.tick();
    if (!session.frame(dt)) break;
    input.afterFrame();
    ++frame;
    renderer->beginFrame(window->drawableSize(), dt);
    renderer->renderWorld(world);
    // The touch controls belong to play on a touch screen: drawn while touch is the input in
    // use and a player is in the scene, under the interface, so that a pause, outcome or
    // loading panel covers them.
    if (input.touchInUse() && world.find("Player")) drawTouchControls(input.touch(), renderer->ui());
    renderer->renderUi(world);
    renderer->endFrame();
    session.noteRenderedFrame(renderer->stats().drawCalls, renderer->stats().triangles);
    engine::debug_draw::clear();
    if (o.screenshot && (lastFrame < 0 || frame >= lastFrame)) {
      const bool ok = renderer->screenshot(*o.screenshot);
      if (!ok) std::fprintf(stderr, "rotline: could not write %s\n", o.screenshot->c_str());
      window->swap();
      return ok ? 0 : 1;
    }
    window->swap();
    // scripts/startup-bench times the start by this line.
    if (frame == 1) engine::log::info("app", "first frame shown");
    if (lastFrame >= 0 && frame >= lastFrame) break;
    if (frame == 1) engine::AudioClips::instance().startBuildAll();
  }
  session.store().flush();
  // A bounded run says what it drew, as a headless run does.
  if (lastFrame >= 0) std::printf("%s\n", session.summaryJson().c_str());
  return 0;
}

}  // namespace app
