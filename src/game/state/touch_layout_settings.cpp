/*
 * Reads, checks and writes the player's stored control places, sizes, opacity and mirror flag, and
 * lays them over the shipped layout. A stored value goes from its key through place() or opacity()
 * into apply(), which builds the layout to use; an unusable one is logged and the shipped value
 * stands. At the start of a frame the sync compares a fingerprint of the stored values with the
 * last one applied, and rebuilds the layout only when they differ. Followers read the live
 * controls in their late update, so their widgets keep up with what the sync has set.
 */
#include "game/state/touch_layout_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "game/state/game_keys.h"

namespace game {
namespace {

using engine::TouchAnchor;

void refuse(const std::string& key, const std::string& value, const std::string& why) {
  engine::log::warn("settings", "stored \"" + key + "\" (" + value + ") " + why + "; the shipped place is used");
}

const char* anchorName(TouchAnchor a) {
  switch (a) {
    case TouchAnchor::Left:
      return "left";
    case TouchAnchor::Right:
      return "right";
    case TouchAnchor::Center:
      break;
  }
  return "center";
}

std::optional<TouchAnchor> anchorFrom(const std::string& s) {
  if (s == "left") return TouchAnchor::Left;
  if (s == "right") return TouchAnchor::Right;
  if (s == "center") return TouchAnchor::Center;
  return std::nullopt;
}

// Reads a number the way it was written; "nan", "inf" and partial numbers are refused.
std::optional<float> number(const std::string& token) {
  std::istringstream in(token);
  float v = 0.0f;
  // The stream must be at its end after the number: "12" passes, while "12px" reads 12, leaves
  // "px" behind and is refused.
  if (!(in >> v) || !in.eof() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

// Only the first letter is raised, so "fire" and "Fire" share the key "touchPlaceFire". An empty
// name gives the bare prefix and skips the capital.
std::string TouchLayoutSettings::placeKey(std::string_view control) {
  std::string key(placeKeyPrefix);
  key += control;
  if (key.size() > std::string_view(placeKeyPrefix).size()) {
    char& first = key[std::string_view(placeKeyPrefix).size()];
    // toupper is undefined for a negative char, hence the cast to unsigned char first.
    first = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
  }
  return key;
}

std::optional<TouchLayoutSettings::Place> TouchLayoutSettings::place(std::string_view control, engine::Vec2 reference) {
  const std::string key = placeKey(control);
  if (!GameKeys::HasKey(key)) return std::nullopt;
  const std::optional<std::string> raw = gameStore().getString(key);
  if (!raw) {
    refuse(key, "not text", "is not a place");
    return std::nullopt;
  }
  const std::string shown = "\"" + *raw + "\"";
  std::istringstream in(*raw);
  // One word more than a place has, so that trailing text is noticed: "left 100 200 1 x" counts
  // five and is refused.
  std::string words[5];
  int count = 0;
  while (count < 5 && in >> words[count]) ++count;
  if (count != 4) {
    refuse(key, shown, "is not \"<left|right|center> <x> <y> <size>\"");
    return std::nullopt;
  }
  Place p;
  const auto anchor = anchorFrom(words[0]);
  const auto x = number(words[1]), y = number(words[2]), size = number(words[3]);
  if (!anchor || !x || !y || !size) {
    refuse(key, shown, "is not \"<left|right|center> <x> <y> <size>\" with finite numbers");
    return std::nullopt;
  }
  p.anchor = *anchor;
  p.position = {*x, *y};
  p.size = *size;
  // A centred place measures x from the middle and may be negative: with a 1280 wide reference it
  // runs from -640 to 640, while a side anchor takes 0 to 1280.
  const float xlo = p.anchor == TouchAnchor::Center ? -reference.x * 0.5f : 0.0f;
  const float xhi = p.anchor == TouchAnchor::Center ? reference.x * 0.5f : reference.x;
  if (p.position.x < xlo || p.position.x > xhi || p.position.y < 0.0f || p.position.y > reference.y) {
    refuse(key, shown, "is off the screen");
    return std::nullopt;
  }
  if (p.size < kMinSize || p.size > kMaxSize) {
    refuse(
        key, shown,
        "has a size outside " + std::to_string(kMinSize).substr(0, 3) + " to " + std::to_string(kMaxSize).substr(0, 3));
    return std::nullopt;
  }
  return p;
}

// A non-finite value leaves the stored place as it was. The size is clamped before it is written,
// so 2.5 is stored as "1.80", while the position is range checked only when place() reads it back.
void TouchLayoutSettings::setPlace(std::string_view control, const Place& p) {
  if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.size)) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s %.1f %.1f %.2f", anchorName(p.anchor), p.position.x, p.position.y,
                std::clamp(p.size, kMinSize, kMaxSize));
  GameKeys::SetStringGameKeyValue(placeKey(control), text);
}

float TouchLayoutSettings::opacity() {
  if (!GameKeys::HasKey(opacityKey)) return engine::TouchLayout::kDefaultOpacity;
  const std::optional<float> v = gameStore().getFloat(opacityKey);
  if (!v || !std::isfinite(*v) || *v < kMinOpacity || *v > kMaxOpacity) {
    engine::log::warn("settings", std::string("stored \"") + opacityKey + "\" is not a number from 0.1 to 1; " +
                                      "the shipped opacity is used");
    return engine::TouchLayout::kDefaultOpacity;
  }
  return *v;
}

void TouchLayoutSettings::setOpacity(float v) {
  // Finiteness is tested before the clamp, because NaN compares false with both limits and would
  // pass through it.
  GameKeys::SetFloatGameKeyValue(
      opacityKey, std::isfinite(v) ? std::clamp(v, kMinOpacity, kMaxOpacity) : engine::TouchLayout::kDefaultOpacity);
}

bool TouchLayoutSettings::mirror() { return GameKeys::GetIntegerGameKeyValue(mirrorKey) == 1; }
void TouchLayoutSettings::setMirror(bool on) { GameKeys::SetIntegerGameKeyValue(mirrorKey, on ? 1 : 0); }

// The button keys come from the given layout's names, so a key for a button that layout lacks
// stays in the store.
void TouchLayoutSettings::reset(const engine::TouchLayout& shipped) {
  engine::Prefs& store = gameStore();
  store.deleteKey(opacityKey);
  store.deleteKey(mirrorKey);
  store.deleteKey(placeKey("stick"));
  for (const auto& b : shipped.buttons) store.deleteKey(placeKey(b.name));
}

// Works on its own copy of the layout. Sizes multiply the radius already there, so pass the
// shipped layout and not an earlier result: a radius of 60 at size 1.5 becomes 90, and a second
// pass would make it 135.
engine::TouchLayout TouchLayoutSettings::apply(engine::TouchLayout layout, std::string_view control,
                                               const Place* instead) {
  if (layout.empty()) return layout;
  auto placeOf = [&](std::string_view name) -> std::optional<Place> {
    // A place being tried skips the store, and with it the range checks and the logging of
    // place().
    if (instead && name == control) return *instead;
    return place(name, layout.reference);
  };
  if (layout.stick)
    if (auto p = placeOf("stick")) {
      layout.stick->anchor = p->anchor;
      layout.stick->rest = p->position;
      layout.stick->radius *= p->size;
    }
  // Marks the buttons with a player's place, which the mirror step below must not overwrite with a
  // shipped left-handed one.
  std::vector<bool> placed(layout.buttons.size(), false);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    if (auto p = placeOf(layout.buttons[i].name)) {
      engine::TouchButton& b = layout.buttons[i];
      b.anchor = p->anchor;
      b.position = p->position;
      b.radius *= p->size;
      placed[i] = true;
    }
  layout.opacity = opacity();
  if (mirror()) {
    layout.mirror();
    // A shipped place with a left-handed place of its own takes that; a player's place mirrors.
    for (std::size_t i = 0; i < layout.buttons.size(); ++i)
      if (!placed[i] && layout.buttons[i].mirrorPosition)
        layout.buttons[i].position = *layout.buttons[i].mirrorPosition;
  }
  return layout;
}

std::string TouchLayoutSettings::fingerprint(const engine::TouchLayout& shipped) {
  const engine::Prefs& store = gameStore();
  std::string out;
  // Each key is followed by its value, with "f" before a float and "i" before an int, so a change
  // of type shows too. A mirror of 1 adds "touchMirror=i1;" and an absent one "touchMirror=;".
  auto add = [&](const std::string& key) {
    out += key;
    out += '=';
    if (auto s = store.getString(key)) out += *s;
    if (auto f = store.getFloat(key)) out += "f" + std::to_string(*f);
    if (auto i = store.getInt(key)) out += "i" + std::to_string(*i);
    out += ';';
  };
  add(opacityKey);
  add(mirrorKey);
  add(placeKey("stick"));
  for (const auto& b : shipped.buttons) add(placeKey(b.name));
  return out;
}

ROTLINE_BEHAVIOUR(TouchControlFollower) {
  t.field("control", &TouchControlFollower::control);
  t.field("offset", &TouchControlFollower::offset);
  t.field("resizes", &TouchControlFollower::resizes);
}

void TouchControlFollower::lateUpdate() {
  const engine::TouchControls* touch = world().system<engine::Input>().findSource<engine::TouchControls>();
  if (!touch) return;  // headless: no controls to follow, the scene's place stands
  auto* rt = gameObject().getComponent<engine::ui::RectTransform>();
  const engine::TouchControl* c = touch->control(control);
  if (!rt || !c) return;
  // 0 means not looked up yet and -1 means no button has this name. The -1 is set before the
  // search so that a failed search does not load the layout again every frame; the widget then
  // keeps size 1.
  if (shippedRadius_ <= 0.0f) {
    shippedRadius_ = -1.0f;  // looked up once, found or not
    for (const auto& b : engine::TouchLayout::load().buttons)
      if (b.name == control) shippedRadius_ = b.radius;
  }
  // Dividing by the scale takes the control's radius and centre to layout units. With scale 1.5, a
  // live radius of 120 is 80 units; against a shipped 50 the size is 1.6, and an offset of 10
  // becomes 16.
  const float scale = touch->scale();
  // Grown or shrunk with the control, so the widget keeps to its rim.
  const float size = shippedRadius_ > 0.0f ? c->radius / scale / shippedRadius_ : 1.0f;
  // Both anchors sit at the parent's top left corner. The control's y grows downwards and the
  // widget's upwards, so the centre's y is negated below.
  rt->setAnchors(engine::Vec2(0.0f, 1.0f), engine::Vec2(0.0f, 1.0f));
  rt->anchoredPosition = engine::Vec2(c->center.x / scale, -c->center.y / scale) + offset * size;
  if (resizes) gameObject().setLocalScale(engine::Vec3(size, size, 1.0f));
}

void TouchLayoutSync::beginFrame() {
  engine::TouchControls* touch = world_.system<engine::Input>().findSource<engine::TouchControls>();
  if (!touch) return;
  // This must be taken before the first setLayout: later the controls hold the player's layout,
  // and sizes would be multiplied again.
  if (!shipped_) shipped_ = touch->layout();  // as the controls were made: the shipped file
  std::string now = TouchLayoutSettings::fingerprint(*shipped_);
  if (applied_ && *applied_ == now) return;
  touch->setLayout(TouchLayoutSettings::apply(*shipped_));
  applied_ = std::move(now);
}

}  // namespace game
