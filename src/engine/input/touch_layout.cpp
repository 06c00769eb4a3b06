/*
 * Turns the JSON description of the on-screen controls into a TouchLayout and converts its
 * reference positions to screen pixels. load() runs parse() on the data file and swaps a DataError
 * for the empty layout, so a caller gets either a fully checked layout or none. parse() settles
 * the reference canvas first, because the limits of places, radii and sizes are measured against
 * it. place() and mirror() then rely on x being relative to an anchor, not to the screen's left
 * edge.
 */
#include "engine/input/touch_layout.h"

#include <array>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/data_file.h"

namespace engine {
namespace {

using json = nlohmann::json;

constexpr const char* kLayoutFile = "data/touch_layout.json";

constexpr std::array<std::pair<const char*, TouchAnchor>, 3> kAnchors{
    {{"left", TouchAnchor::Left}, {"right", TouchAnchor::Right}, {"center", TouchAnchor::Center}}};
constexpr std::array<std::pair<const char*, bool>, 2> kModes{{{"hold", false}, {"toggle", true}}};

// The range an anchored x may take: inward from its edge, or either side of the middle.
std::pair<float, float> xRange(TouchAnchor anchor, Vec2 reference) {
  // A centred x is a signed offset, so a 1280 wide canvas allows -640 to 640, where an edge anchor
  // allows 0 to 1280.
  if (anchor == TouchAnchor::Center) return {-reference.x * 0.5f, reference.x * 0.5f};
  return {0.0f, reference.x};
}

std::string name(const DataNode& n) {
  const std::string s = n.string();
  if (s.empty()) n.fail("expected a name, got \"\"");
  return s;
}

// A place on the reference canvas, for a control with that anchor.
Vec2 canvasPoint(const DataNode& n, TouchAnchor anchor, Vec2 reference) {
  const Vec2 p = n.vec2();
  // Only the centre is checked, so a circle near the border may still reach past the canvas.
  const auto [xlo, xhi] = xRange(anchor, reference);
  if (p.x < xlo || p.x > xhi || p.y < 0.0f || p.y > reference.y)
    n.fail("outside the reference canvas: " + describeJson(n.json()));
  return p;
}

TouchButton readButton(const DataNode& n, Vec2 reference) {
  n.allowOnly({"name", "icon", "button", "key", "anchor", "position", "radius", "mode", "looks", "clearOnStickRelease",
               "hud", "mirrorPosition"});
  TouchButton b;
  b.name = name(n["name"]);
  if (n.has("icon")) b.icon = name(n["icon"]);
  b.hud = n.boolean("hud", false);
  // A HUD place may name neither a button nor a key. For the rest, comparing the two has() results
  // catches both mistakes at once: they are equal when both are given and when neither is.
  if (b.hud) {
    if (n.has("button") || n.has("key")) n.fail("a \"hud\" place drives no \"button\" or \"key\": its widget does");
    if (n.has("mode") || n.has("looks")) n.fail("a \"hud\" place has no \"mode\" or \"looks\": its widget is tapped");
  } else if (n.has("button") == n.has("key")) {
    n.fail("a touch button drives exactly one of \"button\" or \"key\"");
  }
  if (n.has("button")) {
    const std::string button = name(n["button"]);
    b.button = buttonFromName(button);
    if (!b.button) n["button"].fail("no input button named \"" + button + "\"");
  } else if (n.has("key")) {
    const std::string key = name(n["key"]);
    b.key = keyFromName(key);
    if (!b.key) n["key"].fail("no key named \"" + key + "\"");
  }
  b.anchor = n["anchor"].choice(kAnchors);
  b.position = canvasPoint(n["position"], b.anchor, reference);
  // Checking against the unmirrored anchor is enough, since left and right share one x range and
  // the centre's range is symmetric.
  if (n.has("mirrorPosition")) b.mirrorPosition = canvasPoint(n["mirrorPosition"], b.anchor, reference);
  b.radius = n["radius"].number(1.0f, reference.y * 0.5f);
  // Without a mode the button keeps the default, hold.
  if (n.has("mode")) b.toggle = n["mode"].choice(kModes);
  b.looks = n.boolean("looks", false);
  b.clearOnStickRelease = n.boolean("clearOnStickRelease", false);
  // This has to follow the reading of the mode. It refuses HUD places too, since they may not have
  // a mode and so are never toggles.
  if (b.clearOnStickRelease && !b.toggle) n["clearOnStickRelease"].fail("only a toggle button can be cleared");
  return b;
}

}  // namespace

// Height alone sets the scale; width only moves the edge or the middle that x is measured from.
// With a 720 high reference, a right-anchored (200, 540) on a 2400x1080 screen has scale 1.5 and
// lands at (2400 - 300, 810) = (2100, 810).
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

// An edge-anchored x is a distance from its own edge, so changing the anchor is enough: 220 from
// the left becomes 220 from the right. Only a centred offset needs its sign turned. HUD places
// flip with the buttons, keep-clear areas stay, and a second call restores the first layout.
void TouchLayout::mirror() {
  auto flip = [](TouchAnchor& anchor, Vec2& position) {
    if (anchor == TouchAnchor::Center)
      position.x = -position.x;
    else
      anchor = anchor == TouchAnchor::Left ? TouchAnchor::Right : TouchAnchor::Left;
  };
  if (stick) flip(stick->anchor, stick->rest);
  for (auto& b : buttons) flip(b.anchor, b.position);
}

TouchLayout TouchLayout::parse(const json& doc, const std::string& file) {
  const DataNode root(doc, file);
  root.allowOnly({"reference", "split", "lookPerPixel", "hitScale", "stick", "buttons", "keepClear"});
  TouchLayout out;
  if (root.has("reference")) {
    const DataNode ref = root["reference"];
    out.reference = ref.vec2();
    // The lower limit also keeps scaleFor(), which divides by the reference height, away from
    // zero.
    if (out.reference.x < 320.0f || out.reference.y < 180.0f || out.reference.x > 8192.0f || out.reference.y > 8192.0f)
      ref.fail("a reference canvas from 320x180 to 8192x8192, got " + describeJson(ref.json()));
  }
  // The struct's own defaults are passed as fallbacks, so the header is the one place to change
  // them.
  out.split = root.number("split", out.split, 0.1f, 0.9f);
  out.lookPerPixel = root.number("lookPerPixel", out.lookPerPixel, 0.0f, 10.0f);
  // At least 1, so the area that answers is never smaller than the drawn circle.
  out.hitScale = root.number("hitScale", out.hitScale, 1.0f, 3.0f);

  const DataNode stick = root["stick"];
  stick.allowOnly({"anchor", "rest", "radius", "deadZone"});
  // Created before it is filled, so that deadZone can fall back to the struct's default.
  TouchStick& s = out.stick.emplace();
  s.anchor = stick["anchor"].choice(kAnchors);
  s.rest = canvasPoint(stick["rest"], s.anchor, out.reference);
  s.radius = stick["radius"].number(1.0f, out.reference.y * 0.5f);
  s.deadZone = stick.number("deadZone", s.deadZone, 0.0f, 0.9f);

  const DataNode buttons = root["buttons"];
  buttons.expectArray("buttons");
  std::set<std::string> names;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    out.buttons.push_back(readButton(buttons[i], out.reference));
    // insert() reports false for a name already in the set, and the error then points at the later
    // of the two entries.
    if (!names.insert(out.buttons.back().name).second)
      buttons[i]["name"].fail("a second button named \"" + out.buttons.back().name + "\"");
  }
  if (root.has("keepClear")) {
    const DataNode areas = root["keepClear"];
    areas.expectArray("keepClear");
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const DataNode n = areas[i];
      n.allowOnly({"name", "anchor", "position", "size"});
      // The reference holds only for this round, as the next emplace_back may move the elements.
      TouchKeepClear& k = out.keepClear.emplace_back();
      k.name = name(n["name"]);
      k.anchor = n["anchor"].choice(kAnchors);
      k.position = canvasPoint(n["position"], k.anchor, out.reference);
      k.size = n["size"].vec2();
      // Zero and negative sizes fail, and the negated form would turn away NaN as well. Position
      // is the centre, so an area may still hang over the canvas edge.
      if (!(k.size.x > 0.0f && k.size.y > 0.0f && k.size.x <= out.reference.x && k.size.y <= out.reference.y))
        n["size"].fail("a size within the reference canvas, got " + describeJson(n["size"].json()));
    }
  }
  return out;
}

TouchLayout TouchLayout::load() {
  try {
    // Only DataError leads to the empty layout; any other exception passes on to the caller.
    return parse(*loadDataFile(kLayoutFile), kLayoutFile);
  } catch (const DataError& e) {
    log::error("input", std::string(e.what()) + "; no on-screen controls");
    return none();
  }
}

// The other fields keep their defaults, so scaleFor() still works on this layout.
TouchLayout TouchLayout::none() { return TouchLayout{}; }

}  // namespace engine
