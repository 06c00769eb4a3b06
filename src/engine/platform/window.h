#pragma once
// The application window on SDL2: an OpenGL ES 3.0 context (the same on desktop through
// Mesa, and under SDL_VIDEODRIVER=offscreen through EGL pbuffers), vsync, the event pump
// with its subscribers, app pause/resume (focus loss, backgrounding), quit, resize and the
// high-DPI drawable size.
//
//   auto window = platform::Window::create({});          // null + reason when it cannot
//   window->onPause([&] { prefs.commit(); audio.pause(); });
//   window->onResume([&] { audio.resume(); });
//   platform::FrameClock clock;
//   while (!window->shouldQuit()) {
//     window->pumpEvents();                              // sinks see every SDL event
//     if (window->paused()) { window->waitWhilePaused(); clock.reset(); continue; }
//     world.step(clock.tick());
//     renderer->render(world, window->drawableSize(), clock.lastDelta());
//     window->swap();
//   }
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

union SDL_Event;
struct SDL_Window;

namespace engine::platform {

struct WindowOptions {
  std::string title = "Rotline";
  int width = 1560;  // a phone's landscape shape
  int height = 720;
  bool fullscreen = false;  // desktop-sized borderless fullscreen
  bool vsync = true;
  bool resizable = true;
  bool highDpi = true;
  // Samples of the window's own framebuffer; 0 = off, falls back to 0 when the driver has no
  // such config. Off by default: the renderer smooths the world in its own offscreen target,
  // and a multisampled window costs its memory and opening time even on screens without 3D.
  int msaaSamples = 0;
  // Losing focus pauses like going to the background does (phones always lose focus then).
  bool pauseOnFocusLoss = true;
};

// Anything that wants raw SDL events (input, UI routing). Called from pumpEvents, in order
// of subscription, on the main thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void onEvent(const SDL_Event& event) = 0;
};

// A sink from a function, for layers that do not want to derive from EventSink.
class FunctionSink : public EventSink {
 public:
  explicit FunctionSink(std::function<void(const SDL_Event&)> fn) : fn_(std::move(fn)) {}
  void onEvent(const SDL_Event& event) override { fn_(event); }

 private:
  std::function<void(const SDL_Event&)> fn_;
};

class Window {
 public:
  // Initialises SDL video (and game controllers, for rumble), opens the window and makes a
  // GLES 3.0 context current. Null with the reason in error (also logged) on failure.
  static std::unique_ptr<Window> create(const WindowOptions& options = {}, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Dispatches every pending event: to the sinks first, then quit, pause/resume and resize
  // handling. Call once per frame before input and the world step.
  void pumpEvents();
  // Presents the frame (waits for vsync when on).
  void swap();
  // Blocks until an event arrives (at most timeoutMs) and pumps it; for the paused loop, so
  // a backgrounded app does not spin.
  void waitWhilePaused(int timeoutMs = 100);

  // Pixels of the GL framebuffer; larger than windowSize() on high-DPI screens.
  Vec2 drawableSize() const;
  Vec2 windowSize() const;
  float pixelScale() const;

  bool shouldQuit() const;
  void requestQuit();
  // Backgrounded, minimised, or (with pauseOnFocusLoss) without focus.
  bool paused() const;

  // Called on the transitions of paused(): the app commits the store, stops time and audio.
  void onPause(std::function<void()> fn) { pauseHandlers_.push_back(std::move(fn)); }
  void onResume(std::function<void()> fn) { resumeHandlers_.push_back(std::move(fn)); }
  // Called when the drawable size changes, with the new size in pixels.
  void onResize(std::function<void(Vec2)> fn) { resizeHandlers_.push_back(std::move(fn)); }

  void addEventSink(EventSink* sink);
  void removeEventSink(EventSink* sink);

  bool setVsync(bool on);
  void setFullscreen(bool on);
  void setTitle(const std::string& title);
  int msaaSamples() const { return samples_; }
  SDL_Window* sdlWindow() const { return window_; }

  // Feeds one event through the same path as pumpEvents (tests, replays).
  void dispatch(const SDL_Event& event);

 private:
  Window() = default;
  void updatePaused();
  void refreshSize();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  WindowOptions options_;
  std::vector<EventSink*> sinks_;
  std::vector<std::function<void()>> pauseHandlers_, resumeHandlers_;
  std::vector<std::function<void(Vec2)>> resizeHandlers_;
  Vec2 drawable_{0.0f}, windowSize_{0.0f};
  int samples_ = 0;
  bool quit_ = false;
  bool background_ = false;
  bool minimized_ = false;
  bool focused_ = true;
  bool paused_ = false;
};

}  // namespace engine::platform
