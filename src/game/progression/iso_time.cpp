/*
 * Turns moments into fixed-layout ISO 8601 text and back, and supplies the current moment from a
 * clock that can follow the machine, stand still or run from a chosen start. Moments are compared
 * and moved as UTC ticks; the offset matters only where text is written or read. Both directions
 * go through the same pair of calendar conversions, with days since 1970 as the meeting point. One
 * process-wide start value is shared by the clocks and is read when a clock is constructed.
 */
#include "game/progression/iso_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace game {

namespace {

constexpr std::int64_t kTicksPerSecond = LocalDateTime::kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr int kMaxOffsetMinutes = 14 * 60;

// The static lives inside the function so that it exists by the first call, and the returned
// reference lets setProgramStart assign to the same object the constructor reads.
std::optional<LocalDateTime>& programStart() {
  static std::optional<LocalDateTime> start;
  return start;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month formula below free of leap cases.
  y -= m <= 2;
  // Integer division truncates towards zero, so negative years are shifted by 399 first to round
  // down: year -1 belongs to era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 the shifted year is 1969: era 4 gives 584388, doe is 135080, and the sum less
  // 719468 is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The small corrections take out the leap days gathered so far, so that dividing by 365 lands on
  // the right year even on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months are counted from March here, so mp 0 is March and mp 10 and 11 are January and
  // February, which the next line moves into the following calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}
// The month must be 1 to 12, since it indexes the table directly.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}
// Rounds down where plain division rounds towards zero. One tick before 1970 must fall on day -1,
// or the time of day taken from the remainder would be negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

const std::int64_t kEarliestTicks = daysFromCivil(1, 1, 1) * kTicksPerDay;
const std::int64_t kLatestTicks = (daysFromCivil(10000, 1, 1)) * kTicksPerDay - 1;

std::optional<LocalDateTime> fail(std::string* why, const char* what) {
  if (why) *why = what;
  return std::nullopt;
}
// `n` digits at `pos` into `out`; false on anything but a digit.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

LocalDateTime LocalDateTime::earliest() { return {kEarliestTicks, 0}; }

LocalDateTime LocalDateTime::plusSeconds(double seconds) const {
  LocalDateTime r = *this;
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  // Kept within what the text form can hold, so a moved clock always formats.
  const double target = static_cast<double>(utcTicks) + ticks;
  // The double only picks the branch, and the limits are tested before the cast because converting
  // an out-of-range double to an integer is undefined. The sum itself is made in integers:
  // present-day tick counts are above 2^53, where a double can no longer hold every whole number.
  if (target <= static_cast<double>(kEarliestTicks))
    r.utcTicks = kEarliestTicks;
  else if (target >= static_cast<double>(kLatestTicks))
    r.utcTicks = kLatestTicks;
  else
    r.utcTicks = utcTicks + static_cast<std::int64_t>(ticks);
  return r;
}

// Subtracting as integers first keeps the difference exact before it becomes a double. The offsets
// play no part, so the same instant seen in two zones is 0 seconds apart.
double LocalDateTime::secondsSince(const LocalDateTime& other) const {
  return static_cast<double>(utcTicks - other.utcTicks) / static_cast<double>(kTicksPerSecond);
}

std::string formatRoundTrip(const LocalDateTime& t) {
  const std::int64_t local = t.utcTicks + static_cast<std::int64_t>(t.offsetMinutes) * 60 * kTicksPerSecond;
  const std::int64_t days = floorDiv(local, kTicksPerDay);
  const std::int64_t inDay = local - days * kTicksPerDay;
  int y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  const std::int64_t secs = inDay / kTicksPerSecond;
  const auto frac = static_cast<long long>(inDay % kTicksPerSecond);
  // The sign is printed separately, so the hours and minutes come from the magnitude: -90 becomes
  // "-01:30".
  const int off = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02d:%02d", y, m, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), frac,
                t.offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
  return buf;
}

std::optional<LocalDateTime> parseRoundTrip(std::string_view s, std::string* why) {
  // yyyy-MM-ddTHH:mm:ss.fffffff then +hh:mm, -hh:mm or Z
  constexpr std::size_t kBody = 27;
  // The length check must come first, since the fixed positions read below rely on it.
  if (s.size() != kBody + 6 && s.size() != kBody + 1)
    return fail(why, "not of the form yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm");
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.')
    return fail(why, "separators out of place");
  int y, mo, d, h, mi, se, fr7;
  if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
      !digits(s, 14, 2, mi) || !digits(s, 17, 2, se))
    return fail(why, "a date or time field is not a number");
  if (!digits(s, 20, 7, fr7)) return fail(why, "the fraction is not seven digits");
  // The month is checked before daysInMonth is called, which keeps its table index in range.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return fail(why, "no such date");
  if (h > 23 || mi > 59 || se > 59) return fail(why, "no such time of day");
  int offset = 0;
  if (s.size() == kBody + 1) {
    if (s[kBody] != 'Z') return fail(why, "no offset");
  } else {
    const char sign = s[kBody];
    int oh, om;
    if ((sign != '+' && sign != '-') || s[kBody + 3] != ':' || !digits(s, kBody + 1, 2, oh) ||
        !digits(s, kBody + 4, 2, om))
      return fail(why, "the offset is not +hh:mm or -hh:mm");
    offset = oh * 60 + om;
    if (om > 59 || offset > kMaxOffsetMinutes) return fail(why, "the offset is beyond 14:00");
    if (sign == '-') offset = -offset;
  }
  // Seven fraction digits are exactly ticks, so fr7 is added unscaled. Taking the offset away then
  // gives UTC: 09:30 at +01:00 is stored as 08:30.
  const std::int64_t local = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kTicksPerDay +
                             (static_cast<std::int64_t>(h) * 3600 + mi * 60 + se) * kTicksPerSecond + fr7;
  const std::int64_t utc = local - static_cast<std::int64_t>(offset) * 60 * kTicksPerSecond;
  // A valid local date can still leave the range once the offset is removed: 0001-01-01 00:00 at
  // +01:00 is an hour before the earliest moment.
  if (utc < kEarliestTicks || utc > kLatestTicks) return fail(why, "outside years 1 to 9999");
  return LocalDateTime{utc, offset};
}

DeviceClock::DeviceClock(engine::World&) {
  if (programStart()) startAt(*programStart());
}

LocalDateTime DeviceClock::now() const {
  switch (mode_) {
    case Mode::Fixed:
      return fixed_;
    // Elapsed time comes from the steady clock, so changing the machine's time does not disturb a
    // running clock.
    case Mode::Running:
      return fixed_.plusSeconds(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - runningSince_).count());
    case Mode::Machine:
      break;
  }
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(sinceEpoch)
          .count();
  const std::time_t secs = static_cast<std::time_t>(ticks / kTicksPerSecond);
  std::tm local{};
  int offset = 0;
  if (localtime_r(&secs, &local)) offset = static_cast<int>(local.tm_gmtoff / 60);
  // parseRoundTrip refuses offsets beyond 14 hours, so such a zone falls back to 0; the moment
  // itself is unchanged.
  if (offset > kMaxOffsetMinutes || offset < -kMaxOffsetMinutes) offset = 0;
  return {ticks, offset};
}

void DeviceClock::set(const LocalDateTime& t) {
  mode_ = Mode::Fixed;
  fixed_ = t;
}

// The current moment is read before the mode or the starting point changes. A running clock folds
// its elapsed time into fixed_ and restarts the count, or that time would be added twice: 10
// seconds in, advancing by 3600 leaves it 3610 past its start. A clock following the machine
// becomes pinned.
void DeviceClock::advance(double seconds) {
  const LocalDateTime current = now();
  if (mode_ == Mode::Running) runningSince_ = std::chrono::steady_clock::now();
  if (mode_ == Mode::Machine) mode_ = Mode::Fixed;
  fixed_ = current.plusSeconds(seconds);
}

void DeviceClock::startAt(const LocalDateTime& t) {
  mode_ = Mode::Running;
  fixed_ = t;
  runningSince_ = std::chrono::steady_clock::now();
}

void DeviceClock::useMachineClock() { mode_ = Mode::Machine; }

// Clocks already constructed keep their mode; passing nullopt lets later ones follow the machine.
void DeviceClock::setProgramStart(std::optional<LocalDateTime> t) { programStart() = t; }

}  // namespace game
