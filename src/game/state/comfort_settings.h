#pragma once
// The comfort, graphics and aiming settings: field of view, head bob, screen shake, frame
// cap, render scale, quality preset, battery saver, aim assist, gyro aiming and haptics. Each reads the store every
// time it is asked, so a change made on the settings screen or the pause panel applies at once; absent keys read as
// what the game did before the setting existed. Bad stored values (out of range, not finite) are logged once by key and
// read as the nearest valid value.
#include <array>

namespace game {

struct ComfortSettings {
  // Stored keys. None collides with a weapon's keys (a weapon prefix followed by a stat).
  static constexpr const char* fieldOfViewKey = "comfortFieldOfView";     // float, degrees
  static constexpr const char* headBobOffKey = "comfortHeadBobOff";       // int, 1 = no head bob
  static constexpr const char* shakeOffKey = "comfortShakeOff";           // int, 1 = no visual shake
  static constexpr const char* frameCapKey = "comfortFrameCap";           // int, frames a second; 0 = none
  static constexpr const char* aimAssistKey = "aimAssistStrength";        // float, 0 (off) to 1
  static constexpr const char* gyroKey = "gyroAim";                       // int, 1 = on
  static constexpr const char* gyroSensitivityKey = "gyroSensitivity";    // float
  static constexpr const char* gyroInvertKey = "gyroInvert";              // int, 1 = inverted pitch
  static constexpr const char* hapticsOffKey = "comfortHapticsOff";       // int, 1 = no rumble
  static constexpr const char* renderScaleKey = "graphicsRenderScale";    // int, percent of the screen's pixels
  static constexpr const char* qualityKey = "graphicsQuality";            // int, 0 LOW, 1 MEDIUM, 2 HIGH
  static constexpr const char* batterySaverKey = "graphicsBatterySaver";  // int, 1 = on

  // The player camera's field of view the scenes are made for.
  static constexpr float kDefaultFieldOfView = 65.0f;
  static constexpr float kMinFieldOfView = 50.0f;
  static constexpr float kMaxFieldOfView = 100.0f;
  static constexpr std::array<int, 4> kFrameCaps = {30, 60, 120, 0};
  static constexpr float kDefaultAimAssist = 0.5f;
  static constexpr float kDefaultGyroSensitivity = 1.0f;
  static constexpr float kMinGyroSensitivity = 0.2f;
  static constexpr float kMaxGyroSensitivity = 3.0f;
  // The share of the screen's width and height the 3D scene is drawn at, in percent.
  static constexpr int kMinRenderScale = 50;
  static constexpr int kMaxRenderScale = 100;
  static constexpr int kQualityLow = 0, kQualityMedium = 1, kQualityHigh = 2;
  // What the game always drew at: 4x smoothing, a sharp shadow map, every particle.
  static constexpr int kDefaultQuality = kQualityHigh;
  // What battery saver draws at (the render scale at most this).
  static constexpr int kBatterySaverRenderScale = 70;
  static constexpr int kBatterySaverFrameCap = 30;

  static float fieldOfView();
  static void setFieldOfView(float degrees);
  // fieldOfView() / kDefaultFieldOfView: what every field of view of the player camera,
  // the aim zoom's included, is multiplied by.
  static float fieldOfViewScale() { return fieldOfView() / kDefaultFieldOfView; }
  static bool headBob();
  static void setHeadBob(bool on);
  static bool screenShake();
  static void setScreenShake(bool on);
  // The cap in force: battery saver's while it is on, else the player's own (chosenFrameCap).
  static int frameCap();
  // 30, 60, 120 or 0 (no cap); any other stored number reads 0.
  static int chosenFrameCap();
  // Stores the player's cap and ends battery saver (a choice made by hand overrides it).
  static void setFrameCap(int fps);
  // The cap after `fps` in kFrameCaps (the first after the last).
  static int nextFrameCap(int fps);

  // The graphics page. Each setter stores the player's own choice and ends battery saver;
  // the getters without "chosen" give what is in force (battery saver's values while it is
  // on), so turning it off brings back what the player had set.
  static int renderScale();  // percent, kMinRenderScale to kMaxRenderScale
  static int chosenRenderScale();
  static void setRenderScale(int percent);
  static int quality();  // kQualityLow .. kQualityHigh
  static int chosenQuality();
  static void setQuality(int level);
  // The preset after `level` (HIGH is followed by LOW).
  static int nextQuality(int level);
  // "LOW", "MEDIUM" or "HIGH".
  static const char* qualityLabel(int level);
  static bool batterySaver();
  static void setBatterySaver(bool on);

  static float aimAssist();
  static void setAimAssist(float strength);
  static bool gyro();
  static void setGyro(bool on);
  static float gyroSensitivity();
  static void setGyroSensitivity(float value);
  static bool gyroInvert();
  static void setGyroInvert(bool on);
  // Rumble on heavy shots, blows and blasts nearby; on unless switched off.
  static bool haptics();
  static void setHaptics(bool on);
};

}  // namespace game
