/*
 * Calls from the platform are only stored as events; route() replays them in arrival order when
 * the frame begins. A down event hit-tests the laid-out tree, picks a press widget and a drag
 * widget, and keeps both as handles in a Pointer record that later moves and the final up look up
 * by id. Handles are resolved again before each call, because an earlier handler may have
 * destroyed or disabled the widget. Text, backspace and submit skip hit testing and go to the
 * focused field. Rects come from UiSystem, so layout() runs before each hit test here.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Turns a stored handle into something callable at this moment, or null when the widget is gone,
// disabled or dying; callers then simply skip the call.
PointerHandler* handlerOf(const Handle<Behaviour>& h) {
  Behaviour* b = h.get();
  if (!b || !b->isActiveAndEnabled() || !b->gameObject().alive()) return nullptr;
  return dynamic_cast<PointerHandler*>(b);
}

// Climbs from the hit object to the root and returns the first enabled behaviour the predicate
// accepts, so a label inside a button leads to the button. A null start gives null.
template <class Pred>
Behaviour* findHandler(GameObject* from, Pred wants) {
  for (GameObject* o = from; o; o = o->parent())
    for (const auto& b : o->behaviours()) {
      if (!b->isActiveAndEnabled()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(b.get()); h && wants(*h)) return b.get();
    }
  return nullptr;
}

// Runs a widget's handler; a throwing one is logged and the routing goes on.
template <class F>
void guardedCall(const char* what, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error("ui", std::string(what) + " failed: " + e.what());
  }
}

}  // namespace

Behaviour* findPressHandler(GameObject* from) {
  return findHandler(from, [](PointerHandler& h) { return h.handlesPress(); });
}
Behaviour* findDragHandler(GameObject* from) {
  return findHandler(from, [](PointerHandler& h) { return h.handlesDrag(); });
}

UiInput::UiInput(World& world) : world_(world), ui_(world.system<UiSystem>()) {}

void UiInput::pointerDown(int id, Vec2 p) { queue_.push_back({Event::Kind::Down, id, p, {}}); }
void UiInput::pointerMove(int id, Vec2 p) { queue_.push_back({Event::Kind::Move, id, p, {}}); }
void UiInput::pointerUp(int id, Vec2 p) { queue_.push_back({Event::Kind::Up, id, p, {}}); }
void UiInput::pointerCancel(int id) { queue_.push_back({Event::Kind::Cancel, id, {}, {}}); }
void UiInput::cancelAll() {
  for (const Pointer& p : pointers_) pointerCancel(p.id);
}
void UiInput::wheel(Vec2 p, Vec2 notches) {
  // A non-finite turn would spread into scroll positions, and a zero turn has nothing to scroll,
  // so neither is queued.
  if (std::isfinite(notches.x) && std::isfinite(notches.y) && notches != Vec2(0.0f))
    queue_.push_back({Event::Kind::Wheel, 0, p, {}, notches});
}
void UiInput::textInput(std::string utf8) { queue_.push_back({Event::Kind::Text, 0, {}, std::move(utf8)}); }
void UiInput::backspace() { queue_.push_back({Event::Kind::Backspace, 0, {}, {}}); }
void UiInput::submit() { queue_.push_back({Event::Kind::Submit, 0, {}, {}}); }

void UiInput::beginFrame() { route(); }

void UiInput::route() {
  if (routing_) return;  // a handler that feeds more input waits for the next round
  routing_ = true;
  // Events a handler queues meanwhile (the driver, a tool) go in the next frame.
  auto events = std::move(queue_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly before handlers can
  // append to it.
  queue_.clear();
  for (const Event& e : events) handle(e);
  routing_ = false;
}

// Scales by screen height: 10 units are 10 pixels at a height of 720 and 15 at 1080. A negative
// setting counts as zero, which makes the first move a drag.
float UiInput::thresholdPixels() const { return std::max(0.0f, dragThreshold) * ui_.screenSize().y / 720.0f; }

UiInput::Pointer* UiInput::find(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

PointerEvent UiInput::eventFor(const Pointer& p, Vec2 delta) const {
  return PointerEvent{p.id, p.position, p.pressPosition, delta};
}

void UiInput::handle(const Event& e) {
  switch (e.kind) {
    case Event::Kind::Down:
      down(e.id, e.position);
      break;
    case Event::Kind::Move:
      move(e.id, e.position);
      break;
    case Event::Kind::Up:
      up(e.id, e.position, false);
      break;
    case Event::Kind::Cancel:
      // A cancel carries no position, so the last known one is used and the delta is zero.
      if (Pointer* p = find(e.id)) up(e.id, p->position, true);
      break;
    case Event::Kind::Wheel: {
      // An earlier event in the same batch may have changed the tree, and hitTest() reads the
      // rects of the last layout.
      ui_.layout();
      Behaviour* target = findHandler(ui_.hitTest(e.position), [](PointerHandler& h) { return h.handlesScroll(); });
      if (PointerHandler* h = handlerOf(Handle<Behaviour>(target))) guardedCall("wheel", [&] { h->scroll(e.notches); });
      break;
    }
    case Event::Kind::Text:
      if (InputField* f = focusedInput()) guardedCall("text input", [&] { f->insert(e.text); });
      break;
    case Event::Kind::Backspace:
      if (InputField* f = focusedInput()) guardedCall("text input", [&] { f->backspace(); });
      break;
    case Event::Kind::Submit:
      if (InputField* f = focusedInput()) guardedCall("text input", [&] { f->submit(); });
      break;
  }
}

void UiInput::down(int id, Vec2 pos) {
  // A second down without an up (a lost event) ends the old gesture first.
  if (find(id)) up(id, find(id)->position, true);
  // A touch or a click: the player has put the pad down, the focus ring goes.
  if (auto* focus = world_.findSystem<FocusNavigator>()) focus->hide();
  ui_.layout();
  GameObject* hit = ui_.hitTest(pos);
  Pointer p;
  p.id = id;
  p.position = p.pressPosition = pos;
  p.overUi = hit != nullptr;
  p.press = findPressHandler(hit);
  p.dragTarget = findDragHandler(hit);
  pointers_.push_back(p);

  // Touching anything other than the focused field takes the keyboard away from it.
  if (InputField* f = focusedInput(); f && p.press.get() != static_cast<Behaviour*>(f))
    guardedCall("end of editing", [&] { f->deactivate(); });

  const PointerEvent ev = eventFor(p, Vec2(0.0f));
  if (PointerHandler* h = handlerOf(p.press)) guardedCall("pointer down", [&] { h->pointerDown(ev); });
  if (PointerHandler* d = handlerOf(p.dragTarget); d && d->dragsWithoutThreshold()) {
    // p is a local copy, so the flag goes on the stored record. move() then skips its threshold
    // step, which leaves eligibleForClick true: such a press can still end as a click.
    if (Pointer* stored = find(id)) stored->dragging = true;
    guardedCall("drag", [&] { d->beginDrag(ev); });
  }
}

void UiInput::move(int id, Vec2 pos) {
  Pointer* p = find(id);
  if (!p) return;
  const Vec2 delta = pos - p->position;
  p->position = pos;
  // Distance is measured from the press, not the last position, so slow travel adds up. With a
  // threshold of 10, a press at (100, 100) becomes a drag at (106, 108).
  if (!p->dragging && glm::length(pos - p->pressPosition) >= thresholdPixels()) {
    p->dragging = true;
    p->eligibleForClick = false;
    const PointerEvent ev = eventFor(*p, delta);
    // The press is over; the widget it was on lets go.
    if (p->press.get() != p->dragTarget.get()) {
      if (PointerHandler* h = handlerOf(p->press)) guardedCall("pointer up", [&] { h->pointerUp(ev); });
      // With the press cleared, up() sends neither a second pointerUp nor a click. A widget that
      // is both press and drag target keeps its press until release.
      p->press = nullptr;
    }
    if (PointerHandler* d = handlerOf(p->dragTarget)) guardedCall("drag", [&] { d->beginDrag(ev); });
  }
  // Handlers have run since the first lookup, so the record is fetched again. The move that starts
  // a drag also delivers its first drag() call.
  p = find(id);
  if (p && p->dragging)
    if (PointerHandler* d = handlerOf(p->dragTarget)) {
      const PointerEvent ev = eventFor(*p, delta);
      guardedCall("drag", [&] { d->drag(ev); });
    }
}

void UiInput::up(int id, Vec2 pos, bool cancelled) {
  Pointer* found = find(id);
  if (!found) return;
  Pointer p = *found;
  // The record is removed before any handler runs, so a handler asking isPointerOverUi() already
  // sees this pointer as lifted.
  std::erase_if(pointers_, [id](const Pointer& q) { return q.id == id; });
  const Vec2 delta = pos - p.position;
  p.position = pos;
  const PointerEvent ev = eventFor(p, delta);
  if (PointerHandler* h = handlerOf(p.press)) {
    guardedCall("pointer up", [&] { h->pointerUp(ev); });
    if (!cancelled && p.eligibleForClick) {
      // pointerUp() may have moved or removed widgets, so the release point is tested against
      // fresh rects.
      ui_.layout();
      Behaviour* releasedOn = findPressHandler(ui_.hitTest(pos));
      if (releasedOn == p.press.get()) {
        bool acted = false;
        guardedCall("tap", [&] { acted = h->pointerClick(ev); });
        lastTap_ = TapRecord{Handle<GameObject>(&p.press.get()->gameObject()), acted, lastTap_.serial + 1};
      }
    }
  }
  // The drag ends last, after any click, and also when the gesture is cancelled.
  if (p.dragging)
    if (PointerHandler* d = handlerOf(p.dragTarget)) guardedCall("end of drag", [&] { d->endDrag(ev); });
}

bool UiInput::isPointerOverUi(int id) const {
  for (const auto& p : pointers_)
    if (p.id == id) return p.overUi;
  return false;
}

bool UiInput::anyPointerOverUi() const {
  return std::any_of(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return p.overUi; });
}

bool UiInput::isOverUi(Vec2 position) {
  ui_.layout();
  return ui_.hitTest(position) != nullptr;
}

InputField* UiInput::focusedInput() const {
  InputField* f = focused_.get();
  return f && f->isFocused() ? f : nullptr;
}

void UiInput::focusChanged(InputField* field) {
  if (field) {
    InputField* previous = focusedInput();
    // The new field is stored before the old one is deactivated. If the old one then reports null,
    // focusedInput() finds the new field, provided it is already focused, and the branch below
    // leaves it alone.
    focused_ = field;
    if (previous && previous != field) previous->deactivate();
  } else if (!focusedInput()) {
    focused_ = nullptr;
  }
}

}  // namespace engine::ui
