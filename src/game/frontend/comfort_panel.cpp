/*
 * Ties a set of named slider and button rows to the stored comfort settings. awake looks the rows
 * up once and attaches listeners; a change writes its setting and then calls Refresh, which reads
 * the settings back and repaints the rows. The settings stay the one source of truth, and the
 * panel itself keeps just widget handles and the refreshing_ flag. Look sensitivity is the
 * exception: its value is shown here but stored elsewhere.
 */
#include "game/frontend/comfort_panel.h"

#include <cmath>
#include <cstdio>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/frontend/switch_colors.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_keys.h"

namespace game {

ROTLINE_BEHAVIOUR(ComfortPanel) {
  t.method("Refresh", &ComfortPanel::Refresh);
  t.method("HeadBobClicked", &ComfortPanel::HeadBobClicked);
  t.method("ShakeClicked", &ComfortPanel::ShakeClicked);
  t.method("FrameCapClicked", &ComfortPanel::FrameCapClicked);
  t.method("GyroClicked", &ComfortPanel::GyroClicked);
  t.method("GyroInvertClicked", &ComfortPanel::GyroInvertClicked);
  t.method("HapticsClicked", &ComfortPanel::HapticsClicked);
}

namespace {

using CS = ComfortSettings;

// The pattern must take exactly one floating-point value. Text past 31 characters is cut by
// snprintf, not written beyond the buffer.
std::string format(const char* pattern, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, pattern, static_cast<double>(v));
  return buf;
}

void show(engine::Handle<engine::ui::Text> label, const std::string& text) {
  if (engine::ui::Text* t = label.get()) t->text = text;
}

}  // namespace

std::string ComfortPanel::frameCapLabel(int fps) { return fps > 0 ? std::to_string(fps) : "UNLIMITED"; }

// A missing row, or a missing part of one, leaves its handle empty. Users of the row test get()
// for null, so a layout may leave out any of these objects.
ComfortPanel::SliderRow ComfortPanel::sliderRow(const char* name) {
  SliderRow row;
  if (engine::GameObject* r = gameObject().findChild(name)) {
    if (engine::GameObject* s = r->findChild("Slider")) row.slider = s->getComponent<engine::ui::Slider>();
    if (engine::GameObject* v = r->findChild("Value")) row.value = v->getComponent<engine::ui::Text>();
  }
  return row;
}

ComfortPanel::ButtonRow ComfortPanel::buttonRow(const char* name) {
  ButtonRow row;
  if (engine::GameObject* r = gameObject().findChild(name))
    if (engine::GameObject* b = r->findChild("Button")) {
      row.button = b->getComponent<engine::ui::Button>();
      row.image = b->getComponent<engine::ui::Image>();
      if (engine::GameObject* l = b->findChild("Label")) row.label = l->getComponent<engine::ui::Text>();
    }
  return row;
}

void ComfortPanel::awake() {
  fov_ = sliderRow("FieldOfView");
  sensitivity_ = sliderRow("Sensitivity");
  aimAssist_ = sliderRow("AimAssist");
  gyroSpeed_ = sliderRow("GyroSpeed");
  headBob_ = buttonRow("HeadBob");
  shake_ = buttonRow("Shake");
  frameCap_ = buttonRow("FrameCap");
  gyro_ = buttonRow("Gyro");
  gyroInvert_ = buttonRow("GyroInvert");
  haptics_ = buttonRow("Haptics");

  if (engine::ui::Slider* s = fov_.slider.get()) {
    // The range is set before the listener is attached, so nothing these calls do to the slider's
    // value can be stored as the player's choice.
    s->setMinValue(CS::kMinFieldOfView);
    s->setMaxValue(CS::kMaxFieldOfView);
    s->setWholeNumbers(true);
    s->onValueChanged.addListener([this](float v) {
      if (refreshing_) return;
      CS::setFieldOfView(v);
      // Reading the setting back makes the row show what was stored, even if that differs from v.
      Refresh();
    });
  }
  if (engine::ui::Slider* s = aimAssist_.slider.get()) {
    s->setMinValue(0.0f);
    s->setMaxValue(1.0f);
    s->onValueChanged.addListener([this](float v) {
      if (refreshing_) return;
      CS::setAimAssist(v);
      Refresh();
    });
  }
  if (engine::ui::Slider* s = gyroSpeed_.slider.get()) {
    s->setMinValue(CS::kMinGyroSensitivity);
    s->setMaxValue(CS::kMaxGyroSensitivity);
    s->onValueChanged.addListener([this](float v) {
      if (refreshing_) return;
      CS::setGyroSensitivity(v);
      Refresh();
    });
  }
  // The sensitivity slider stores through the menu's own handler; this only shows its value.
  if (engine::ui::Slider* s = sensitivity_.slider.get())
    s->onValueChanged.addListener([this](float v) { show(sensitivity_.value, format("%.1f", v)); });

  // Joins the click sound to a handler. The sound belongs to the button's listener, so calling a
  // handler directly, or through its registered name, is silent. The inner lambda copies the
  // handler pointer and does not keep row, which is just a reference here.
  const auto onClick = [this](const ButtonRow& row, void (ComfortPanel::*handler)()) {
    if (engine::ui::Button* b = row.button.get())
      b->onClick.addListener([this, handler] {
        GameKeys::PlayButtonSound();
        (this->*handler)();
      });
  };
  onClick(headBob_, &ComfortPanel::HeadBobClicked);
  onClick(shake_, &ComfortPanel::ShakeClicked);
  onClick(frameCap_, &ComfortPanel::FrameCapClicked);
  onClick(gyro_, &ComfortPanel::GyroClicked);
  onClick(gyroInvert_, &ComfortPanel::GyroInvertClicked);
  onClick(haptics_, &ComfortPanel::HapticsClicked);
  Refresh();
}

void ComfortPanel::onEnable() { Refresh(); }

void ComfortPanel::showSwitch(const ButtonRow& row, bool on) {
  show(row.label, on ? "ON" : "OFF");
  if (engine::ui::Image* image = row.image.get()) image->color = on ? kSwitchOnColor : kSwitchOffColor;
}

void ComfortPanel::Refresh() {
  // While this is set, the three storing slider listeners return at once, so painting a row can
  // neither write a setting nor start Refresh again.
  refreshing_ = true;
  const auto setSlider = [](const SliderRow& row, float v, const std::string& text) {
    if (engine::ui::Slider* s = row.slider.get()) s->setValueWithoutNotify(v);
    show(row.value, text);
  };
  const float fov = CS::fieldOfView();
  // Only the label is rounded: a stored 72.6 reads "73" while the slider is handed 72.6.
  setSlider(fov_, fov, format("%.0f", std::round(fov)));
  const float assist = CS::aimAssist();
  // The setting is a fraction from 0 to 1, so 0.75 reads "75%"; zero is shown as a word.
  setSlider(aimAssist_, assist, assist > 0.0f ? format("%.0f%%", std::round(assist * 100.0f)) : "OFF");
  const float gyroSpeed = CS::gyroSensitivity();
  setSlider(gyroSpeed_, gyroSpeed, format("%.1f", gyroSpeed));
  // Taken from the slider and not from the settings, because this panel does not store the
  // sensitivity.
  if (engine::ui::Slider* s = sensitivity_.slider.get()) show(sensitivity_.value, format("%.1f", s->value()));
  showSwitch(headBob_, CS::headBob());
  showSwitch(shake_, CS::screenShake());
  show(frameCap_.label, frameCapLabel(CS::frameCap()));
  // The cap is a choice among values with no off state, so its button keeps the on colour even at
  // "UNLIMITED".
  if (engine::ui::Image* image = frameCap_.image.get()) image->color = kSwitchOnColor;
  showSwitch(gyro_, CS::gyro());
  showSwitch(gyroInvert_, CS::gyroInvert());
  showSwitch(haptics_, CS::haptics());
  refreshing_ = false;
}

void ComfortPanel::HeadBobClicked() {
  // The new state comes from the stored setting, not from the label, so a stale row cannot invert
  // the switch. The other on/off handlers work the same way.
  CS::setHeadBob(!CS::headBob());
  Refresh();
}

void ComfortPanel::ShakeClicked() {
  CS::setScreenShake(!CS::screenShake());
  Refresh();
}

void ComfortPanel::FrameCapClicked() {
  // Steps on from the stored cap, so repeated clicks walk through the choices that nextFrameCap
  // gives.
  CS::setFrameCap(CS::nextFrameCap(CS::frameCap()));
  Refresh();
}

void ComfortPanel::GyroClicked() {
  CS::setGyro(!CS::gyro());
  Refresh();
}

void ComfortPanel::GyroInvertClicked() {
  CS::setGyroInvert(!CS::gyroInvert());
  Refresh();
}

void ComfortPanel::HapticsClicked() {
  CS::setHaptics(!CS::haptics());
  Refresh();
}

}  // namespace game
