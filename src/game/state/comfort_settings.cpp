/*
 * Reads and writes the player's comfort, graphics and aiming choices through GameKeys; the only
 * state kept here is the set of keys already warned about. Numbers are checked when read as well
 * as when written, because the store may hold values that no setter put there. Battery saver is a
 * layer over the frame cap, render scale and quality: the plain getters swap in its values, while
 * the "chosen" getters still return what is stored. Setters of those three store the choice and
 * then end battery saver.
 */
#include "game/state/comfort_settings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "game/state/game_keys.h"

namespace game {
namespace {

using GK = GameKeys;

// Logs once per key for the life of the process, since getters may run very often. A second,
// different problem with the same key is not logged.
void warnOnce(const char* key, const std::string& what) {
  static std::set<std::string> warned;
  if (warned.insert(key).second)
    engine::log::warn("settings", std::string("stored \"") + key + "\" " + what + "; a safe value is used");
}

// A float setting: absent reads `fallback`; outside [lo, hi] or not finite reads the nearest
// valid value (the fallback for a non-number).
float readFloat(const char* key, float fallback, float lo, float hi) {
  // GetFloatGameKeyValue gives 0 for an absent key, so only HasKey can tell "never set" from a
  // stored 0.
  if (!GK::HasKey(key)) return fallback;
  const float v = GK::GetFloatGameKeyValue(key);
  // Must come before the range test: NaN compares false with both ends and would be returned as it
  // is. Infinity also gives the fallback here, not the nearest end.
  if (!std::isfinite(v)) {
    warnOnce(key, "is not a number");
    return fallback;
  }
  if (v < lo || v > hi) {
    warnOnce(key, "is out of range");
    return std::clamp(v, lo, hi);
  }
  return v;
}

void writeFloat(const char* key, float v, float fallback, float lo, float hi) {
  // std::clamp passes NaN through, hence the finite test first. For the field of view, 120 is
  // stored as 100 and NaN as 65.
  GK::SetFloatGameKeyValue(key, std::isfinite(v) ? std::clamp(v, lo, hi) : fallback);
}

// True only for exactly 1, so an absent key reads false. The "Off" keys rely on this: head bob,
// shake and haptics are on until a 1 is stored, while gyro aiming and its inversion start off.
bool flag(const char* key) { return GK::GetIntegerGameKeyValue(key) == 1; }

// An int setting: absent reads `fallback`; outside [lo, hi] reads the nearest end.
int readInt(const char* key, int fallback, int lo, int hi) {
  if (!GK::HasKey(key)) return fallback;
  const int v = GK::GetIntegerGameKeyValue(key);
  if (v < lo || v > hi) {
    warnOnce(key, "is out of range");
    return std::clamp(v, lo, hi);
  }
  return v;
}

}  // namespace

// The result lies in 50 to 100, so fieldOfViewScale() stays between about 0.77 and 1.54.
float ComfortSettings::fieldOfView() {
  return readFloat(fieldOfViewKey, kDefaultFieldOfView, kMinFieldOfView, kMaxFieldOfView);
}
void ComfortSettings::setFieldOfView(float degrees) {
  writeFloat(fieldOfViewKey, degrees, kDefaultFieldOfView, kMinFieldOfView, kMaxFieldOfView);
}

bool ComfortSettings::headBob() { return !flag(headBobOffKey); }
void ComfortSettings::setHeadBob(bool on) { GK::SetIntegerGameKeyValue(headBobOffKey, on ? 0 : 1); }
bool ComfortSettings::screenShake() { return !flag(shakeOffKey); }
void ComfortSettings::setScreenShake(bool on) { GK::SetIntegerGameKeyValue(shakeOffKey, on ? 0 : 1); }

int ComfortSettings::frameCap() { return batterySaver() ? kBatterySaverFrameCap : chosenFrameCap(); }
// Needs no HasKey test: an absent key reads 0, which is itself in kFrameCaps and means no cap.
int ComfortSettings::chosenFrameCap() {
  const int v = GK::GetIntegerGameKeyValue(frameCapKey);
  if (std::find(kFrameCaps.begin(), kFrameCaps.end(), v) != kFrameCaps.end()) return v;
  warnOnce(frameCapKey, "is not 30, 60, 120 or 0");
  return 0;
}
void ComfortSettings::setFrameCap(int fps) {
  // A number outside the list is stored as 0, so 45 means no cap and is not rounded to 30 or 60.
  const bool known = std::find(kFrameCaps.begin(), kFrameCaps.end(), fps) != kFrameCaps.end();
  GK::SetIntegerGameKeyValue(frameCapKey, known ? fps : 0);
  setBatterySaver(false);
}
int ComfortSettings::nextFrameCap(int fps) {
  const auto it = std::find(kFrameCaps.begin(), kFrameCaps.end(), fps);
  // An unknown cap restarts the cycle at 30, as does the last entry; the order is 30, 60, 120, 0,
  // then 30 again. Testing for end() first keeps it + 1 valid.
  if (it == kFrameCaps.end() || it + 1 == kFrameCaps.end()) return kFrameCaps.front();
  return *(it + 1);
}

int ComfortSettings::chosenRenderScale() {
  return readInt(renderScaleKey, kMaxRenderScale, kMinRenderScale, kMaxRenderScale);
}
int ComfortSettings::renderScale() {
  const int chosen = chosenRenderScale();
  // Battery saver only ever lowers the scale: a chosen 90 becomes 70, but a chosen 50 stays 50.
  return batterySaver() ? std::min(chosen, kBatterySaverRenderScale) : chosen;
}
void ComfortSettings::setRenderScale(int percent) {
  GK::SetIntegerGameKeyValue(renderScaleKey, std::clamp(percent, kMinRenderScale, kMaxRenderScale));
  setBatterySaver(false);
}

int ComfortSettings::chosenQuality() { return readInt(qualityKey, kDefaultQuality, kQualityLow, kQualityHigh); }
int ComfortSettings::quality() { return batterySaver() ? kQualityLow : chosenQuality(); }
void ComfortSettings::setQuality(int level) {
  GK::SetIntegerGameKeyValue(qualityKey, std::clamp(level, kQualityLow, kQualityHigh));
  setBatterySaver(false);
}
int ComfortSettings::nextQuality(int level) {
  // LOW goes to MEDIUM, MEDIUM to HIGH and HIGH to LOW; a level outside the range also restarts at
  // LOW.
  return level >= kQualityHigh || level < kQualityLow ? kQualityLow : level + 1;
}
const char* ComfortSettings::qualityLabel(int level) {
  // Clamping first means -1 is labelled LOW and 7 HIGH, so the default case stands for HIGH alone.
  switch (std::clamp(level, kQualityLow, kQualityHigh)) {
    case kQualityLow:
      return "LOW";
    case kQualityMedium:
      return "MEDIUM";
    default:
      return "HIGH";
  }
}

// Through readInt a stored 5 is clamped to 1 and reads as on, unlike flag(), where it would read
// as off.
bool ComfortSettings::batterySaver() { return readInt(batterySaverKey, 0, 0, 1) == 1; }
void ComfortSettings::setBatterySaver(bool on) {
  // Written only when it changes: every setter ends battery saver, and most find it off.
  const bool stored = GK::HasKey(batterySaverKey);
  // With a stored value, writes only if it differs from the wanted 0 or 1, so a stray 5 is
  // replaced either way. With no stored value, off already is the reading, so only turning it on
  // writes.
  if (stored ? GK::GetIntegerGameKeyValue(batterySaverKey) != (on ? 1 : 0) : on)
    GK::SetIntegerGameKeyValue(batterySaverKey, on ? 1 : 0);
}

float ComfortSettings::aimAssist() { return readFloat(aimAssistKey, kDefaultAimAssist, 0.0f, 1.0f); }
void ComfortSettings::setAimAssist(float strength) {
  writeFloat(aimAssistKey, strength, kDefaultAimAssist, 0.0f, 1.0f);
}

bool ComfortSettings::gyro() { return flag(gyroKey); }
void ComfortSettings::setGyro(bool on) { GK::SetIntegerGameKeyValue(gyroKey, on ? 1 : 0); }
float ComfortSettings::gyroSensitivity() {
  return readFloat(gyroSensitivityKey, kDefaultGyroSensitivity, kMinGyroSensitivity, kMaxGyroSensitivity);
}
void ComfortSettings::setGyroSensitivity(float value) {
  writeFloat(gyroSensitivityKey, value, kDefaultGyroSensitivity, kMinGyroSensitivity, kMaxGyroSensitivity);
}
bool ComfortSettings::gyroInvert() { return flag(gyroInvertKey); }
void ComfortSettings::setGyroInvert(bool on) { GK::SetIntegerGameKeyValue(gyroInvertKey, on ? 1 : 0); }
bool ComfortSettings::haptics() { return !flag(hapticsOffKey); }
void ComfortSettings::setHaptics(bool on) { GK::SetIntegerGameKeyValue(hapticsOffKey, on ? 0 : 1); }

}  // namespace game
