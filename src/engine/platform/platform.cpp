/*
 * Answers questions about time, finds the per-user data folder, flushes the store when the app is
 * sent away, and drives quit, links and vibration through SDL. The pinned clock and the open
 * devices live in function-local statics, so they are shared by the whole process. Controllers
 * enter the device list through detail::controllerAdded, are used by vibrateDevice, and leave
 * through controllerRemoved or removeDeviceServices. That last call has to come before SDL's
 * controller and haptic subsystems shut down, because it closes handles they own.
 */
#include "engine/platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/services.h"

namespace engine::platform {

// ---- frame clock ----

double counterSeconds() {
  // The counter's frequency is fixed while the system runs, so it is asked for once.
  static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

// An empty source falls back to counterSeconds; a test can pass its own function to control time.
FrameClock::FrameClock(Source source, float maxDelta, float nominal)
    : source_(source ? std::move(source) : Source(counterSeconds)), maxDelta_(maxDelta), nominal_(nominal) {}

float FrameClock::tick() {
  const double now = source_();
  float dt = nominal_;
  // A negative previous_ means there is no earlier tick, so the nominal time stands. With the
  // default limit, ticks at 10.0, 10.02 and 13.0 seconds return the nominal time, 0.02 and 0.25.
  if (previous_ >= 0.0) dt = static_cast<float>(std::clamp(now - previous_, 0.0, static_cast<double>(maxDelta_)));
  // The raw time is kept, not the clamped one, so time cut from a stall is dropped instead of
  // leaking into the next tick. elapsed_ adds up the clamped steps and can therefore lag behind
  // real time.
  previous_ = now;
  last_ = dt;
  elapsed_ += dt;
  return dt;
}

void FrameClock::reset() { previous_ = -1.0; }

// ---- local clock ----

namespace {
std::optional<std::int64_t>& clockOverride() {
  static std::optional<std::int64_t> value;
  return value;
}
}  // namespace

std::int64_t LocalDateTime::localDayNumber() const {
  // Days from civil (proleptic Gregorian), so it does not depend on the time zone database.
  const int y = year - (month <= 2 ? 1 : 0);
  // Years here begin in March, which puts the leap day last. Subtracting 399 first makes the
  // division round down for negative years: y = -1 gives era -1 and yoe 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  // Gives the days before the month, counted from 1 March: 0 for March, 31 for April, 61 for May.
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 =
  // 0.
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

LocalDateTime localTimeAt(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  // std::tm counts years from 1900 and months from 0.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.weekday = tm.tm_wday;
  d.dayOfYear = tm.tm_yday;
  d.unixSeconds = unixSeconds;
  return d;
}

LocalDateTime localNow() {
  // A pinned time takes the same conversion, so its local fields still follow the machine's time
  // zone.
  if (clockOverride()) return localTimeAt(*clockOverride());
  return localTimeAt(static_cast<std::int64_t>(std::time(nullptr)));
}

// Passing nullopt returns localNow() to the system clock.
void setClockOverride(std::optional<std::int64_t> unixSeconds) { clockOverride() = unixSeconds; }

// ---- data folder ----

std::filesystem::path dataFolder() {
  if (char* p = SDL_GetPrefPath("", "rotline")) {
    // SDL allocated the string, so it is copied into the path before being freed.
    std::filesystem::path out(p);
    SDL_free(p);
    return out;
  }
  const std::string why = SDL_GetError();
  std::error_code ec;
  std::filesystem::path out;
  if (const char* home = std::getenv("HOME"); home && *home) {
    out = std::filesystem::path(home) / ".local/share/rotline/";
    std::filesystem::create_directories(out, ec);
  }
  // Reached with an empty path when HOME is unset or empty, or with ec set when the folder could
  // not be made. The error_code overload keeps a failure here from throwing.
  if (out.empty() || ec) out = std::filesystem::current_path(ec);
  log::warn("platform", "no per-user data folder from SDL (" + why + "); using " + out.string());
  return out;
}

// ---- the store on backgrounding ----

StoreCommitWatch::StoreCommitWatch(Prefs& store) : store_(store) {
  SDL_AddEventWatch(&StoreCommitWatch::onEvent, this);
}

// SDL finds the watch by callback and pointer together, so both must match the registration.
StoreCommitWatch::~StoreCommitWatch() { SDL_DelEventWatch(&StoreCommitWatch::onEvent, this); }

int StoreCommitWatch::onEvent(void* self, SDL_Event* event) {
  if (event->type != SDL_APP_WILLENTERBACKGROUND && event->type != SDL_APP_TERMINATING) return 1;
  auto* watch = static_cast<StoreCommitWatch*>(self);
  // flush() waits for a running checkpoint, where commit() would put the write off to a next frame
  // that may not come.
  const bool ok = watch->store_.flush();
  watch->commits_.fetch_add(1);
  log::info("platform", std::string(event->type == SDL_APP_TERMINATING ? "terminating" : "going to the background") +
                            (ok ? ": store committed" : ": the store could not be committed"));
  return 1;
}

// ---- controllers, rumble, services ----

namespace {
struct Devices {
  std::vector<SDL_GameController*> controllers;
  SDL_Haptic* haptic = nullptr;
  // Set at the first attempt, so a missing or failing haptic device is not reopened at each
  // vibration.
  bool hapticTried = false;
};
Devices& devices() {
  static Devices d;
  return d;
}
}  // namespace

namespace detail {
void controllerAdded(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  auto& list = devices().controllers;
  // Opening a controller that is already open returns the same pointer with one more reference.
  if (std::find(list.begin(), list.end(), c) == list.end())
    list.push_back(c);
  else
    SDL_GameControllerClose(c);  // already ours; drop the extra reference
}

// Takes SDL's instance id, not the device index that controllerAdded gets.
void controllerRemoved(int instanceId) {
  auto& list = devices().controllers;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == instanceId) {
      SDL_GameControllerClose(*it);
      list.erase(it);
      return;
    }
}
}  // namespace detail

bool vibrateDevice(int milliseconds, float strength) {
  // SDL_WasInit returns the bits that are up, so either subsystem is enough to go on.
  if (milliseconds <= 0 || !SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC)) return false;
  const auto ms = static_cast<Uint32>(std::min(milliseconds, 5000));
  // Scales to SDL's 16-bit motor range: 0.8 becomes 52428.
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  bool any = false;
  // The loop does not stop at the first success, so each open pad gets its rumble; the haptic
  // device is tried when none accepted it.
  for (SDL_GameController* c : devices().controllers)
    if (SDL_GameControllerRumble(c, level, level, ms) == 0) any = true;
  if (any) return true;
  // Phones: SDL presents the vibrator as a haptic device.
  Devices& d = devices();
  if (!d.hapticTried && SDL_WasInit(SDL_INIT_HAPTIC)) {
    d.hapticTried = true;
    if (SDL_NumHaptics() > 0) {
      d.haptic = SDL_HapticOpen(0);
      if (d.haptic && SDL_HapticRumbleInit(d.haptic) != 0) {
        SDL_HapticClose(d.haptic);
        d.haptic = nullptr;
      }
    }
  }
  return d.haptic && SDL_HapticRumblePlay(d.haptic, std::clamp(strength, 0.0f, 1.0f), ms) == 0;
}

void installDeviceServices() {
  services::Backend b;
  // Quitting goes through the event queue, so the window's sinks see it before the quit flag is
  // set.
  b.quit = [] {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  };
  // SDL_OpenURL hands the address to the platform's opener (no shell is involved).
  b.openUrl = [](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log::warn("platform", "could not open " + url + ": " + SDL_GetError());
    return false;
  };
  b.vibrate = [](int ms) { vibrateDevice(ms); };
  services::install(std::move(b));
}

void removeDeviceServices() {
  // The backend is replaced first, so no service call can reach a device that is being closed.
  services::install({});
  Devices& d = devices();
  for (SDL_GameController* c : d.controllers) SDL_GameControllerClose(c);
  d.controllers.clear();
  if (d.haptic) SDL_HapticClose(d.haptic);
  d.haptic = nullptr;
  // Lets a later window try the haptic device again.
  d.hapticTried = false;
}

}  // namespace engine::platform
