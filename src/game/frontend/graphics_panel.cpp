/*
 * Shows the stored comfort settings and writes the player's changes back to them. awake looks up
 * the rows and hooks up the slider and the two buttons. Each handler stores one setting and then
 * calls Refresh, which reads all of them again and redraws the rows, so the widgets hold nothing
 * that ComfortSettings does not. refreshing_ keeps a redraw from being taken for a change by the
 * player.
 */
#include "game/frontend/graphics_panel.h"

#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/frontend/comfort_panel.h"
#include "game/frontend/switch_colors.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_keys.h"

namespace game {

ROTLINE_BEHAVIOUR(GraphicsPanel) {
  t.method("Open", &GraphicsPanel::Open);
  t.method("Close", &GraphicsPanel::Close);
  t.method("Refresh", &GraphicsPanel::Refresh);
  t.method("QualityClicked", &GraphicsPanel::QualityClicked);
  t.method("BatterySaverClicked", &GraphicsPanel::BatterySaverClicked);
}

namespace {

using CS = ComfortSettings;

void show(engine::Handle<engine::ui::Text> label, const std::string& text) {
  if (engine::ui::Text* t = label.get()) t->text = text;
}

// Gives an empty handle when no object stands at that path, so users of the result test get()
// first.
template <class T>
engine::Handle<T> part(engine::GameObject& root, const char* path) {
  engine::GameObject* o = root.findChild(path);
  return o ? engine::Handle<T>(o->getComponent<T>()) : engine::Handle<T>();
}

}  // namespace

// Any level other than low and medium, one out of range included, gets the last text.
std::string GraphicsPanel::qualityDetail(int level) {
  switch (level) {
    case CS::kQualityLow:
      return "NO SHADOWS, NO SMOOTHING, FEWER EFFECTS";
    case CS::kQualityMedium:
      return "SOFT SHADOWS, 2X SMOOTHING";
    default:
      return "SHARP SHADOWS, 4X SMOOTHING";
  }
}

void GraphicsPanel::awake() {
  engine::GameObject& root = gameObject();
  scaleSlider_ = part<engine::ui::Slider>(root, "Box/RenderScale/Slider");
  scaleValue_ = part<engine::ui::Text>(root, "Box/RenderScale/Value");
  qualityButton_ = part<engine::ui::Button>(root, "Box/Quality/Button");
  qualityImage_ = part<engine::ui::Image>(root, "Box/Quality/Button");
  qualityLabel_ = part<engine::ui::Text>(root, "Box/Quality/Button/Label");
  qualityDetail_ = part<engine::ui::Text>(root, "Box/Quality/Detail");
  saverButton_ = part<engine::ui::Button>(root, "Box/BatterySaver/Button");
  saverImage_ = part<engine::ui::Image>(root, "Box/BatterySaver/Button");
  saverLabel_ = part<engine::ui::Text>(root, "Box/BatterySaver/Button/Label");

  // The limits go in before the listener, so a value they shift is not stored as the player's
  // choice.
  if (engine::ui::Slider* s = scaleSlider_.get()) {
    s->setMinValue(static_cast<float>(CS::kMinRenderScale));
    s->setMaxValue(static_cast<float>(CS::kMaxRenderScale));
    s->setWholeNumbers(true);
    s->onValueChanged.addListener([this](float v) {
      if (refreshing_) return;
      // Rounded to the nearest, not cut: a slider value of 84.9999 is stored as 85, not 84.
      CS::setRenderScale(static_cast<int>(std::lround(v)));
      Refresh();
    });
  }
  if (engine::ui::Button* b = qualityButton_.get())
    b->onClick.addListener([this] {
      GameKeys::PlayButtonSound();
      QualityClicked();
    });
  if (engine::ui::Button* b = saverButton_.get())
    b->onClick.addListener([this] {
      GameKeys::PlayButtonSound();
      BatterySaverClicked();
    });
  Refresh();
}

// The settings can change while the panel is inactive, so each activation reads them again.
void GraphicsPanel::onEnable() { Refresh(); }

void GraphicsPanel::Open() {
  GameKeys::PlayButtonSound();
  gameObject().setActive(true);
}

void GraphicsPanel::Close() {
  GameKeys::PlayButtonSound();
  gameObject().setActive(false);
  // Battery saver also sets the frame cap, which the settings screen shows.
  for (ComfortPanel* p : world().findObjectsOfType<ComfortPanel>()) p->Refresh();
}

void GraphicsPanel::Refresh() {
  refreshing_ = true;
  const int scale = CS::renderScale();
  // Set without notifying: a redraw must not come back through the listener, which would store the
  // value and call Refresh again.
  if (engine::ui::Slider* s = scaleSlider_.get()) s->setValueWithoutNotify(static_cast<float>(scale));
  show(scaleValue_, std::to_string(scale) + "%");
  const int quality = CS::quality();
  show(qualityLabel_, CS::qualityLabel(quality));
  show(qualityDetail_, qualityDetail(quality));
  // The quality button has no off state, so it wears the on colour at every level.
  if (engine::ui::Image* image = qualityImage_.get()) image->color = kSwitchOnColor;
  const bool saver = CS::batterySaver();
  show(saverLabel_, saver ? "ON" : "OFF");
  if (engine::ui::Image* image = saverImage_.get()) image->color = saver ? kSwitchOnColor : kSwitchOffColor;
  refreshing_ = false;
}

void GraphicsPanel::QualityClicked() {
  // ComfortSettings decides which preset follows which; this only stores the answer.
  CS::setQuality(CS::nextQuality(CS::quality()));
  Refresh();
}

void GraphicsPanel::BatterySaverClicked() {
  CS::setBatterySaver(!CS::batterySaver());
  Refresh();
}

}  // namespace game
