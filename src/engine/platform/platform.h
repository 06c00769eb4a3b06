#pragma once
// Device services for the app and the game: real frame time, the local clock, the per-user
// data folder and the store's commit on backgrounding, and the device side of engine::services (open address,
// vibration, quit) which the window installs while it exists. All of it works with no window (headless).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/services.h"
#include "engine/prefs/prefs.h"

union SDL_Event;

namespace engine::platform {

// Real time between frames, from the high-resolution counter. tick() returns the seconds
// since the previous tick (the first tick returns the nominal frame time), clamped so a
// stall (a debugger, a slow load) does not arrive as one huge step.
class FrameClock {
 public:
  using Source = std::function<double()>;  // seconds, monotonic
  explicit FrameClock(Source source = {}, float maxDelta = 0.25f, float nominal = 1.0f / 60.0f);
  float tick();
  // Forget the last tick (after a pause): the next tick returns the nominal frame time.
  void reset();
  float lastDelta() const { return last_; }
  double elapsed() const { return elapsed_; }

 private:
  Source source_;
  float maxDelta_, nominal_;
  double previous_ = -1.0;
  float last_ = 0.0f;
  double elapsed_ = 0.0;
};

// Seconds from SDL's high-resolution counter.
double counterSeconds();

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;    // 0 Sunday
  int dayOfYear = 0;  // 0..365
  std::int64_t unixSeconds = 0;
  // Whole days since 1970-01-01 in local time: "is it another day" for daily rewards.
  std::int64_t localDayNumber() const;
};

// The local clock; tests and the autoplay bot can pin it.
LocalDateTime localNow();
void setClockOverride(std::optional<std::int64_t> unixSeconds);
LocalDateTime localTimeAt(std::int64_t unixSeconds);

// The game's one per-user data folder, where the preferences store lives: SDL's pref path
// for "rotline" with no organisation ($XDG_DATA_HOME/rotline/ on Linux, the app's internal
// storage on Android), created if missing. Without one it falls back, with a log line, to
// ~/.local/share/rotline/ and then the working directory. The name must not change: stored
// progress would be left behind.
std::filesystem::path dataFolder();

// Commits the store (a flush) from an SDL event watch the moment the system says the app is
// going to the background or being terminated. A watch runs as SDL sends the event, before the
// game's loop sees it: a phone stops that loop while the app is away (and may kill it then),
// so the loop's own pause handling can come too late. SDL sends the background event on the
// game's thread; the terminating one comes from the activity's thread while the game's is
// held in its pause. Removed when destroyed.
class StoreCommitWatch {
 public:
  explicit StoreCommitWatch(Prefs& store);
  ~StoreCommitWatch();
  StoreCommitWatch(const StoreCommitWatch&) = delete;
  StoreCommitWatch& operator=(const StoreCommitWatch&) = delete;
  // Commits made by the watch so far.
  int commits() const { return commits_.load(); }

 private:
  static int onEvent(void* self, SDL_Event* event);
  Prefs& store_;
  std::atomic<int> commits_{0};
};

// The game calls engine::services (it works headless too); these are the same calls for
// app code that thinks of them as the platform's.
inline bool openUrl(const std::string& url) { return services::openUrl(url); }
inline void vibrate(int milliseconds = 300) { services::vibrate(milliseconds); }
inline void requestQuit() { services::quit(); }

// The device side of engine::services. Window::create installs it and the window's
// destruction removes it, so headless runs keep the logging defaults.
void installDeviceServices();
void removeDeviceServices();
// Rumbles every open game controller (or the device's haptic motor); false when there is
// nothing to vibrate.
bool vibrateDevice(int milliseconds, float strength = 0.8f);

}  // namespace engine::platform
