#pragma once
// Timed routines: C++20 coroutines that wait on game time (or real time when asked), the
// next frame, a condition, or another routine. The world resumes them after the frame's
// update; they die with their behaviour's object, on deactivation, or when stopped.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class Clock { Game, Real };

class Routine {
 public:
  struct promise_type;
  using CoHandle = std::coroutine_handle<promise_type>;

  struct WaitRequest {
    enum class Kind { None, Frame, Seconds, Until, Child } kind = Kind::None;
    float seconds = 0.0f;
    Clock clock = Clock::Game;
    std::function<bool()> until;
  };

  struct promise_type {
    WaitRequest request;
    CoHandle continuation;  // the routine awaiting this one
    CoHandle child;         // the routine this one awaits
    std::exception_ptr error;
    Routine get_return_object() { return Routine(CoHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(CoHandle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  CoHandle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

  // `co_await other()` runs `other` as a child; the awaiting routine resumes when it ends.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  void await_suspend(CoHandle parent) noexcept {
    parent.promise().request = WaitRequest{WaitRequest::Kind::Child};
    parent.promise().child = handle_;
    handle_.promise().continuation = parent;
  }
  void await_resume() const noexcept {}

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  CoHandle handle_;
};

struct WaitSeconds {
  float seconds;
  Clock clock;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const noexcept {
    h.promise().request = Routine::WaitRequest{Routine::WaitRequest::Kind::Seconds, seconds, clock};
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const noexcept {
    h.promise().request = Routine::WaitRequest{Routine::WaitRequest::Kind::Frame};
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::CoHandle h) {
    h.promise().request = Routine::WaitRequest{Routine::WaitRequest::Kind::Until, 0.0f, Clock::Game, condition};
  }
  void await_resume() const noexcept {}
};

// Waits this many seconds of game time: stands still while the time scale is 0.
inline WaitSeconds wait(float seconds) { return {seconds, Clock::Game}; }
// Waits real seconds, whatever the time scale (pause menus, ad countdowns).
inline WaitSeconds waitReal(float seconds) { return {seconds, Clock::Real}; }
inline NextFrame nextFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

using RoutineId = std::uint64_t;

}  // namespace engine
