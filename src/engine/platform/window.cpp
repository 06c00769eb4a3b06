/*
 * Opens the SDL window with its GL context and turns SDL's event stream into window state and
 * callbacks. Events from pumpEvents, waitWhilePaused or a direct dispatch call take one path:
 * sinks first, then the window's own flags, then updatePaused, which compares the combined flags
 * with the last state and runs handlers on a change. Sizes are cached by refreshSize, so the
 * getters make no SDL calls. Create and destroy run in opposite order, with the device services
 * installed last and removed first.
 */
#include "engine/platform/window.h"

#include <algorithm>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/platform/platform.h"

namespace engine::platform {

namespace detail {
// Defined in platform.cpp, which keeps the list of open controllers that dispatch feeds through
// these two.
void controllerAdded(int deviceIndex);
void controllerRemoved(int instanceId);
}  // namespace detail

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr Uint32 kOptionalSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;

// SDL reads these attributes when it creates the window and the context, so this must run before
// each attempt. The reset clears what the previous attempt asked for.
void setContextAttributes(int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws the world into its own target, with its own depth buffer, unless the
  // window smooths itself (a multisampled window cannot take the target's copy).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, samples > 0 ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}
}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    log::error("platform", "no window: " + why);
    if (error) *error = why;
    return nullptr;
  };
  // Desktop X11 gives ES contexts through EGL only when asked; the offscreen driver always
  // uses EGL.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(kSubsystems) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
  // Missing controller or haptic support costs rumble only, so it is logged and the window still
  // opens.
  if (SDL_InitSubSystem(kOptionalSubsystems) != 0)
    log::info("platform", std::string("no game controller support: ") + SDL_GetError());

  std::unique_ptr<Window> w(new Window());
  w->options_ = options;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int width = std::clamp(options.width, 64, 16384), height = std::clamp(options.height, 64, 16384);

  std::string lastError;
  // Asking for 4 samples tries 4 and then 0. Asking for 0 tries once, since the breaks on samples
  // == 0 skip the identical second pass.
  for (int samples : {std::max(options.msaaSamples, 0), 0}) {
    setContextAttributes(samples);
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w->window_) {
      lastError = std::string("window: ") + SDL_GetError();
      if (samples == 0) break;
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) break;
    lastError = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
    // The window was made for this sample count's attributes, so it is replaced along with the
    // failed context.
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    if (samples == 0) break;
  }
  if (!w->window_ || !w->context_) {
    SDL_QuitSubSystem(kOptionalSubsystems);
    SDL_QuitSubSystem(kSubsystems);
    return fail(lastError);
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  int samples = 0;
  // Asks what the context really has, which may differ from the number requested.
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  w->samples_ = samples;
  w->setVsync(options.vsync);
  // The first measurement: drawable_ is still zero, so refreshSize fills in the sizes without
  // calling resize handlers.
  w->refreshSize();
  installDeviceServices();
  log::info("platform", "window " + std::to_string(static_cast<int>(w->drawable_.x)) + "x" +
                            std::to_string(static_cast<int>(w->drawable_.y)) + " on " + SDL_GetCurrentVideoDriver() +
                            (samples > 0 ? ", " + std::to_string(samples) + "x MSAA" : ""));
  return w;
}

Window::~Window() {
  // Closes controllers and the haptic device while their subsystems are still up; the context
  // likewise goes before its window.
  removeDeviceServices();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(kOptionalSubsystems);
  SDL_QuitSubSystem(kSubsystems);
}

void Window::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) dispatch(e);
}

void Window::waitWhilePaused(int timeoutMs) {
  SDL_Event e;
  // The lower bound of 1 ms keeps a zero timeout from returning at once and spinning, and a
  // negative one from waiting without limit. One event is taken here and pumpEvents drains the
  // rest.
  if (SDL_WaitEventTimeout(&e, std::max(timeoutMs, 1))) dispatch(e);
  pumpEvents();
}

void Window::dispatch(const SDL_Event& e) {
  // Sinks may unsubscribe while being called: removal leaves a hole that is closed after.
  for (std::size_t i = 0; i < sinks_.size(); ++i)
    if (sinks_[i]) sinks_[i]->onEvent(e);
  // Closes the holes once the loop is done, so indexes stay valid while sinks run. The loop
  // rereads the size, so a sink added during the call also gets this event.
  std::erase(sinks_, nullptr);

  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_APP_TERMINATING:
      // The last chance to save on a phone: treat it as going to the background too.
      quit_ = true;
      background_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      break;
    // Resuming waits until the app is fully in the foreground.
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_APP_LOWMEMORY:
      log::warn("platform", "the system is low on memory");
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          refreshSize();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // For an added controller, which is a device index; for a removed one it is an instance id.
      detail::controllerAdded(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      detail::controllerRemoved(e.cdevice.which);
      break;
    default:
      break;
  }
  updatePaused();
}

void Window::updatePaused() {
  // The reasons to pause overlap, and all must clear before resuming. With pauseOnFocusLoss,
  // losing focus pauses, going to the background changes nothing more, and returning to the
  // foreground stays paused until focus is back.
  const bool now = background_ || minimized_ || (options_.pauseOnFocusLoss && !focused_);
  if (now == paused_) return;
  // Stored before the handlers run, so paused() already gives the new state inside them.
  paused_ = now;
  log::info("platform", now ? "paused" : "resumed");
  for (auto& fn : now ? pauseHandlers_ : resumeHandlers_) fn();
}

void Window::refreshSize() {
  if (!window_) return;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  const Vec2 before = drawable_;
  windowSize_ = Vec2(static_cast<float>(w), static_cast<float>(h));
  drawable_ = Vec2(static_cast<float>(dw), static_cast<float>(dh));
  // SDL can send both RESIZED and SIZE_CHANGED for one change; the second finds the same drawable
  // size and calls nobody. A move between screens that changes only the pixel density still
  // counts, since pixels are compared.
  if (before != drawable_ && before != Vec2(0.0f))
    for (auto& fn : resizeHandlers_) fn(drawable_);
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

Vec2 Window::drawableSize() const { return drawable_; }
Vec2 Window::windowSize() const { return windowSize_; }
// A 3120-pixel drawable in a 1560-wide window gives 2; an unmeasured window gives 1.
float Window::pixelScale() const { return windowSize_.x > 0.0f ? drawable_.x / windowSize_.x : 1.0f; }

// A quit can come from the window's own events or from the services' flag; either ends the loop.
bool Window::shouldQuit() const { return quit_ || services::quitRequested(); }
void Window::requestQuit() { quit_ = true; }
bool Window::paused() const { return paused_; }

// Null and repeated sinks are ignored, so a sink gets each event once. The window keeps a bare
// pointer and does not own it, so a sink must be removed before it is destroyed.
void Window::addEventSink(EventSink* sink) {
  if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void Window::removeEventSink(EventSink* sink) {
  for (auto& s : sinks_)
    if (s == sink) s = nullptr;
}

bool Window::setVsync(bool on) {
  // Adaptive vsync first where the driver has it, then plain.
  if (on && SDL_GL_SetSwapInterval(-1) == 0) return true;
  // Reached when vsync is off or the driver refused adaptive sync (-1). The result says whether
  // the driver accepted the setting.
  return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void Window::setFullscreen(bool on) {
  if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Measures at once, so the getters need not wait for the resize event to be pumped.
  refreshSize();
}

void Window::setTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace engine::platform
