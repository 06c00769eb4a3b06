#pragma once
// Moments as the daily bonus and timed rewards store them: round-trip ISO 8601 text with
// seven fraction digits and the local offset ("2026-12-26T09:30:00.0000000+01:00"), and
// the device clock they are read from. The clock is a world system so tests, and the
// --clock option, can set it; by default it follows the machine's local time.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/system.h"

namespace engine {
class World;
}

namespace game {

// A moment: 100-nanosecond ticks since 1970-01-01 UTC, and the local offset it was seen at.
struct LocalDateTime {
  std::int64_t utcTicks = 0;
  int offsetMinutes = 0;

  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  // The earliest moment the text form can hold (0001-01-01T00:00:00Z).
  static LocalDateTime earliest();

  LocalDateTime plusSeconds(double seconds) const;
  // This moment minus another, in seconds.
  double secondsSince(const LocalDateTime& other) const;
};

// "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm" in the moment's own offset ("Z" for a zero offset is
// not written: the offset always shows, so a stored value says where it was taken).
std::string formatRoundTrip(const LocalDateTime& t);

// Reads the text written above, strictly: the exact layout, a real calendar date, a time of
// day below 24:00, an offset of at most 14:00, or "Z" in its place. Anything else (a
// tampered or truncated save) is nullopt and `why` says what was wrong.
std::optional<LocalDateTime> parseRoundTrip(std::string_view text, std::string* why = nullptr);

// The device's clock. Unset, it reads the machine's local time; `set` pins it to a moment
// that then stands still (tests move it with `advance`); `startAt` makes it run from a
// moment at real-time pace (the --clock option).
class DeviceClock : public engine::System {
 public:
  LocalDateTime now() const;
  void set(const LocalDateTime& t);
  void advance(double seconds);
  void startAt(const LocalDateTime& t);
  void useMachineClock();

  // The process-wide start the --clock option asks for; a world's clock takes it when
  // first used.
  static void setProgramStart(std::optional<LocalDateTime> t);

  explicit DeviceClock(engine::World&);

 private:
  enum class Mode { Machine, Fixed, Running } mode_ = Mode::Machine;
  LocalDateTime fixed_;
  std::chrono::steady_clock::time_point runningSince_;
};

}  // namespace game
