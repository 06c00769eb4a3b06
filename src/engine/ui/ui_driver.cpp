/*
 * Turns a path or name into an object, the object into a screen point, and the point into calls on
 * UiInput followed by world steps. Whether a tap counted is judged from UiInput's last tap record,
 * compared before and after the gesture. Reads of position and alpha run a UiSystem layout first,
 * so they show changes made since the last frame; most other reads go straight to the components.
 * Gestures and layout share one screen size and one fixed frame time, both set at construction.
 */
#include "engine/ui/ui_driver.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// The null result is also a filter: mainWidget skips kinds without a name, so canvases, masks and
// layout helpers never show up in widgets(). A new UiKind stays out of the listing until it gets a
// case here.
const char* kindName(UiKind k) {
  switch (k) {
    case UiKind::Image:
      return "Image";
    case UiKind::Text:
      return "Text";
    case UiKind::Button:
      return "Button";
    case UiKind::Toggle:
      return "Toggle";
    case UiKind::Slider:
      return "Slider";
    case UiKind::InputField:
      return "InputField";
    case UiKind::ScrollRect:
      return "ScrollRect";
    default:
      return nullptr;
  }
}

// The widget that says most about an object: a control before a picture or a label.
UiBehaviour* mainWidget(const GameObject& o) {
  // Controls rank 2, images and texts 1, so an object with an Image and a Button is listed as the
  // Button. On equal rank the first behaviour wins, because only a strictly higher rank replaces
  // it.
  UiBehaviour* best = nullptr;
  int bestRank = 0;
  for (const auto& b : o.behaviours()) {
    auto* u = dynamic_cast<UiBehaviour*>(b.get());
    if (!u || !kindName(u->uiKind())) continue;
    const UiKind k = u->uiKind();
    const int rank = k == UiKind::Image || k == UiKind::Text ? 1 : 2;
    if (rank > bestRank) {
      best = u;
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace

// A frame time of zero or less falls back to 1/60 s, so that every step moves time forward.
UiDriver::UiDriver(World& world, Vec2 screenSize, float frameTime)
    : world_(world), screen_(screenSize), dt_(frameTime > 0.0f ? frameTime : 1.0f / 60.0f) {
  install(world_);
  world_.system<UiSystem>().setScreenSize(screen_);
}

// A bare name matches at any depth, but a path is tried from roots only: "HUD/Bar/Fill" needs a
// root "HUD", which is then asked for "Bar/Fill". If that root lacks the child, the search goes on
// to other roots of the same name. The first active match returns at once; the first inactive one
// is kept as the fallback.
GameObject* UiDriver::find(std::string_view pathOrName) const {
  GameObject* inactiveMatch = nullptr;
  const auto slash = pathOrName.find('/');
  for (GameObject* o : world_.objects()) {
    if (!o->alive()) continue;
    GameObject* match = nullptr;
    if (slash == std::string_view::npos) {
      if (o->name() == pathOrName) match = o;
    } else if (!o->parent() && o->name() == pathOrName.substr(0, slash)) {
      match = o->findChild(pathOrName.substr(slash + 1));
    }
    if (!match) continue;
    if (match->activeInHierarchy()) return match;
    if (!inactiveMatch) inactiveMatch = match;
  }
  return inactiveMatch;
}

GameObject* UiDriver::require(std::string_view pathOrName) const {
  GameObject* o = find(pathOrName);
  if (!o) log::warn("ui", "UiDriver: no object \"" + std::string(pathOrName) + "\"");
  return o;
}

void UiDriver::step(int frames) {
  for (int i = 0; i < frames; ++i) world_.step(dt_);
}

// Lays out afresh, then aims at the centre of the part that clipping leaves visible. A widget
// spanning x 0 to 200 but clipped to 0 to 100 is touched at x 50, not at 100. Nothing is returned
// when the object has no layout node or no visible area.
std::optional<Vec2> UiDriver::tapPoint(GameObject& o) const {
  auto& ui = world_.system<UiSystem>();
  ui.setScreenSize(screen_);
  ui.layout();
  const LaidOut* node = ui.laidOut(o);
  if (!node) return std::nullopt;
  Rect r = node->screenRect;
  if (node->clipped) r = r.intersect(node->screenClip);
  if (r.empty()) return std::nullopt;
  return r.center();
}

bool UiDriver::tapAt(Vec2 screen) {
  auto& input = world_.system<UiInput>();
  // The serial tells a new tap record from an old one. Without it, a tap that no widget took would
  // report the result of the tap before.
  const auto before = input.lastTap().serial;
  input.pointerDown(pointerId, screen);
  input.pointerUp(pointerId, screen);
  step();
  return input.lastTap().serial != before && input.lastTap().acted;
}

bool UiDriver::tap(std::string_view pathOrName) {
  GameObject* o = require(pathOrName);
  if (!o) return false;
  auto at = tapPoint(*o);
  if (!at) {
    log::warn("ui", "UiDriver: \"" + std::string(pathOrName) + "\" is not on screen; not tapped");
    return false;
  }
  // The widget itself, or the control it is part of (a label on a button); noted before the
  // tap, which may destroy them.
  std::vector<ObjectId> selfAndAbove;
  for (GameObject* at = o; at; at = at->parent()) selfAndAbove.push_back(at->id());
  auto& input = world_.system<UiInput>();
  const auto before = input.lastTap().serial;
  // The result is ignored because it is also true when some other widget acted; the record checked
  // below says which one did.
  tapAt(*at);
  const auto& record = input.lastTap();
  if (record.serial == before || !record.acted) return false;
  // For a label inside a button, the list holds the label, the button and their ancestors, so a
  // tap recorded on the button counts. A tap taken by a dialog outside that chain gives false.
  return std::find(selfAndAbove.begin(), selfAndAbove.end(), record.widget.id()) != selfAndAbove.end();
}

bool UiDriver::drag(std::string_view pathOrName, Vec2 by, int steps) {
  GameObject* o = require(pathOrName);
  if (!o) return false;
  auto at = tapPoint(*o);
  if (!at) return false;
  auto place = world_.system<UiSystem>().placement(*o);
  const float sf = place ? place->canvasScale : 1.0f;
  // Canvas units become pixels and y is flipped, since screen y runs down: at a canvas scale of 2,
  // a `by` of (10, 20) moves the finger by (20, -40). The true returned afterwards means the
  // gesture was sent, not that a widget followed it.
  dragAt(*at, *at + Vec2(by.x, -by.y) * sf, steps);
  return true;
}

void UiDriver::dragAt(Vec2 from, Vec2 to, int steps) {
  steps = std::max(1, steps);
  auto& input = world_.system<UiInput>();
  input.pointerDown(pointerId, from);
  step();
  for (int i = 1; i <= steps; ++i) {
    // Each point is worked out from the start, so rounding does not build up: 4 steps move to 1/4,
    // 2/4, 3/4 and the whole way. The cast matters, as integer division would give 0 until the
    // last step.
    input.pointerMove(pointerId, from + (to - from) * (static_cast<float>(i) / steps));
    step();
  }
  input.pointerUp(pointerId, to);
  step();
}

void UiDriver::wheelAt(Vec2 screen, Vec2 notches) {
  world_.system<UiInput>().wheel(screen, notches);
  step();
}

bool UiDriver::typeText(std::string_view pathOrName, std::string_view text, bool submit) {
  GameObject* o = require(pathOrName);
  if (!o) return false;
  auto* field = o->getComponent<InputField>();
  if (!field) {
    log::warn("ui", "UiDriver: \"" + std::string(pathOrName) + "\" has no input field");
    return false;
  }
  // A field that already has focus is not tapped again. If the tap fails, nothing is typed, so the
  // text cannot land in another field.
  if (!field->isFocused() && !tap(pathOrName)) return false;
  auto& input = world_.system<UiInput>();
  input.textInput(std::string(text));
  if (submit) input.submit();
  step();
  return true;
}

std::string UiDriver::text(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  if (!o) return {};
  // An object's own input field comes before its own label, and a label further down is the last
  // resort.
  if (auto* f = o->getComponent<InputField>()) return f->text();
  if (auto* t = o->getComponent<Text>()) return t->text;
  if (auto* t = o->getComponentInChildren<Text>(true)) return t->text;
  return {};
}

bool UiDriver::interactable(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  auto* s = o ? o->getComponent<Selectable>() : nullptr;
  return s && s->isInteractable();
}

// Only a missing object is logged. One without a slider quietly reads as 0, the same as a slider
// standing at 0.
float UiDriver::sliderValue(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  auto* s = o ? o->getComponent<Slider>() : nullptr;
  return s ? s->value() : 0.0f;
}

float UiDriver::fill(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  auto* i = o ? o->getComponent<Image>() : nullptr;
  return i ? i->clampedFill() : 0.0f;
}

bool UiDriver::isOn(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  auto* t = o ? o->getComponent<Toggle>() : nullptr;
  return t && t->isOn();
}

// Uses find rather than require: here a missing object is an ordinary answer, false, and logs no
// warning.
bool UiDriver::active(std::string_view pathOrName) const {
  GameObject* o = find(pathOrName);
  return o && o->activeInHierarchy();
}

bool UiDriver::activeSelf(std::string_view pathOrName) const {
  GameObject* o = find(pathOrName);
  return o && o->activeSelf();
}

float UiDriver::alpha(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  if (!o) return 0.0f;
  auto& ui = world_.system<UiSystem>();
  ui.layout();
  const LaidOut* node = ui.laidOut(*o);
  return node ? node->alpha : 0.0f;
}

std::optional<Rect> UiDriver::screenRect(std::string_view pathOrName) const {
  GameObject* o = require(pathOrName);
  if (!o) return std::nullopt;
  auto& ui = world_.system<UiSystem>();
  ui.setScreenSize(screen_);
  ui.layout();
  const LaidOut* node = ui.laidOut(*o);
  if (!node) return std::nullopt;
  // This is the full rect, without the clipping tapPoint applies, so center() can differ from the
  // point a tap uses.
  return node->screenRect;
}

std::optional<Vec2> UiDriver::center(std::string_view pathOrName) const {
  auto r = screenRect(pathOrName);
  if (!r) return std::nullopt;
  return r->center();
}

std::vector<UiDriver::WidgetState> UiDriver::widgets() const {
  auto& ui = world_.system<UiSystem>();
  ui.setScreenSize(screen_);
  ui.layout();
  std::vector<WidgetState> out;
  std::vector<GameObject*> stack;
  // Roots, and children further down, are pushed in reverse so that the stack pops them in tree
  // order: with children A and B, A and its whole subtree come out before B.
  for (auto it = world_.objects().rbegin(); it != world_.objects().rend(); ++it)
    if (!(*it)->parent() && (*it)->alive() && (*it)->getComponentInChildren<Canvas>(true)) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (UiBehaviour* w = mainWidget(*o)) {
      WidgetState s;
      s.path = o->path();
      s.kind = kindName(w->uiKind());
      s.active = o->activeInHierarchy();
      if (auto* sel = dynamic_cast<Selectable*>(w)) s.interactable = sel->isInteractable();
      if (auto* f = dynamic_cast<InputField*>(w))
        s.text = f->text();
      else if (auto* t = o->getComponent<Text>())
        s.text = t->text;
      // A slider's or toggle's own state comes before the image fill, so a button with an Image
      // carries that image's fill here.
      if (auto* sl = dynamic_cast<Slider*>(w))
        s.value = sl->value();
      else if (auto* tg = dynamic_cast<Toggle*>(w))
        s.value = tg->isOn() ? 1.0f : 0.0f;
      else if (auto* img = o->getComponent<Image>())
        s.value = img->clampedFill();
      if (const LaidOut* node = ui.laidOut(*o)) s.rect = node->screenRect;
      out.push_back(std::move(s));
    }
    // Children are visited even when the object itself has no listed widget, so plain grouping
    // objects do not hide what is below them.
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if ((*it)->alive()) stack.push_back(*it);
  }
  return out;
}

std::string UiDriver::describe() const {
  std::ostringstream os;
  for (const auto& w : widgets()) {
    os << w.path << " [" << w.kind << "]" << (w.active ? "" : " inactive");
    // These three kinds are shown without an interactable state, so a plain label is not reported
    // as "not-interactable".
    if (w.kind != "Text" && w.kind != "Image" && w.kind != "ScrollRect")
      os << (w.interactable ? " interactable" : " not-interactable");
    if (!w.text.empty()) os << " \"" << w.text << "\"";
    if (w.kind == "Slider" || w.kind == "Toggle" || w.kind == "Image") os << " value=" << w.value;
    if (w.rect)
      os << " rect=(" << w.rect->min.x << "," << w.rect->min.y << ")-(" << w.rect->max.x << "," << w.rect->max.y << ")";
    os << "\n";
  }
  return os.str();
}

}  // namespace engine::ui
