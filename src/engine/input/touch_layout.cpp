#include "engine/input/touch_layout.h"

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_loader.h"

namespace engine {
namespace {

using json = nlohmann::json;

constexpr const char* kLayoutFile = "data/touch_layout.json";

// Reads one object of the layout, naming the JSON pointer of whatever is wrong.
class Reader {
 public:
  Reader(const json& object, std::string file, std::string pointer)
      : obj_(object), file_(std::move(file)), pointer_(std::move(pointer)) {
    if (!obj_.is_object()) fail("", "expected an object");
  }

  [[noreturn]] void fail(const std::string& member, const std::string& what) const {
    throw DataError(file_, member.empty() ? pointer_ : pointer_ + "/" + member, what);
  }

  // Every member must be one this reader was asked about: a misspelt name is a fault, not a
  // silently ignored setting.
  void onlyKnown(std::initializer_list<const char*> known) const {
    for (auto it = obj_.begin(); it != obj_.end(); ++it) {
      bool ok = it.key() == "comment";
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) fail(it.key(), "unknown setting \"" + it.key() + "\"");
    }
  }

  bool has(const char* member) const { return obj_.contains(member); }
  const json& at(const char* member) const {
    if (!obj_.contains(member)) fail(member, "missing");
    return obj_.at(member);
  }
  std::string child(const char* member) const { return pointer_ + "/" + member; }

  float number(const char* member, float lo, float hi, std::optional<float> fallback = std::nullopt) const {
    if (!has(member) && fallback) return *fallback;
    const json& j = at(member);
    if (!j.is_number()) fail(member, "expected a number, got " + describeJson(j));
    const double v = j.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
      fail(member, "out of range: " + j.dump() + " (allowed " + fmt(lo) + " to " + fmt(hi) + ")");
    return static_cast<float>(v);
  }

  bool flag(const char* member, bool fallback) const {
    if (!has(member)) return fallback;
    const json& j = at(member);
    if (!j.is_boolean()) fail(member, "expected true or false, got " + describeJson(j));
    return j.get<bool>();
  }

  std::string text(const char* member) const {
    const json& j = at(member);
    if (!j.is_string() || j.get<std::string>().empty()) fail(member, "expected a name, got " + describeJson(j));
    return j.get<std::string>();
  }

  Vec2 point(const char* member, Vec2 lo, Vec2 hi) const {
    const json& j = at(member);
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      fail(member, "expected [x, y], got " + describeJson(j));
    const Vec2 p{j[0].get<float>(), j[1].get<float>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y)
      fail(member, "outside the reference canvas: " + j.dump());
    return p;
  }

  TouchAnchor anchor(const char* member) const {
    const std::string a = text(member);
    if (a == "left") return TouchAnchor::Left;
    if (a == "right") return TouchAnchor::Right;
    if (a == "center") return TouchAnchor::Center;
    fail(member, "expected \"left\", \"right\" or \"center\", got \"" + a + "\"");
  }

 private:
  static std::string fmt(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  const json& obj_;
  std::string file_, pointer_;
};

// The range an anchored x may take: inward from its edge, or either side of the middle.
std::pair<float, float> xRange(TouchAnchor anchor, Vec2 reference) {
  if (anchor == TouchAnchor::Center) return {-reference.x * 0.5f, reference.x * 0.5f};
  return {0.0f, reference.x};
}

TouchButtonSpec readButton(const json& j, const std::string& file, const std::string& pointer, Vec2 reference) {
  Reader r(j, file, pointer);
  r.onlyKnown({"name", "button", "key", "anchor", "position", "radius", "mode", "looks", "clearOnStickRelease"});
  TouchButtonSpec b;
  b.name = r.text("name");
  if (r.has("button") == r.has("key")) r.fail("", "a touch button drives exactly one of \"button\" or \"key\"");
  if (r.has("button")) {
    const std::string name = r.text("button");
    b.button = buttonFromName(name);
    if (!b.button) r.fail("button", "no input button named \"" + name + "\"");
  } else {
    const std::string name = r.text("key");
    b.key = keyFromName(name);
    if (!b.key) r.fail("key", "no key named \"" + name + "\"");
  }
  b.anchor = r.anchor("anchor");
  const auto [xlo, xhi] = xRange(b.anchor, reference);
  b.position = r.point("position", {xlo, 0.0f}, {xhi, reference.y});
  b.radius = r.number("radius", 1.0f, reference.y * 0.5f);
  if (r.has("mode")) {
    const std::string mode = r.text("mode");
    if (mode != "hold" && mode != "toggle") r.fail("mode", "expected \"hold\" or \"toggle\", got \"" + mode + "\"");
    b.toggle = mode == "toggle";
  }
  b.looks = r.flag("looks", false);
  b.clearOnStickRelease = r.flag("clearOnStickRelease", false);
  if (b.clearOnStickRelease && !b.toggle) r.fail("clearOnStickRelease", "only a toggle button can be cleared");
  return b;
}

}  // namespace

Vec2 TouchLayout::place(TouchAnchor anchor, Vec2 position, Vec2 screen) const {
  const float s = scaleFor(screen);
  const float y = position.y * s;
  switch (anchor) {
    case TouchAnchor::Left:
      return {position.x * s, y};
    case TouchAnchor::Right:
      return {screen.x - position.x * s, y};
    case TouchAnchor::Center:
      break;
  }
  return {screen.x * 0.5f + position.x * s, y};
}

TouchLayout TouchLayout::parse(const json& doc, const std::string& file) {
  Reader root(doc, file, "");
  root.onlyKnown({"reference", "split", "lookPerPixel", "hitScale", "stick", "buttons"});
  TouchLayout out;
  if (root.has("reference")) out.reference = root.point("reference", {320.0f, 180.0f}, {8192.0f, 8192.0f});
  out.split = root.number("split", 0.1f, 0.9f, out.split);
  out.lookPerPixel = root.number("lookPerPixel", 0.0f, 10.0f, out.lookPerPixel);
  out.hitScale = root.number("hitScale", 1.0f, 3.0f, out.hitScale);

  Reader stick(root.at("stick"), file, "/stick");
  stick.onlyKnown({"anchor", "rest", "radius", "deadZone"});
  out.stick.anchor = stick.anchor("anchor");
  const auto [xlo, xhi] = xRange(out.stick.anchor, out.reference);
  out.stick.rest = stick.point("rest", {xlo, 0.0f}, {xhi, out.reference.y});
  out.stick.radius = stick.number("radius", 1.0f, out.reference.y * 0.5f);
  out.stick.deadZone = stick.number("deadZone", 0.0f, 0.9f, out.stick.deadZone);

  const json& buttons = root.at("buttons");
  if (!buttons.is_array()) root.fail("buttons", "expected a list of buttons, got " + describeJson(buttons));
  std::set<std::string> names;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string pointer = "/buttons/" + std::to_string(i);
    out.buttons.push_back(readButton(buttons[i], file, pointer, out.reference));
    if (!names.insert(out.buttons.back().name).second)
      throw DataError(file, pointer + "/name", "a second button named \"" + out.buttons.back().name + "\"");
  }
  return out;
}

TouchLayout TouchLayout::load() {
  try {
    return parse(*loadDataFile(kLayoutFile), kLayoutFile);
  } catch (const DataError& e) {
    log::error("input", std::string(e.what()) + "; using the built-in touch layout");
    return builtIn();
  }
}

TouchLayout TouchLayout::builtIn() {
  TouchLayout l;
  auto add = [&](std::string name, std::optional<Button> button, std::optional<Key> key, TouchAnchor anchor, Vec2 pos,
                 float radius) -> TouchButtonSpec& {
    TouchButtonSpec b;
    b.name = std::move(name);
    b.button = button;
    b.key = key;
    b.anchor = anchor;
    b.position = pos;
    b.radius = radius;
    l.buttons.push_back(std::move(b));
    return l.buttons.back();
  };
  const auto R = TouchAnchor::Right, L = TouchAnchor::Left;
  add("fire", Button::Fire1, {}, R, {170, 500}, 85).looks = true;
  add("aim", Button::Aim, {}, R, {320, 440}, 50).toggle = true;
  add("jump", Button::Jump, {}, R, {80, 640}, 50);
  add("crouch", Button::Crouch, {}, R, {210, 660}, 45);
  add("reload", Button::Reload, {}, R, {330, 600}, 45);
  add("melee", Button::Melee, {}, R, {80, 360}, 45);
  add("throwGrenade", Button::ThrowGrenade, {}, R, {200, 300}, 45);
  add("switchWeapon", {}, Key::LeftBracket, R, {330, 300}, 45);
  auto& run = add("run", Button::Fire2, {}, L, {110, 330}, 50);
  run.toggle = true;
  run.clearOnStickRelease = true;
  add("grenadeCharge", {}, Key::K, L, {240, 330}, 45);
  return l;
}

}  // namespace engine
