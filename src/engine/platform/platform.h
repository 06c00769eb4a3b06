#pragma once
// Device services for the app and the game: real frame time, the local clock, the per-user
// data folder, and the device side of engine::services (open address, vibration, quit)
// which the window installs while it exists. All of it works with no window (headless).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/services.h"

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

// The per-user folder for the preferences store (SDL's pref path), created if missing;
// falls back to the working directory with a log line when the platform has none.
std::filesystem::path prefPath(const std::string& organisation = "Rotline", const std::string& application = "Rotline");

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
